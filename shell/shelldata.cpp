/*
 * Answers the shell's questions about operators, branches and module rights by reading rows from
 * the database it was given. The lookups run alike: a local Select takes the connection and the
 * SQL, bind() fills the named parameters, open() hands out the query, and text() copies trimmed
 * fields into plain rows. Only those copies or a yes/no leave a method, so callers never depend on
 * an open query.
 */
#include "shell/shelldata.h"

#include "framework/database/adoibquery.h"
#include "framework/database/dmdbgeral.h"

namespace kiv::shell {

namespace {

// One query per call: the shell asks rarely, and a short-lived query keeps no statement
// open across a change of connection.
class Select {
public:
    Select(TDMDBGeral &db, const QString &sql) : m_q(QStringLiteral("qryShell"))
    {
        m_q.SetConnection(&db);
        m_q.SQL = QStringList{sql};
    }
    Select &bind(const QString &name, const QString &value)
    {
        m_q.ParamByName(name).SetAsString(value);
        return *this;
    }
    // The reference points into this object, so the Select must stay in scope while rows are read;
    // that is why the row-reading methods name it s.
    TADOIBQuery &open()
    {
        m_q.Open();
        return m_q;
    }

private:
    TADOIBQuery m_q;
};

QString text(const TADOIBQuery &q, const char *field)
{
    return q.FieldByName(QLatin1String(field)).AsString().trimmed();
}

} // namespace

ShellData::ShellData(TDMDBGeral &db) : m_db(db) {}

std::optional<OperatorRow> ShellData::findOperator(const QString &code)
{
    Select s(m_db,
             QStringLiteral("SELECT CDOPERADOR, NMOPERADOR, CDSENHOPER FROM OPERADOR WHERE CDOPERADOR = :CDOPERADOR"));
    // The code is bound untouched, unlike the trimmed one in findBranch(), so stray blanks reach
    // the comparison.
    TADOIBQuery &q = s.bind(QStringLiteral("CDOPERADOR"), code).open();
    if (q.IsEmpty())
        return std::nullopt;
    // Trimmed like every field: a CHAR column pads the hash with blanks, and a hash has none.
    return OperatorRow{text(q, "CDOPERADOR"), text(q, "NMOPERADOR"), text(q, "CDSENHOPER")};
}

QList<BranchRow> ShellData::branches()
{
    Select s(m_db, QStringLiteral("SELECT CDFILIAL, NMFILIAL FROM FILIAL ORDER BY CDFILIAL"));
    TADOIBQuery &q = s.open();
    QList<BranchRow> out;
    for (q.First(); !q.Eof(); q.Next())
        out << BranchRow{text(q, "CDFILIAL"), text(q, "NMFILIAL")};
    return out;
}

std::optional<BranchRow> ShellData::findBranch(const QString &code)
{
    Select s(m_db, QStringLiteral("SELECT CDFILIAL, NMFILIAL FROM FILIAL WHERE CDFILIAL = :CDFILIAL"));
    TADOIBQuery &q = s.bind(QStringLiteral("CDFILIAL"), code.trimmed()).open();
    if (q.IsEmpty())
        return std::nullopt;
    return BranchRow{text(q, "CDFILIAL"), text(q, "NMFILIAL")};
}

bool ShellData::existeAcesso(const QString &operador, const QString &module)
{
    Select s(m_db, QStringLiteral(
                       "SELECT CDMODULO FROM ACESSOMODULO WHERE CDOPERADOR = :CDOPERADOR AND CDMODULO = :CDMODULO"));
    // Only the existence of a row counts. The module is trimmed and upper-cased first, so "
    // kiv21100" is looked up as "KIV21100"; the operator keeps its case.
    return !s.bind(QStringLiteral("CDOPERADOR"), operador.trimmed())
                .bind(QStringLiteral("CDMODULO"), module.trimmed().toUpper())
                .open()
                .IsEmpty();
}

bool ShellData::moduFili(const QString &module, const QString &branch)
{
    // A blank branch binds no module, so the answer is no without a query.
    if (branch.trimmed().isEmpty())
        return false;
    Select s(m_db,
             QStringLiteral("SELECT CDMODULO FROM MODULOFILIAL WHERE CDMODULO = :CDMODULO AND CDFILIAL = :CDFILIAL"));
    return !s.bind(QStringLiteral("CDMODULO"), module.trimmed().toUpper())
                .bind(QStringLiteral("CDFILIAL"), branch.trimmed())
                .open()
                .IsEmpty();
}

} // namespace kiv::shell
