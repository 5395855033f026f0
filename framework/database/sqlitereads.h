#pragma once
// Reads on a SQLite connection straight through the engine's interface, on the handle Qt's
// driver opened (and the writers' statements, which run to their end on their first step): each text is prepared once
// per connection and kept, values are bound as the driver binds them, and rows are read from the engine by column
// position, texts from its UTF-8, with no variant made per value. A read runs on the connection's own state: inside a
// writer's transaction it sees the transaction's writes. A statement is reset as soon as its
// read ends (or fails), so that no kept statement holds a read lock or a snapshot, and none
// stands in the way of a table being dropped.
#include "framework/core/kivcoreexport.h"
#include "framework/database/walltime.h"

#include <QByteArray>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QUtf8StringView>
#include <QVariant>
#include <QVector>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace kiv {

class SqliteStatement;

class KIVCORE_EXPORT SqliteReads {
public:
    // Null when the driver gives no engine handle.
    static std::unique_ptr<SqliteReads> on(const QSqlDatabase &db);
    ~SqliteReads();
    SqliteReads(const SqliteReads &) = delete;
    SqliteReads &operator=(const SqliteReads &) = delete;

    // The statement of that text with its values bound, ready for its first row; null while
    // the kept statement of that text is still being read (a read inside a read of the same
    // text), which Qt's driver then reads. Raises kiv::DatabaseError with the engine's text.
    SqliteStatement *open(const QString &sql, const QVariantList &params);
    // The kept statement of that text, prepared and not run, for rows bound value by value;
    // null while it is being read.
    SqliteStatement *prepared(const QString &sql);
    // Finalizes the kept statements (the driver cannot close a connection that has any).
    void release();

private:
    explicit SqliteReads(sqlite3 *db) : m_db(db) {}

    sqlite3 *m_db;
    QHash<QString, std::shared_ptr<SqliteStatement>> m_statements;
};

// One prepared text and the values bound to it while it runs.
class KIVCORE_EXPORT SqliteStatement {
public:
    SqliteStatement(sqlite3 *db, const QString &sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    bool isOpen() const { return m_open; }
    void execute(const QVariantList &params);
    bool fetch(); // false after the last row; a failure resets the statement and raises
    void close(); // resets the statement and lets its values go

    // A write whose values are bound as they come, without a variant per value: one call per
    // marker in their order, then runBound(), which runs the statement to its end and makes it
    // ready for the next values. A null text binds NULL.
    void bindText(QStringView text);
    void bindNumber(qint64 value);
    void runBound();

    // The rows the statement inserted, changed or deleted, once it ran.
    int changes() const;
    int columnCount() const { return m_columns; }
    QString columnName(int column) const; // upper case, without a table qualifier
    bool isNull(int column) const;
    QString text(int column) const;         // null reads as the empty text
    QUtf8StringView utf8(int column) const; // the engine's bytes, valid until the next fetch()
    QVariant value(int column) const;       // typed as Qt's driver types it
    double number(int column) const;        // null reads as 0
    WallTime wallTime(int column) const;    // from "YYYY-MM-DD[ HH:MM:SS]" texts
    QDate date(int column) const;
    QDateTime dateTime(int column) const;

private:
    enum class State { RowAhead, OnRow, Done };
    // Binds a null, a number or bytes; false for a text, which execute() binds.
    bool bind(int index, const QVariant &value);
    State step();
    [[noreturn]] void fail();

    sqlite3 *m_db;
    sqlite3_stmt *m_handle = nullptr;
    QVector<QByteArray> m_bound; // the bytes bound, kept while the statement runs
    QByteArray m_utf8;           // the texts bound, one after the other
    struct BoundText {
        int index;
        qsizetype from, size;
    };
    QVector<BoundText> m_boundTexts; // texts given, bound once all are in m_utf8
    int m_boundMarker = 0;           // the markers given so far
    mutable QVector<QString> m_last; // per column, the text read last
    int m_columns = 0;
    bool m_open = false;
    State m_state = State::Done;
};

} // namespace kiv
