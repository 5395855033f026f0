#include "appserver/flightlist.h"
#include "appserver/failure.h"
#include "appserver/schedule.h"
#include "framework/database/sqlvalues.h"

#include <QSet>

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

// The same text as the last leg's when the view holds it: the codes of a list repeat (one
// branch, a few airlines and legs), and a shared text is no allocation.
QString sharedText(QStringView view, const QString &last) { return view == last ? last : view.toString(); }

// Lists come by the thousand lines: a line and its fields are read as views of the list,
// and texts are made only for the legs kept and for messages.
QVector<ListedLeg> parse(const QString &text, const QString &fixedFilial, bool withFilial)
{
    static const FieldRule kBranch[] = {{"filial", 4}, {"companhia", 4}, {"vôo", 5}, {"trecho", 4}};
    static const FieldRule kForecast[] = {{"companhia", 4}, {"vôo", 5}, {"trecho", 4}};
    const FieldRule *rules = withFilial ? kBranch : kForecast;
    const int keyFields = withFilial ? 4 : 3;
    if (text.isEmpty())
        throw MethodFailure(sentenceWithKey(QStringLiteral("A lista de vôos está vazia."), QStringLiteral("No_Selec")));

    QVector<ListedLeg> legs;
    QSet<QStringView> seen;
    const QStringView all(text);
    int lineNo = 0;
    // Every line ends with CR LF; a list without the final CR LF is read all the same.
    for (qsizetype from = 0; from < all.size();) {
        qsizetype end = all.indexOf(u'\r', from);
        while (end >= 0 && (end + 1 == all.size() || all.at(end + 1) != u'\n'))
            end = all.indexOf(u'\r', end + 1);
        const QStringView line = all.sliced(from, (end < 0 ? all.size() : end) - from);
        from = end < 0 ? all.size() : end + 2;
        ++lineNo;
        const auto prefix = [lineNo] { return QStringLiteral("Linha %1 da lista de vôos").arg(lineNo); };
        QStringView fields[5];
        int count = 0;
        for (qsizetype at = 0;;) {
            const qsizetype separator = line.indexOf(kSeparator, at);
            if (count < 5)
                fields[count] = line.sliced(at, (separator < 0 ? line.size() : separator) - at);
            ++count;
            if (separator < 0)
                break;
            at = separator + 1;
        }
        if (count != keyFields + 1)
            throw MethodFailure(QStringLiteral("%1 mal formada: esperados %2 campos separados por 'ø', há %3 (%4).")
                                    .arg(prefix())
                                    .arg(keyFields + 1)
                                    .arg(count)
                                    .arg(quoted(line.toString())));
        for (int f = 0; f < keyFields; ++f) {
            const QStringView value = fields[f];
            if (value.isEmpty() || value.size() > rules[f].width || value.contains(QLatin1Char('\n'))
                || value.contains(QLatin1Char('\r')))
                throw MethodFailure(QStringLiteral("%1: o campo %2 %3 deve ter de 1 a %4 caracteres.")
                                        .arg(prefix(), QString::fromUtf8(rules[f].name), quoted(value.toString()))
                                        .arg(rules[f].width));
        }
        const QStringView dateField = fields[keyFields];
        const QDateTime takeOff = takeOffOf(dateField);
        if (takeOff.isValid() && !yearInRange(takeOff.date()))
            throw MethodFailure(
                sentenceWithKey(QStringLiteral("%1: a decolagem %2 tem o ano %3; aceitam-se os anos de %4 a %5.")
                                    .arg(prefix(), quoted(dateField.toString()))
                                    .arg(takeOff.date().year())
                                    .arg(kFirstYear)
                                    .arg(kLastYear),
                                QStringLiteral("Dt_Inv")));
        if (!takeOff.isValid())
            throw MethodFailure(sentenceWithKey(
                QStringLiteral("%1: a decolagem %2 não é uma data e hora \"dd/mm/aaaa hh:nn:ss\" válida.")
                    .arg(prefix(), quoted(dateField.toString())),
                QStringLiteral("Dt_Inv")));
        if (seen.contains(line))
            continue;
        seen.insert(line);
        static const ListedLeg kNone;
        const ListedLeg &last = legs.isEmpty() ? kNone : legs.last();
        ListedLeg leg;
        int f = 0;
        leg.cdFilial = withFilial ? sharedText(fields[f++], last.cdFilial) : fixedFilial;
        leg.cdCia = sharedText(fields[f++], last.cdCia);
        leg.nrVoo = fields[f++].toString();
        leg.cdTrecho = sharedText(fields[f++], last.cdTrecho);
        leg.takeOff = takeOff;
        leg.line = lineNo;
        legs.append(std::move(leg));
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
