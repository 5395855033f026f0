#pragma once
// Statements of the writers (the application server) in one place: positional "?" markers,
// values bound, never written into the text. Each distinct text is prepared once per
// connection. Column names come back in upper case on every engine; date-times as QDateTime
// and dates as QDate (on SQLite, for columns named DTHR... and DT...). Engine failures
// raise kiv::DatabaseError with the engine's text.
#include "framework/core/kivcoreexport.h"
#include "framework/database/dmdbgeral.h"
#include "framework/database/walltime.h"

#include <QList>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

namespace kiv {

struct KIVCORE_EXPORT SqlRows {
    QStringList columns;
    QList<QVariantList> rows;

    int size() const { return rows.size(); }
    bool isEmpty() const { return rows.isEmpty(); }
    int column(const QString &name) const { return columns.indexOf(name.toUpper()); }
    // Raises kiv::Error for a column the result does not have.
    QVariant value(int row, const QString &column) const;
};

// A result read row by row, values by column position: nothing of the result is copied but
// the values taken. Texts of Firebird's CHAR columns come without their padding; on SQLite,
// date and date-time texts are read by hand.
class FirebirdStatement;
class SqliteStatement;

class KIVCORE_EXPORT SqlReader {
public:
    bool next();
    int columnCount() const { return m_columns; }
    bool isNull(int column) const;
    QString text(int column) const; // null reads as the empty text
    QVariant value(int column) const;
    double number(int column) const; // null reads as 0
    QDate date(int column) const;
    QDateTime dateTime(int column) const; // to the second
    // The same without a time zone, for readers of many rows (see WallTime).
    WallTime wallTime(int column) const;

    QString columnName(int column) const; // upper case

private:
    friend class SqlExec;
    SqlReader(QSqlQuery &query, Dialect dialect);
    explicit SqlReader(FirebirdStatement &statement);
    explicit SqlReader(SqliteStatement &statement);
    QSqlQuery *m_query = nullptr;            // through Qt's driver
    FirebirdStatement *m_firebird = nullptr; // or straight from Firebird's client library
    SqliteStatement *m_sqlite = nullptr;     // or straight from SQLite's
    QVector<bool> m_padded;
    int m_columns = 0;
};

// The values of one new row, given column after column in the order the insert names them.
class KIVCORE_EXPORT SqlRowValues {
public:
    virtual void text(const QString &value) = 0;       // as it is; on SQLite a null text is NULL
    virtual void textOrNull(const QString &value) = 0; // NULL for the empty text, on every engine
    virtual void number(int value) = 0;
    virtual void moment(const QDateTime &value) = 0;

protected:
    ~SqlRowValues() = default;
};

class KIVCORE_EXPORT SqlExec {
public:
    // The connection must outlive the helper; the default is TDMDBGeral::instance().
    explicit SqlExec(TDMDBGeral *db = nullptr);

    Dialect dialect() const { return m_db->dialect(); }
    TDMDBGeral &connection() const { return *m_db; }

    // Runs a statement; answers the number of rows it changed.
    int exec(const QString &sql, const QVariantList &params = {});
    // Runs a statement whose count of changed rows nobody needs (a batch of new rows, a
    // drop): on Firebird asking for the count is a round trip of its own.
    void write(const QString &sql, const QVariantList &params);
    // Writes `rows` new rows of a table, row i's values given by valuesOf(i, ...), as
    // insertRowsText() says. On SQLite the values are bound as they come, with no variant per
    // value.
    void insertRows(const QString &table, const QStringList &columns, int rows,
                    const std::function<void(int row, SqlRowValues &values)> &valuesOf);
    // Rows of a query; maxRows >= 0 stops the fetch there, whatever the dialect.
    SqlRows select(const QString &sql, const QVariantList &params = {}, int maxRows = -1);
    // Runs a query and hands its rows to consume, which calls next() for each; the statement
    // is finished when it returns (or raises).
    void read(const QString &sql, const QVariantList &params, const std::function<void(SqlReader &)> &consume);
    // The first column of the first row; a null QVariant when there is none.
    QVariant scalar(const QString &sql, const QVariantList &params = {});

    void transaction() { m_db->beginTransaction(); }
    void commit() { m_db->commit(); }
    void rollback() { m_db->rollback(); }

private:
    QSqlQuery &run(const QString &sql, const QVariantList &params, bool reading);
    int execute(const QString &sql, const QVariantList &params, bool counted);
    void finishRead(QSqlQuery &q);
    // A read on Firebird outside a transaction, by the client library; null when Qt's driver
    // reads it.
    FirebirdStatement *firebirdStatement(const QString &sql, const QVariantList &params);
    // A statement on SQLite (a read, or a write run to its end), by the engine's interface;
    // null when Qt's driver runs it.
    SqliteStatement *sqliteStatement(const QString &sql, const QVariantList &params);
    TDMDBGeral *m_db;
};

// A table's rows are written in as few statements as the engine allows: up to
// insertRowsAtOnce() rows per statement, the rest in halving lots, so that a table has a
// handful of texts to prepare. insertRowsText() is the text of `rows` rows at once, values
// bound row after row: a VALUES list, or on Firebird, whose INSERT takes one row, a block of
// one INSERT per row run in one round trip.
KIVCORE_EXPORT int insertRowsAtOnce(Dialect dialect);
KIVCORE_EXPORT QString insertRowsText(Dialect dialect, const QString &table, const QStringList &columns, int rows);

// Begins a transaction and rolls it back on leaving the scope unless committed.
class KIVCORE_EXPORT SqlTransaction {
public:
    explicit SqlTransaction(SqlExec &exec) : m_exec(exec) { m_exec.transaction(); }
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction &) = delete;
    SqlTransaction &operator=(const SqlTransaction &) = delete;
    void commit();

private:
    SqlExec &m_exec;
    bool m_done = false;
};

} // namespace kiv
