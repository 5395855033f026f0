#include "appserver/flightlist.h"
#include "appserver/failure.h"
#include "appserver/schedule.h"
#include "framework/database/sqlvalues.h"

#include <QSet>
#include <QStringList>

namespace kiv::appserver {

namespace {
const QChar kSeparator(0x00F8);

struct FieldRule {
    const char *name;
    int width;
};

// "dd/mm/yyyy hh:nn:ss", read by hand: lists come by the thousand lines. Invalid for any
// other text or a date or time that does not exist.
QDateTime takeOffOf(QStringView text)
{
    if (text.size() != 19 || text.at(2) != u'/' || text.at(5) != u'/' || text.at(10) != u' ' || text.at(13) != u':'
        || text.at(16) != u':')
        return QDateTime();
    const int day = digitsAt(text, 0, 2), month = digitsAt(text, 3, 2), year = digitsAt(text, 6, 4);
    const int hour = digitsAt(text, 11, 2), minute = digitsAt(text, 14, 2), second = digitsAt(text, 17, 2);
    if (day < 0 || month < 0 || year < 0 || hour < 0 || minute < 0 || second < 0)
        return QDateTime();
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time);
}

QStringList splitLines(const QString &text)
{
    if (text.isEmpty())
        throw MethodFailure(sentenceWithKey(QStringLiteral("A lista de vôos está vazia."), QStringLiteral("No_Selec")));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // Every line ends with CR LF, so the last piece is empty; a list without the final CR LF
    // is read all the same.
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QVector<ListedLeg> parse(const QString &text, const QString &fixedFilial, bool withFilial)
{
    static const FieldRule kBranch[] = {{"filial", 4}, {"companhia", 4}, {"vôo", 5}, {"trecho", 4}};
    static const FieldRule kForecast[] = {{"companhia", 4}, {"vôo", 5}, {"trecho", 4}};
    const FieldRule *rules = withFilial ? kBranch : kForecast;
    const int keyFields = withFilial ? 4 : 3;

    QVector<ListedLeg> legs;
    QSet<QString> seen;
    const QStringList lines = splitLines(text);
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        const QString prefix = QStringLiteral("Linha %1 da lista de vôos").arg(lineNo);
        const QStringList fields = lines.at(i).split(kSeparator);
        if (fields.size() != keyFields + 1)
            throw MethodFailure(QStringLiteral("%1 mal formada: esperados %2 campos separados por 'ø', há %3 (%4).")
                                    .arg(prefix)
                                    .arg(keyFields + 1)
                                    .arg(fields.size())
                                    .arg(quoted(lines.at(i))));
        for (int f = 0; f < keyFields; ++f) {
            const QString &value = fields.at(f);
            if (value.isEmpty() || value.size() > rules[f].width || value.contains(QLatin1Char('\n'))
                || value.contains(QLatin1Char('\r')))
                throw MethodFailure(QStringLiteral("%1: o campo %2 %3 deve ter de 1 a %4 caracteres.")
                                        .arg(prefix, QString::fromUtf8(rules[f].name), quoted(value))
                                        .arg(rules[f].width));
        }
        const QString &dateField = fields.at(keyFields);
        const QDateTime takeOff = takeOffOf(dateField);
        if (takeOff.isValid() && !yearInRange(takeOff.date()))
            throw MethodFailure(
                sentenceWithKey(QStringLiteral("%1: a decolagem %2 tem o ano %3; aceitam-se os anos de %4 a %5.")
                                    .arg(prefix, quoted(dateField))
                                    .arg(takeOff.date().year())
                                    .arg(kFirstYear)
                                    .arg(kLastYear),
                                QStringLiteral("Dt_Inv")));
        if (!takeOff.isValid())
            throw MethodFailure(sentenceWithKey(
                QStringLiteral("%1: a decolagem %2 não é uma data e hora \"dd/mm/aaaa hh:nn:ss\" válida.")
                    .arg(prefix, quoted(dateField)),
                QStringLiteral("Dt_Inv")));
        ListedLeg leg;
        int f = 0;
        leg.cdFilial = withFilial ? fields.at(f++) : fixedFilial;
        leg.cdCia = fields.at(f++);
        leg.nrVoo = fields.at(f++);
        leg.cdTrecho = fields.at(f++);
        leg.takeOff = takeOff;
        leg.line = lineNo;
        if (!seen.contains(lines.at(i)))
            legs.append(leg);
        seen.insert(lines.at(i));
    }
    return legs;
}
} // namespace

QVector<ListedLeg> parseForecastList(const QString &text, const QString &cdFilial)
{
    return parse(text, cdFilial, false);
}

QVector<ListedLeg> parseBranchList(const QString &text) { return parse(text, QString(), true); }

} // namespace kiv::appserver
