#include "framework/database/sqlexec.h"
#include "framework/core/kiverror.h"
#include "framework/database/firebirdreads.h"
#include "framework/database/sqlitereads.h"
#include "framework/database/sqlvalues.h"

#include <QScopeGuard>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include <optional>

namespace kiv {

// The case of the name does not matter, as column() upper-cases it and select() stores upper-case
// names. The row must lie within size().
QVariant SqlRows::value(int row, const QString &name) const
{
    const int col = column(name);
    if (col < 0)
        throw Error(QStringLiteral("O resultado não tem a coluna %1.").arg(name.toUpper()));
    return rows.at(row).at(col);
}

// Raising here lets the other methods use m_db without testing it for null.
SqlExec::SqlExec(TDMDBGeral *db) : m_db(db ? db : TDMDBGeral::instance())
{
    if (!m_db)
        throw Error(QStringLiteral("Não há conexão com o banco de dados."));
}

QSqlQuery &SqlExec::run(const QString &sql, const QVariantList &params, bool reading)
{
    // PostgreSQL's driver takes a result row by row, and a statement run before the last row
    // drops the rows still to come: the outer read would end early without a word.
    if (dialect() == Dialect::PostgreSQL && m_db->openDriverReads() > 0)
        throw Error(QStringLiteral("A statement cannot run on a PostgreSQL connection while a read on it is still "
                                   "taking its rows: take the rows first. Statement: %1")
                        .arg(sql));
    // Firebird's driver ties a prepared query to the transaction it first ran in; a kept
    // SELECT would go on reading that snapshot. Reads there are prepared for each use, unless
    // they run in an explicit transaction, whose end forgets the kept statements.
    const bool once = reading && dialect() == Dialect::Firebird && !m_db->inTransaction();
    QSqlQuery &q = once ? m_db->preparedOnce(sql) : m_db->prepared(sql);
    const Dialect d = dialect();
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, toEngine(d, params.at(i)));
    if (!q.exec()) {
        const QString text = TDMDBGeral::errorText(q.lastError());
        q.finish();
        throw DatabaseError(text);
    }
    return q;
}

int SqlExec::exec(const QString &sql, const QVariantList &params) { return execute(sql, params, true); }

void SqlExec::write(const QString &sql, const QVariantList &params) { execute(sql, params, false); }

int SqlExec::execute(const QString &sql, const QVariantList &params, bool counted)
{
    // On SQLite a statement that returns no rows runs to its end on its first step, straight
    // through the engine: writers bind thousands of values, and Qt's binding of each costs
    // more than the engine's work with it.
    if (SqliteStatement *direct = sqliteStatement(sql, params)) {
        const int n = direct->changes();
        direct->close();
        return n;
    }
    QSqlQuery &q = run(sql, params, false);
    const int n = counted ? q.numRowsAffected() : -1;
    q.finish();
    return n;
}

FirebirdStatement *SqlExec::firebirdStatement(const QString &sql, const QVariantList &params)
{
    if (dialect() != Dialect::Firebird || m_db->inTransaction())
        return nullptr;
    FirebirdReads *reads = m_db->firebirdReads();
    return reads ? reads->open(sql, params) : nullptr;
}

SqliteStatement *SqlExec::sqliteStatement(const QString &sql, const QVariantList &params)
{
    if (dialect() != Dialect::SQLite)
        return nullptr;
    SqliteReads *reads = m_db->sqliteReads();
    return reads ? reads->open(sql, params) : nullptr;
}

namespace {
template <typename Statement>
void consumeThenClose(Statement &statement, SqlReader &reader, const std::function<void(SqlReader &)> &consume)
{
    try {
        consume(reader);
    } catch (...) {
        statement.close();
        throw;
    }
    statement.close();
}
} // namespace

void SqlExec::read(const QString &sql, const QVariantList &params, const std::function<void(SqlReader &)> &consume)
{
    if (FirebirdStatement *direct = firebirdStatement(sql, params)) {
        SqlReader reader(*direct);
        consumeThenClose(*direct, reader, consume);
        return;
    }
    if (SqliteStatement *direct = sqliteStatement(sql, params)) {
        SqlReader reader(*direct);
        consumeThenClose(*direct, reader, consume);
        return;
    }
    QSqlQuery &q = run(sql, params, true);
    SqlReader reader(q, dialect());
    m_db->driverReadOpened();
    const auto closed = qScopeGuard([this] { m_db->driverReadClosed(); });
    try {
        consume(reader);
    } catch (...) {
        q.finish();
        if (dialect() == Dialect::Firebird)
            m_db->releaseOnce();
        throw;
    }
    finishRead(q);
}

