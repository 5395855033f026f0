/*
 * Cuts a dialect's embedded DDL script into statements and uses that one list both to build the
 * schema and to tear it down. script() loads the text, statements() splits it and install() runs
 * the pieces in order. tables() picks the CREATE TABLE names out of the same pieces, so drop()
 * needs no table list of its own. ensure() is the guarded entry, installing only when
 * isInstalled() finds nothing. Catalogue lookups go through SqlExec with bound values, while the
 * DDL runs on plain queries.
 */
#include "framework/database/schemainstaller.h"
#include "framework/core/kiverror.h"
#include "framework/database/dmdbgeral.h"
#include "framework/database/sqlexec.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace kiv {

namespace {
QString resourceName(Dialect dialect)
{
    switch (dialect) {
    case Dialect::SQLite: return QStringLiteral(":/kiv/schema/sqlite.sql");
    case Dialect::Firebird: return QStringLiteral(":/kiv/schema/firebird.sql");
    case Dialect::PostgreSQL: return QStringLiteral(":/kiv/schema/postgresql.sql");
    }
    return QString();
}

// Uses a short-lived query instead of SqlExec, so one-off DDL is not kept among the connection's
// prepared statements.
void runStatement(TDMDBGeral &db, const QString &sql)
{
    QSqlQuery q(db.database());
    if (!q.exec(sql))
        throw DatabaseError(TDMDBGeral::errorText(q.lastError()));
}

// Expects the table name in upper case. SQLite keeps a name as it was written, so the stored side
// is folded with upper(). Firebird stores unquoted names in upper case and PostgreSQL in lower
// case, hence toLower() there.
bool tableExists(TDMDBGeral &db, const QString &table)
{
    SqlExec sql(&db);
    switch (db.dialect()) {
    case Dialect::SQLite:
        return sql.select(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND upper(name) = ?"),
                          {table})
                   .size()
               > 0;
    case Dialect::Firebird:
        return sql.select(QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"), {table}).size()
               > 0;
    case Dialect::PostgreSQL:
        return sql.select(QStringLiteral("SELECT 1 FROM information_schema.tables "
                                         "WHERE table_schema = current_schema() AND table_name = ?"),
                          {table.toLower()})
                   .size()
               > 0;
    }
    return false;
}

bool firebirdRoutineExists(TDMDBGeral &db, bool procedure, const QString &name)
{
    SqlExec sql(&db);
    const QString text = procedure ? QStringLiteral("SELECT 1 FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = ?")
                                   : QStringLiteral("SELECT 1 FROM RDB$FUNCTIONS WHERE RDB$FUNCTION_NAME = ?");
    return sql.select(text, {name}).size() > 0;
}
} // namespace

QString SchemaInstaller::script(Dialect dialect)
{
    QFile f(resourceName(dialect));
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("The %1 schema script is missing from the program.").arg(dialectName(dialect)));
    return QString::fromUtf8(f.readAll());
}

