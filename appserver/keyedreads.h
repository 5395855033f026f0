#pragma once
// The statements that read or drop the rows of a list of keys (the legs of a list, their
// configurations, forecasts and plans), in as few statements as each engine allows. A keyed
// text is the statement's head and tail around the condition that picks the keys' rows; each
// key is whole, branch included, so that every engine finds each one in the primary key, and
// a row is picked once however often its key is listed.
//  - SQLite: the keys are given to a table of the connection kept in memory (SqliteKeyLists), and
//    the statement takes the rows of the table named first in its head whose rowid they find:
//      head + "T.rowid IN (SELECT R.rowid FROM temp.LIST_KEYS2 K CROSS JOIN TRECHOVOO R
//              WHERE R.A = K.K1 AND R.B = K.K2)" + tail
//    one seek per key in the primary key, which covers the subquery, the key table outside
//    (CROSS JOIN keeps the engine from starting at another index of the table). Batches of OR
//    terms cost the engine a search per term and a merge of their rows.
//  - PostgreSQL: the whole list in one statement, each column's values bound as one array,
//    "(A, B) IN (SELECT * FROM UNNEST(?, ?))": there each statement is a round trip.
//  - Firebird, and a text whose term is not the plain equality of its columns: batches of
//    head + "(term OR term ...)" + tail, the term being one key's condition "(A = ? AND B = ?)".
//    A batch holds 32 keys, or fewer for what is left: the smallest of 16, 4 and 1 that holds
//    it (a short batch repeats its last key), so that a statement has four texts at most and
//    a list of one leg binds one key.
#include "framework/database/sqlexec.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <functional>

namespace kiv::appserver {

struct KeyedText {
    QString head, term, tail;
    QStringList columns; // the key's columns when the term is their equality, else empty
};

// The text whose term is the equality of the columns, all of one table (all qualified by its
// name in the head, or none).
KeyedText keyedText(const QString &head, const QStringList &columns, const QString &tail = QString());

// Runs `run` once per statement of the keys with its text and values, on `sql`'s connection.
// On SQLite a keyed read inside `run` goes in batches: the key tables are in use.
void inBatches(SqlExec &sql, const QVector<QVariantList> &keys, const KeyedText &text,
               const std::function<void(const QString &batchText, const QVariantList &params)> &run);

} // namespace kiv::appserver
