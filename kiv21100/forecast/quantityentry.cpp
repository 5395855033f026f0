// Typing a passenger or stand-by quantity: the text is read as a number of the workstation
// and stored as a whole number; a new passenger figure marks the row as the operator's own.
#include "kiv21100/module/frmgeraplanvoo.h"

#include "framework/core/kiverror.h"

#include <QLocale>
#include <cmath>

namespace kiv21100 {

namespace {
// A leading "0" makes an empty cell 0 and leaves no room for a sign.
double wholeQuantity(const QString &typed)
{
    const QString text = QLatin1Char('0') + typed;
    QLocale workstation;
    workstation.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = workstation.toDouble(text, &ok);
    if (!ok)
        throw kiv::ConversionError(QStringLiteral("'%1' não é um valor de ponto flutuante válido.").arg(text));
    return std::nearbyint(value); // an exact half goes to the even neighbour
}
} // namespace

void TfrmGeraPlanVoo::cdsPrevPaxTempQTTOTPAXATPPTSetText(kiv::TField &, const QString &text)
{
    cdsPrevPaxTemp->FieldByName(QStringLiteral("QTTOTPAXATPPT"))->SetAsFloat(wholeQuantity(text));
}

void TfrmGeraPlanVoo::cdsPrevPaxTempQTPAXSBYPPTSetText(kiv::TField &, const QString &text)
{
    cdsPrevPaxTemp->FieldByName(QStringLiteral("QTPAXSBYPPT"))->SetAsFloat(wholeQuantity(text));
}

void TfrmGeraPlanVoo::cdsPrevPaxTempQTTOTPAXATPPTChange()
{
    const kiv::TClientDataSet::TDataSetState state = cdsPrevPaxTemp->State();
    if (state == kiv::TClientDataSet::dsEdit || state == kiv::TClientDataSet::dsInsert)
        cdsPrevPaxTemp->FieldByName(QStringLiteral("IDTPPREVPPT"))->SetAsString(QStringLiteral("3"));
}

} // namespace kiv21100