namespace {
// "(?, ?, ...)" for the columns of one row.
QString markersOf(const QStringList &columns)
{
    return QStringLiteral("(") + QStringLiteral("?, ").repeated(columns.size() - 1) + QStringLiteral("?)");
}

// Firebird's INSERT takes one row: a block of inserts takes many in one round trip, each
// value a parameter of the block typed as the column it goes to ("TYPE OF COLUMN").
QString firebirdBlockText(const QString &table, const QStringList &columns, int rows)
{
    QStringList parameters, inserts;
    const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES (").arg(table, columns.join(QStringLiteral(", ")));
    for (int r = 0; r < rows; ++r) {
        QStringList values;
        for (int c = 0; c < columns.size(); ++c) {
            const QString name = QStringLiteral("V%1_%2").arg(r).arg(c);
            parameters << QStringLiteral("%1 TYPE OF COLUMN %2.%3 = ?").arg(name, table, columns.at(c));
            values << QLatin1Char(':') + name;
        }
        inserts << head + values.join(QStringLiteral(", ")) + QStringLiteral(");");
    }
    return QStringLiteral("EXECUTE BLOCK (%1) AS BEGIN %2 END")
        .arg(parameters.join(QStringLiteral(", ")), inserts.join(QLatin1Char(' ')));
}
} // namespace

int insertRowsAtOnce(Dialect dialect)
{
    // On Firebird 32 rows of a forecast's 14 columns make a block of some 32 KB of text; the
    // engine takes statements of up to 64 KiB.
    return dialect == Dialect::Firebird ? 32 : 64;
}

QString insertRowsText(Dialect dialect, const QString &table, const QStringList &columns, int rows)
{
    if (dialect == Dialect::Firebird && rows > 1)
        return firebirdBlockText(table, columns, rows);
    QString lists = QStringLiteral(", ").append(markersOf(columns)).repeated(rows);
    lists.remove(0, 2);
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3").arg(table, columns.join(QStringLiteral(", ")), lists);
}

namespace {
// Binds each value straight to SQLite's statement as it comes.
class SqliteRowValues final : public SqlRowValues {
public:
    explicit SqliteRowValues(int width) : m_width(width), m_moments(width) {}
    // The statement the values of the next rows go to.
    void into(SqliteStatement *statement) { m_statement = statement; }
    void text(const QString &value) override
    {
        m_statement->bindText(value);
        ++m_column;
    }
    void textOrNull(const QString &value) override { text(value.isEmpty() ? QString() : value); }
    void number(int value) override
    {
        m_statement->bindNumber(value);
        ++m_column;
    }
    void moment(const QDateTime &value) override
    {
        m_statement->bindText(m_moments.of(Dialect::SQLite, m_column % m_width, value).toString());
        ++m_column;
    }

private:
    SqliteStatement *m_statement = nullptr;
    int m_width;
    int m_column = 0;
    MomentTexts m_moments;
};

// Collects the values row after row in one list, in the engine's form.
class VariantRowValues final : public SqlRowValues {
public:
    VariantRowValues(Dialect dialect, int width, QVariantList &out)
        : m_dialect(dialect), m_width(width), m_moments(width), m_out(out)
    {
    }
    void text(const QString &value) override { m_out << value; }
    void textOrNull(const QString &value) override
    {
        m_out << (value.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(value));
    }
    void number(int value) override { m_out << value; }
    void moment(const QDateTime &value) override
    {
        m_out << m_moments.of(m_dialect, int(m_out.size() % m_width), value);
    }

private:
    Dialect m_dialect;
    int m_width;
    MomentTexts m_moments;
    QVariantList &m_out;
};
} // namespace

void SqlExec::insertRows(const QString &table, const QStringList &columns, int rows,
                         const std::function<void(int row, SqlRowValues &values)> &valuesOf)
{
    const int width = int(columns.size());
    if (rows <= 0 || width == 0)
        return;
    SqliteReads *sqlite = dialect() == Dialect::SQLite ? m_db->sqliteReads() : nullptr;
    const int most = insertRowsAtOnce(dialect());
    QHash<int, QString> texts; // by rows per statement
    auto textOf = [&](int n) -> const QString & {
        QString &text = texts[n];
        if (text.isEmpty())
            text = insertRowsText(dialect(), table, columns, n);
        return text;
    };
    auto rowsAt = [&](int from) {
        int n = most;
        while (n > rows - from)
            n /= 2;
        return n;
    };
    if (sqlite) {
        SqliteRowValues values(width);
        for (int from = 0, n = 0; from < rows; from += n) {
            n = rowsAt(from);
            SqliteStatement *insert = sqlite->prepared(textOf(n));
            if (!insert)
                throw Error(QStringLiteral("The insert into %1 is already running on this connection.").arg(table));
            values.into(insert);
            for (int row = from; row < from + n; ++row)
                valuesOf(row, values);
            insert->runBound();
        }
        return;
    }
    QVariantList all;
    all.reserve(rows * width);
    VariantRowValues values(dialect(), width, all);
    for (int row = 0; row < rows; ++row)
        valuesOf(row, values);
    // Qt's driver takes a block for a procedure's call and commits nothing of it by itself:
    // outside a transaction the blocks run in one of their own.
    std::optional<SqlTransaction> own;
    if (dialect() == Dialect::Firebird && !m_db->inTransaction())
        own.emplace(*this);
    for (int from = 0, n = 0; from < rows; from += n) {
        n = rowsAt(from);
        write(textOf(n), all.mid(from * width, n * width));
    }
    if (own)
        own->commit();
}

SqlRows SqlExec::select(const QString &sql, const QVariantList &params, int maxRows)
{
    const Dialect d = dialect();
    SqlRows out;
    read(sql, params, [&](SqlReader &reader) {
        for (int i = 0; i < reader.columnCount(); ++i)
            out.columns << reader.columnName(i);
        while ((maxRows < 0 || out.rows.size() < maxRows) && reader.next()) {
            QVariantList row;
            row.reserve(out.columns.size());
            for (int i = 0; i < out.columns.size(); ++i)
                row << fromEngine(d, out.columns.at(i), reader.value(i), false);
            out.rows << row;
        }
    });
    return out;
}

void SqlExec::finishRead(QSqlQuery &q)
{
    // Over the network, Firebird may report a failure only once rows are fetched.
    const QSqlError error = q.lastError();
    q.finish();
    if (dialect() == Dialect::Firebird)
        m_db->releaseOnce(); // ends the read's own transaction, if it had one
    if (error.isValid())
        throw DatabaseError(TDMDBGeral::errorText(error));
}

SqlReader::SqlReader(QSqlQuery &query, Dialect dialect) : m_query(&query)
{
    const QSqlRecord rec = query.record();
    for (int i = 0; i < rec.count(); ++i)
        m_padded << isPaddedText(dialect, rec.field(i));
    m_columns = int(m_padded.size());
}

SqlReader::SqlReader(FirebirdStatement &statement) : m_firebird(&statement), m_columns(statement.columnCount()) {}

SqlReader::SqlReader(SqliteStatement &statement) : m_sqlite(&statement), m_columns(statement.columnCount()) {}

bool SqlReader::next()
{
    if (m_sqlite)
        return m_sqlite->fetch();
    return m_firebird ? m_firebird->fetch() : m_query->next();
}

bool SqlReader::isNull(int column) const
{
    if (m_sqlite)
        return m_sqlite->isNull(column);
    return m_firebird ? m_firebird->isNull(column) : m_query->isNull(column);
}

QString SqlReader::columnName(int column) const
{
    if (m_sqlite)
        return m_sqlite->columnName(column);
    return m_firebird ? m_firebird->columnName(column) : kiv::columnName(m_query->record().fieldName(column));
}

QVariant SqlReader::value(int column) const
{
    if (m_sqlite)
        return m_sqlite->value(column);
    if (m_firebird)
        return m_firebird->value(column);
    const QVariant v = m_query->value(column);
    return m_padded.at(column) && !v.isNull() ? QVariant(text(column)) : v;
}

QString SqlReader::text(int column) const
{
    if (m_sqlite)
        return m_sqlite->text(column);
    if (m_firebird)
        return m_firebird->text(column);
    QString s = m_query->value(column).toString();
    if (m_padded.at(column)) {
        int n = int(s.size());
        while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
            --n;
        s.truncate(n);
    }
    return s;
}

double SqlReader::number(int column) const
{
    if (m_sqlite)
        return m_sqlite->number(column);
    return m_firebird ? m_firebird->number(column) : m_query->value(column).toDouble();
}

QDate SqlReader::date(int column) const
{
    if (m_sqlite)
        return m_sqlite->date(column);
    const QVariant v = value(column);
    if (v.isNull())
        return QDate();
    if (v.typeId() == QMetaType::QString)
        return dateOfEngineText(v.toString());
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return v.toDate();
}

QDateTime SqlReader::dateTime(int column) const
{
    if (m_sqlite)
        return m_sqlite->dateTime(column);
    const QVariant v = value(column);
    if (v.isNull())
        return QDateTime();
    if (v.typeId() == QMetaType::QString)
        return dateTimeOfEngineText(v.toString());
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    QDateTime dt = v.toDateTime();
    dt.setTime(QTime(dt.time().hour(), dt.time().minute(), dt.time().second()));
    return dt;
}

WallTime SqlReader::wallTime(int column) const
{
    if (m_sqlite)
        return m_sqlite->wallTime(column);
    if (m_firebird)
        return m_firebird->wallTime(column);
    const QVariant v = m_query->value(column);
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QString)
        return wallTimeOfEngineText(v.toString());
    if (v.typeId() == QMetaType::QDate)
        return {v.toDate(), 0};
    return WallTime::of(v.toDateTime());
}

// A null in the first cell and a result without rows look the same to the caller.
QVariant SqlExec::scalar(const QString &sql, const QVariantList &params)
{
    const SqlRows rows = select(sql, params, 1);
    if (rows.isEmpty() || rows.columns.isEmpty())
        return QVariant();
    return rows.rows.first().first();
}

SqlTransaction::~SqlTransaction()
{
    if (!m_done) {
        // An exception must not leave a destructor, as that would end the program.
        try {
            m_exec.rollback();
        } catch (...) {
            // the failure that brought us here is the one worth reporting
        }
    }
}

void SqlTransaction::commit()
{
    m_exec.commit();
    // Set only after commit() has returned, so a commit that raises is still followed by the
    // rollback in the destructor.
    m_done = true;
}

} // namespace kiv
