#include "framework/core/quantitytext.h"
#include "framework/core/kiverror.h"

#include <QLocale>
#include <cmath>

namespace kiv {

double QuantidadeDigitada(const QString &typed)
{
    // A leading "0" makes an empty cell 0 and leaves no room for a sign.
    const QString text = QLatin1Char('0') + typed;
    QLocale workstation;
    workstation.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = workstation.toDouble(text, &ok);
    if (!ok)
        throw ConversionError(QStringLiteral("'%1' não é um valor de ponto flutuante válido.").arg(text));
    return std::nearbyint(value);
}

} // namespace kiv
