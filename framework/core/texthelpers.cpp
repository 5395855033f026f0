#include "framework/core/texthelpers.h"
#include "framework/core/kiverror.h"

namespace kiv {

QString Ajusta(const QString &code, int width)
{
    const QString trimmed = code.trimmed();
    bool allDigits = !trimmed.isEmpty();
    for (const QChar c : trimmed)
        allDigits = allDigits && c.isDigit();
    if (allDigits)
        return trimmed.rightJustified(width, QLatin1Char('0'));
    return trimmed.toUpper();
}

bool EmptyString(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0x20 && !c.isSpace())
            return false;
    }
    return true;
}

const QStringList &NomesSemana()
{
    static const QStringList names = {QStringLiteral("Domingo"), QStringLiteral("Segunda"), QStringLiteral("Terça"),
                                      QStringLiteral("Quarta"),  QStringLiteral("Quinta"),  QStringLiteral("Sexta"),
                                      QStringLiteral("Sábado")};
    return names;
}

QString NomeSemana(const QDate &date)
{
    if (!date.isValid())
        return {};
    return NomesSemana().at(date.dayOfWeek() % 7); // Qt: Monday 1 .. Sunday 7
}

static int minutesOfDay(const QString &hhnn)
{
    const QString t = hhnn.trimmed();
    bool okH = false, okM = false;
    const int h = t.left(2).toInt(&okH);
    const int m = t.mid(3, 2).toInt(&okM);
    if (t.size() != 5 || t.at(2) != QLatin1Char(':') || !okH || !okM || h > 23 || m > 59 || h < 0 || m < 0)
        throw ConversionError(QStringLiteral("'%1' não é uma hora válida.").arg(hhnn));
    return h * 60 + m;
}

QString SubtHtoH(const QString &later, const QString &earlier)
{
    int diff = minutesOfDay(later) - minutesOfDay(earlier);
    if (diff < 0)
        diff += 24 * 60;
    return QStringLiteral("%1:%2").arg(diff / 60, 2, 10, QLatin1Char('0')).arg(diff % 60, 2, 10, QLatin1Char('0'));
}

int Minutos(const QString &hhnn)
{
    bool ok = hhnn.size() == 4;
    for (const QChar c : hhnn)
        ok = ok && c.isDigit();
    if (!ok)
        throw ConversionError(QStringLiteral("'%1' não é uma hora válida.").arg(hhnn));
    return hhnn.left(2).toInt() * 60 + hhnn.mid(2, 2).toInt();
}

} // namespace kiv
