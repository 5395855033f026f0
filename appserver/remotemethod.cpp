/*
 * Turns the positional JSON arguments of a call into the typed values a method works with. The
 * dispatcher has already matched count and kinds, so the plain readers convert without checking,
 * while the two date readers still parse the text and raise MethodFailure, since a date reaches
 * them as any string. The reader with a time builds on the one for the day, so both refuse the
 * same texts and years.
 */
#include "appserver/remotemethod.h"
#include "appserver/failure.h"
#include "appserver/schedule.h"
#include "framework/protocol/wiredatetime.h"

namespace kiv::appserver {

QString CallContext::text(int index) const { return m_params.at(index).toString(); }

// The cast can't overflow or drop a fraction: the endpoint's matches() lets through only whole
// numbers in the 32-bit range.
int CallContext::integer(int index) const { return static_cast<int>(m_params.at(index).toDouble()); }

bool CallContext::boolean(int index) const { return m_params.at(index).toBool(); }

QDate CallContext::day(int index) const
{
    const QString text = m_params.at(index).toString();
    const QDate d = wire::dateFromText(QStringView(text).left(10));
    // Two shapes pass: 10 characters ("2024-03-05") or 19 with a T and a valid time
    // ("2024-03-05T08:30:00"). With a space instead of the T the text is refused, even though its
    // first ten characters are a date.
    const bool timeOk = text.size() == 10
                        || (text.size() == 19 && text.at(10) == QLatin1Char('T')
                            && wire::timeFromText(QStringView(text).mid(11)).isValid());
    if (!timeOk || !d.isValid())
        throw MethodFailure(
            sentenceWithKey(QStringLiteral("O argumento %1 (%2) de %3 não é uma data válida: %4.")
                                .arg(index + 1)
                                .arg(QString::fromUtf8(m_method.args.at(index).name), m_method.name, quoted(text)),
                            QStringLiteral("Dt_Inv")));
    if (!yearInRange(d))
        throw MethodFailure(
            sentenceWithKey(QStringLiteral("O argumento %1 (%2) de %3 tem o ano %4; aceitam-se os anos de %5 a %6.")
                                .arg(index + 1)
                                .arg(QString::fromUtf8(m_method.args.at(index).name), m_method.name)
                                .arg(d.year())
                                .arg(kFirstYear)
                                .arg(kLastYear),
                            QStringLiteral("Dt_Inv")));
    return d;
}

QDateTime CallContext::date(int index) const
{
    const QDate d = day(index);
    const QString text = m_params.at(index).toString();
    // day() has checked the text, so a length other than 19 means a bare date, taken as midnight.
    QDateTime dt(d, text.size() == 19 ? wire::timeFromText(QStringView(text).mid(11)) : QTime(0, 0));
    if (!dt.isValid())
        throw MethodFailure(sentenceWithKey(
            QStringLiteral("O argumento %1 (%2) de %3 não é uma hora que exista no fuso do servidor: %4.")
                .arg(index + 1)
                .arg(QString::fromUtf8(m_method.args.at(index).name), m_method.name, quoted(text)),
            QStringLiteral("Dt_Inv")));
    return dt;
}

QJsonObject CallContext::object(int index) const { return m_params.at(index).toObject(); }

void CallContext::requireBranch(const QString &cdFilial)
{
    if (!m_reads.branchExists(cdFilial))
        throw MethodFailure(QStringLiteral("Filial %1 não cadastrada.").arg(quoted(cdFilial)));
}

} // namespace kiv::appserver
