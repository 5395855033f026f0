#include "framework/database/sqlexec.h"
#include "framework/core/kiverror.h"
#include "framework/database/sqlvalues.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

namespace kiv {

QVariant SqlRows::value(int row, const QString &name) const
{
    const int col = column(name);
    if (col < 0)
        throw Error(QStringLiteral("The result has no column %1.").arg(name.toUpper()));
    return rows.at(row).at(col);
}

SqlExec::SqlExec(TDMDBGeral *db) : m_db(db ? db : TDMDBGeral::instance())
{
    if (!m_db)
        throw Error(QStringLiteral("No database connection."));
}

QSqlQuery &SqlExec::run(const QString &sql, const QVariantList &params, bool reading)
{
    // Firebird's driver ties a prepared query to the transaction it first ran in; a kept
    // SELECT would go on reading that snapshot. Reads there are prepared for each use.
    QSqlQuery &q = reading && dialect() == Dialect::Firebird ? m_db->preparedOnce(sql) : m_db->prepared(sql);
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

int SqlExec::exec(const QString &sql, const QVariantList &params)
{
    QSqlQuery &q = run(sql, params, false);
    const int n = q.numRowsAffected();
    q.finish();
    return n;
}

SqlRows SqlExec::select(const QString &sql, const QVariantList &params, int maxRows)
{
    QSqlQuery &q = run(sql, params, true);
    const Dialect d = dialect();
    SqlRows out;
    const QSqlRecord rec = q.record();
    QVector<bool> padded;
    for (int i = 0; i < rec.count(); ++i) {
        out.columns << columnName(rec.fieldName(i));
        padded << isPaddedText(d, rec.field(i));
    }
    while ((maxRows < 0 || out.rows.size() < maxRows) && q.next()) {
        QVariantList row;
        row.reserve(out.columns.size());
        for (int i = 0; i < out.columns.size(); ++i)
            row << fromEngine(d, out.columns.at(i), q.value(i), padded.at(i));
        out.rows << row;
    }
    // Over the network, Firebird may report a failure only once rows are fetched.
    const QSqlError error = q.lastError();
    q.finish();
    if (d == Dialect::Firebird)
        m_db->releaseOnce(); // ends the read's own transaction, if it had one
    if (error.isValid())
        throw DatabaseError(TDMDBGeral::errorText(error));
    return out;
}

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
    m_done = true;
}

} // namespace kiv
