/*
 * Builds the texts of failures: fixed-width markers that the screen looks up, and the pieces of
 * plain sentences.
 */
#include "appserver/failure.h"
#include "framework/core/messagetext.h"

namespace kiv::appserver {

namespace {
// A long argument keeps its end: with width 5, "123456" becomes "23456" and "7" gets four spaces
// before it. Short markers thus have 17 characters, long ones 32.
QString marker(QChar lead, const QString &key, const QString &argument, int width)
{
    Q_ASSERT(key.size() == 10);
    return lead + key + argument.trimmed().right(width).rightJustified(width, QLatin1Char(' ')) + QLatin1Char('*');
}
} // namespace

QString shortMarker(const QString &key, const QString &argument) { return marker(QLatin1Char('#'), key, argument, 5); }

QString longMarker(const QString &key, const QString &argument) { return marker(QChar(0x00BF), key, argument, 20); }

QString sentenceWithKey(const QString &sentence, const QString &key) { return sentence + QStringLiteral(" #") + key; }

QString quoted(const QString &value)
{
    // Cut after the removal: 61 remaining characters become 57 plus "...", 60 in all.
    QString v = value;
    v.remove(QLatin1Char('#')).remove(QChar(0x00BF)).remove(QLatin1Char('*'));
    if (v.size() > 60)
        v = v.left(57) + QStringLiteral("...");
    return kiv::quoted(v);
}

QString flightText(const QString &sgCia, const QString &nrVoo, const QString &cdTrecho)
{
    return sgCia.trimmed() + QLatin1Char(' ') + nrVoo.trimmed() + QLatin1Char('/') + cdTrecho.trimmed();
}

QString dateTimeText(const QDateTime &dt) { return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm")); }

} // namespace kiv::appserver
