#pragma once
// Every query the shell itself runs: operators, branches and the access tables. All of them
// go through the framework's query component with bound parameters.
#include <QList>
#include <QString>
#include <optional>

namespace kiv {
class TDMDBGeral;
}

namespace kiv::shell {

struct OperatorRow {
    QString code;
    QString name;
    QString passwordHash;
};

struct BranchRow {
    QString code;
    QString name;
};

class ShellData {
public:
    // db is not owned and must outlive this object.
    explicit ShellData(TDMDBGeral &db);

    // The operator stored under exactly this code (already normalised by the caller).
    std::optional<OperatorRow> findOperator(const QString &code);
    QList<BranchRow> branches();
    std::optional<BranchRow> findBranch(const QString &code);
    // A row in ACESSOMODULO: the operator may use the module.
    bool existeAcesso(const QString &operador, const QString &module);
    // A row in MODULOFILIAL binds the module to the branch.
    bool moduFili(const QString &module, const QString &branch);

    TDMDBGeral &db() { return m_db; }

private:
    TDMDBGeral &m_db;
};

} // namespace kiv::shell
