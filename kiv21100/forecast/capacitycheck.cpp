// The capacity check of every post of the forecast: the class's configured passengers plus
// stand-by, read from the flight's own configuration, else the aircraft's prefix, else its
// equipment; a total above it needs the operator's word.
#include "kiv21100/module/frmgeraplanvoo.h"

#include "framework/core/kiverror.h"
#include "framework/core/texthelpers.h"
#include "framework/database/adoibquery.h"
#include "framework/forms/messages.h"

namespace kiv21100 {

namespace {
QString rowText(const kiv::TClientDataSet &forecast, const char *field)
{
    return forecast.FieldByName(QString::fromLatin1(field))->AsString();
}

// Opens the query again with the values; each query reads its first row only.
const kiv::TADOIBQuery &reopen(kiv::TADOIBQuery &query, std::initializer_list<std::pair<const char *, QString>> params)
{
    query.Close();
    for (const auto &[name, value] : params)
        query.ParamByName(QString::fromLatin1(name)).SetAsString(value);
    query.Open();
    return query;
}

// An absent row or a null total gives the empty text; a total of 0 is a capacity.
QString totalText(const kiv::TADOIBQuery &query) { return query.FieldByName(QStringLiteral("VRQTTOTAL")).AsString(); }

double capacityOf(TfrmGeraPlanVoo &f)
{
    const kiv::TClientDataSet &row = *f.cdsPrevPaxTemp;
    const QString filial = rowText(row, "CDFILIAL");
    const QString cia = rowText(row, "CDCIAPPT");
    const QString voo = rowText(row, "NRVOOPPT");
    const QString classe = rowText(row, "CDCLASSEPPT");

    const kiv::TADOIBQuery &flight = reopen(*f.qryConfigVoo, {{"P_CDFILIAL", filial},
                                                              {"P_CDCIA", cia},
                                                              {"P_NRVOO", voo},
                                                              {"P_CDTRECHO", rowText(row, "CDTRECHOPPT")},
                                                              {"P_CDCLASSE", classe}});
    if (!kiv::EmptyString(totalText(flight)))
        return flight.FieldByName(QStringLiteral("VRQTTOTAL")).AsFloat();

    // A row without equipment takes the flight's registered aircraft; a row with one keeps
    // its own prefix, even an empty one.
    QString equip = rowText(row, "CDEQUIPPPT");
    QString prefix = rowText(row, "SGPREFIXOPPT");
    if (kiv::EmptyString(equip)) {
        const kiv::TADOIBQuery &registered =
            reopen(*f.qryVerifVoo, {{"P_CDFILIAL", filial}, {"P_CDCIA", cia}, {"P_NRVOO", voo}});
        equip = registered.FieldByName(QStringLiteral("CDEQUIP")).AsString();
        prefix = registered.FieldByName(QStringLiteral("SGPREFIXO")).AsString();
    }

    const kiv::TADOIBQuery &byPrefix = reopen(
        *f.qryConfigPref, {{"P_CDFILIAL", filial}, {"P_CDCIA", cia}, {"P_CDCLASSE", classe}, {"P_SGPREFIXO", prefix}});
    if (!kiv::EmptyString(totalText(byPrefix)))
        return byPrefix.FieldByName(QStringLiteral("VRQTTOTAL")).AsFloat();

    const kiv::TADOIBQuery &byEquip = reopen(
        *f.qryConfigEqui, {{"P_CDFILIAL", filial}, {"P_CDCIA", cia}, {"P_CDCLASSE", classe}, {"P_CDEQUIP", equip}});
    return byEquip.FieldByName(QStringLiteral("VRQTTOTAL")).AsFloat(); // no row or null: 0
}
} // namespace

void TfrmGeraPlanVoo::cdsPrevPaxTempBeforePost()
{
    const double capacity = capacityOf(*this);
    const qint64 total = qint64(cdsPrevPaxTemp->FieldByName(QStringLiteral("QTTOTPAXATPPT"))->AsInteger())
                         + cdsPrevPaxTemp->FieldByName(QStringLiteral("QTPAXSBYPPT"))->AsInteger();
    if (total <= capacity)
        return;
    if (msgPadrao->ShowMsg(QStringLiteral("Qtde_Maior_Suportada"), kiv::MsgType::Confirmation, kiv::mbYes | kiv::mbNo,
                           0)
        == kiv::mrYes)
        return;
    // Refused: the row takes back its values and the post ends without a word.
    cdsPrevPaxTemp->Cancel();
    throw kiv::Abort();
}

} // namespace kiv21100
