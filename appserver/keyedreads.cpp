/*
 * Runs one keyed statement over a list of keys in the form that suits the engine. A KeyedText
 * holds the head and tail around the key condition, and inBatches picks one of three routes:
 * arrays through UNNEST, a join with the connection's key tables, or batches of OR terms. Each
 * route builds the text and its values and hands both to the caller's callback, which executes
 * them. A thread-local flag marks the key tables as taken while a joined statement runs, so a
 * nested read takes the OR route.
 */
#include "appserver/keyedreads.h"
#include "framework/core/kiverror.h"
#include "framework/database/sqlitekeylists.h"
#include "framework/database/sqlvalues.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSet>
#include <algorithm>

namespace kiv::appserver {

namespace {
// The placeholders stand in column order, so each key must list its values in that same order.
QString keyTerm(const QStringList &columns)
{
    QStringList one;
    for (const QString &c : columns)
        one << c + QStringLiteral(" = ?");
    return QLatin1Char('(') + one.join(QStringLiteral(" AND ")) + QLatin1Char(')');
}

// A PostgreSQL array literal of one column's values, each element quoted, bound as one value.
QString arrayLiteral(const QVector<QVariantList> &keys, int column)
{
    // Two keys (A, 1) and (B, 2) give {"A","B"} for column 0 and {"1","2"} for column 1.
    QString out(QLatin1Char('{'));
    for (const QVariantList &k : keys) {
        // The opening brace is already one character, so a longer text means an element came
        // before.
        if (out.size() > 1)
            out += QLatin1Char(',');
        out += QLatin1Char('"');
        for (const QChar ch : toEngine(Dialect::PostgreSQL, k.at(column)).toString()) {
            // A quote or backslash inside a value would end or alter the quoted element unless
            // escaped.
            if (ch == QLatin1Char('"') || ch == QLatin1Char('\\'))
                out += QLatin1Char('\\');
            out += ch;
        }
        out += QLatin1Char('"');
    }
    return out + QLatin1Char('}');
}

// Judged on the first key alone by the caller, so a column must hold the same type in every key.
QString arrayType(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime: return QStringLiteral("TIMESTAMP[]");
    case QMetaType::QDate: return QStringLiteral("DATE[]");
    case QMetaType::Int:
    case QMetaType::LongLong: return QStringLiteral("BIGINT[]");
    default: return QStringLiteral("TEXT[]");
    }
}

// Calls run once, with one value per column however many keys there are. UNNEST pairs the arrays
// by position, which puts each key's columns back together as one row. The list must not be empty,
// since the first key decides the types.
void unnested(const QVector<QVariantList> &keys, const KeyedText &text,
              const std::function<void(const QString &batchText, const QVariantList &params)> &run)
{
    QStringList arrays;
    QVariantList params;
    for (int c = 0; c < text.columns.size(); ++c) {
        arrays << QStringLiteral("CAST(? AS %1)").arg(arrayType(keys.first().at(c)));
        params << arrayLiteral(keys, c);
    }
    run(text.head + QLatin1Char('(') + text.columns.join(QStringLiteral(", "))
            + QStringLiteral(") IN (SELECT * FROM UNNEST(") + arrays.join(QStringLiteral(", ")) + QStringLiteral("))")
            + text.tail,
        params);
}

constexpr int kMostKeysPerBatch = 32;

// The keys without their repeats, in their order: a key in two batches would have its rows
// read twice.
QVector<QVariantList> distinct(const QVector<QVariantList> &keys)
{
    // The separator after each value keeps ("A", "BC") and ("AB", "C") from giving the same code.
    QVector<QVariantList> out;
    QSet<QString> seen;
    for (const QVariantList &k : keys) {
        QString code;
        for (const QVariant &v : k)
            code += v.toString() + QChar(0x1F);
        if (!seen.contains(code)) {
            seen.insert(code);
            out.append(k);
        }
    }
    return out;
}

// Walks the list in steps of the chosen batch size. With 40 distinct keys the first statement
// binds 32; the 8 left go into a batch of 16 whose last 8 places repeat key 40.
void orBatches(const QVector<QVariantList> &listed, const KeyedText &text,
               const std::function<void(const QString &batchText, const QVariantList &params)> &run)
{
    // A list that fits one batch needs no such pass: a row matching two equal OR terms is still
    // picked once.
    const QVector<QVariantList> keys = listed.size() > kMostKeysPerBatch ? distinct(listed) : listed;
    constexpr int kSizes[] = {kMostKeysPerBatch, 16, 4, 1};
    QString texts[4];
    for (int from = 0; from < keys.size();) {
        const int left = int(keys.size()) - from;
        int size = 0;
        // Moves to a smaller size as long as it still holds what is left: 20 left stay at 32, 5
        // take 16, 3 take 4, and 1 takes 1.
        while (size < 3 && kSizes[size + 1] >= std::min(left, kMostKeysPerBatch))
            ++size;
        const int n = kSizes[size];
        // Each size's text is built once per call and reused. The mid(4) drops the " OR " in front
        // of the first term.
        if (texts[size].isEmpty())
            texts[size] = text.head + QLatin1Char('(') + (QStringLiteral(" OR ") + text.term).repeated(n).mid(4)
                          + QLatin1Char(')') + text.tail;
        QVariantList params;
        for (int i = 0; i < n; ++i)
            params << keys.at(std::min(int(keys.size()) - 1, from + i));
        run(texts[size], params);
        // May pass the end of the list after a padded batch, which ends the loop.
        from += n;
    }
}

// Numbered from 1 while the index starts at 0: column 0 is K1.
QString keyColumn(qsizetype i) { return QStringLiteral("K%1").arg(i + 1); }

// The table named first in a head ("... FROM TRECHOVOO T ..."): the one the key's columns
// belong to.
QString keyedTable(const QString &head)
{
    // The match is case-sensitive and takes the first FROM, so a subquery in the select list would
    // be taken for the keyed table.
    static const QRegularExpression first(QStringLiteral("\\bFROM\\s+(\\w+)"));
    const QRegularExpressionMatch m = first.match(head);
    if (!m.hasMatch())
        throw Error(QStringLiteral("The keyed statement names no table: %1").arg(head));
    return m.captured(1);
}

// head + "T.rowid IN (SELECT R.rowid FROM temp.LIST_KEYSn K CROSS JOIN table R WHERE ...)" + tail;
// a key of the row id alone names the rows itself: head + "T.rowid IN (SELECT K1 FROM ...)".
QString joinedText(const KeyedText &text)
{
    const QString &first = text.columns.first();
    // "T.A" gives "T."; a column without a dot gives an empty qualifier, since indexOf answers -1.
    // The same length is cut from every column below, so all must share the first one's qualifier.
    const QString qualifier = first.left(first.indexOf(QLatin1Char('.')) + 1);
    if (text.columns.size() == 1
        && first.mid(qualifier.size()).compare(QLatin1String("ROWID"), Qt::CaseInsensitive) == 0)
        return text.head + qualifier
               + QStringLiteral("rowid IN (SELECT %1 FROM %2)").arg(keyColumn(0), SqliteKeyLists::table(1)) + text.tail;
    QStringList equal;
    for (qsizetype i = 0; i < text.columns.size(); ++i)
        equal << QStringLiteral("R.%1 = K.%2").arg(text.columns.at(i).mid(qualifier.size()), keyColumn(i));
    return text.head + qualifier
           + QStringLiteral("rowid IN (SELECT R.rowid FROM %1 K CROSS JOIN %2 R WHERE %3)")
                 .arg(SqliteKeyLists::table(int(text.columns.size())), keyedTable(text.head),
                      equal.join(QStringLiteral(" AND ")))
           + text.tail;
}

// Whether this thread's key tables hold the keys of a statement still running: the statement
// takes its rowids at its first step, but a read inside its rows must not count on that.
thread_local bool t_keyTablesInUse = false;

void joinedKeys(SqliteKeyLists &lists, const QVector<QVariantList> &keys, const KeyedText &text,
                const std::function<void(const QString &batchText, const QVariantList &params)> &run)
{
    // Declared before the clearing guard, so it is undone after it: the tables are emptied while
    // still marked as in use, also when run throws.
    const QScopedValueRollback<bool> inUse(t_keyTablesInUse, true);
    const int width = int(text.columns.size());
    lists.fill(width, keys);
    const auto cleared = qScopeGuard([&] { lists.clear(width); });
    // Nothing is bound here, as the key values are already in the table.
    run(joinedText(text), {});
}
} // namespace

KeyedText keyedText(const QString &head, const QStringList &columns, const QString &tail)
{
    return {head, keyTerm(columns), tail, columns};
}

void inBatches(SqlExec &sql, const QVector<QVariantList> &keys, const KeyedText &text,
               const std::function<void(const QString &batchText, const QVariantList &params)> &run)
{
    // The routes below rely on at least one key; with none, run is never called.
    if (keys.isEmpty())
        return;
    // Without columns there is nothing to match by array or join, so such a text takes the OR
    // route on every engine. Keys wider than kWidths and reads nested in a joined one end there
    // too.
    const bool plainKeys = !text.columns.isEmpty();
    if (plainKeys && sql.dialect() == Dialect::PostgreSQL)
        unnested(keys, text, run);
    else if (SqliteKeyLists *lists = sql.connection().sqliteKeyLists();
             plainKeys && lists && text.columns.size() <= SqliteKeyLists::kWidths && !t_keyTablesInUse)
        joinedKeys(*lists, keys, text, run);
    else
        orBatches(keys, text, run);
}

} // namespace kiv::appserver