QStringList SchemaInstaller::statements(const QString &text)
{
    // Matched against a statement whose terminator is already cut off: "SET TERM ^ ;" arrives as
    // "SET TERM ^" and captures "^". Later "SET TERM ; ^" arrives as "SET TERM ;" and restores
    // ";".
    static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression commit(QStringLiteral("^COMMIT(\\s+WORK)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    QString term = QStringLiteral(";");
    QString current;
    const int n = text.size();
    int i = 0;
    // Closes the statement collected so far. Blank ones vanish, so a doubled terminator adds
    // nothing. SET TERM changes the terminator for the text still to be scanned and, like COMMIT,
    // is not passed on to the engine.
    auto flush = [&] {
        const QString stmt = current.trimmed();
        current.clear();
        if (stmt.isEmpty())
            return;
        const auto m = setTerm.match(stmt);
        if (m.hasMatch())
            term = m.captured(1);
        else if (!commit.match(stmt).hasMatch())
            out << stmt;
    };
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('-') && i + 1 < n && text.at(i + 1) == QLatin1Char('-')) {
            const int j = text.indexOf(QLatin1Char('\n'), i);
            i = j < 0 ? n : j;
            current += QLatin1Char(' ');
        } else if (c == QLatin1Char('/') && i + 1 < n && text.at(i + 1) == QLatin1Char('*')) {
            const int j = text.indexOf(QLatin1String("*/"), i + 2);
            i = j < 0 ? n : j + 2;
            current += QLatin1Char(' ');
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Looks for the closing quote, stepping over doubled ones. In 'a''b' j goes 1, 2, then
            // jumps to 4 over the pair, and stops at 5. A terminator inside the quotes is
            // therefore never compared. Without a closing quote the rest of the text is taken.
            int j = i + 1;
            while (j < n && !(text.at(j) == c && !(j + 1 < n && text.at(j + 1) == c)))
                j += (text.at(j) == c) ? 2 : 1;
            current += text.mid(i, j - i + 1);
            i = j + 1;
        } else if (c == QLatin1Char('$')
                   && (i == 0 || !(text.at(i - 1).isLetterOrNumber() || text.at(i - 1) == QLatin1Char('_')))) {
            // PostgreSQL dollar quoting: $$ ... $$ or $tag$ ... $tag$
            static const QRegularExpression tag(QStringLiteral("\\$[A-Za-z_]*\\$"));
            const auto m =
                tag.match(text, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            if (m.hasMatch()) {
                // The body ends only at the same tag that opened it, so $$ inside $body$ ...
                // $body$ is plain text and semicolons in a function body do not split it.
                const int close = text.indexOf(m.captured(), i + m.capturedLength());
                const int end = close < 0 ? n : close + m.capturedLength();
                current += text.mid(i, end - i);
                i = end;
            } else {
                current += c;
                ++i;
            }
        } else if (text.mid(i, term.size()) == term) {
            // The terminator may be longer than one character and is left out of the statement.
            i += term.size();
            flush();
        } else {
            current += c;
            ++i;
        }
    }
    // The last statement may lack a terminator.
    flush();
    return out;
}

QStringList SchemaInstaller::tables(Dialect dialect)
{
    // The anchor can be relied on because statements() has already blanked leading comments and
    // trimmed the result.
    static const QRegularExpression create(QStringLiteral("^CREATE\\s+TABLE\\s+([A-Za-z_][A-Za-z0-9_$]*)"),
                                           QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    for (const QString &stmt : statements(script(dialect))) {
        const auto m = create.match(stmt);
        if (m.hasMatch())
            names << m.captured(1).toUpper();
    }
    return names;
}

// One table stands for the whole schema; no other table is looked at.
bool SchemaInstaller::isInstalled(TDMDBGeral &db) { return tableExists(db, QStringLiteral("FILIAL")); }

void SchemaInstaller::install(TDMDBGeral &db)
{
    const QStringList steps = statements(script(db.dialect()));
    // Firebird does not let later statements use a table whose creation is still uncommitted, so
    // the steps are not wrapped in a transaction. Steps that ran before a failure stay in the
    // database.
    if (db.dialect() == Dialect::Firebird) {
        for (const QString &stmt : steps)
            runStatement(db, stmt);
        return;
    }
    db.beginTransaction();
    try {
        for (const QString &stmt : steps)
            runStatement(db, stmt);
        db.commit();
    } catch (...) {
        // Undoes the steps already run, then passes on the error of the step that failed.
        db.rollback();
        throw;
    }
}

bool SchemaInstaller::ensure(TDMDBGeral &db)
{
    if (isInstalled(db))
        return false;
    install(db);
    return true;
}

void SchemaInstaller::drop(TDMDBGeral &db)
{
    // Goes first, because a statement still open on a table can make the engine refuse to drop it.
    db.releaseStatements();
    QStringList names = tables(db.dialect());
    // A table can only refer to tables created before it, so reverse order removes the referring
    // table before the one it refers to.
    std::reverse(names.begin(), names.end());
    for (const QString &table : names) {
        // Looking first lets a partly installed schema be dropped without an error.
        if (tableExists(db, table))
            runStatement(db, QStringLiteral("DROP TABLE %1").arg(table)); // a name of the script, never a value
    }
    if (db.dialect() == Dialect::Firebird) {
        if (firebirdRoutineExists(db, true, QStringLiteral("PARAM")))
            runStatement(db, QStringLiteral("DROP PROCEDURE PARAM"));
        if (firebirdRoutineExists(db, false, QStringLiteral("NVLSTR")))
            runStatement(db, QStringLiteral("DROP FUNCTION NVLSTR"));
    }
}

} // namespace kiv
