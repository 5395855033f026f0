// The shell's own queries on every engine available: access to a module, a module bound to a
// branch, operators and the branch list.
#include "shell/shelldata.h"
#include "shelltestutil.h"

#include "tests/database/engines.h"
#include "framework/database/dmdbgeral.h"
#include "framework/database/schemainstaller.h"

#include <QDir>
#include <QtTest>
#include <map>

using kiv::shell::ShellData;

class TstShellData : public QObject {
    Q_OBJECT
private slots:
    void cleanupTestCase() { m_open.clear(); }

    void existeAcesso_data();
    void existeAcesso();
    void moduFili_data();
    void moduFili();
    void branches_data() { engineRows(); }
    void branches();
    void findOperator_data() { engineRows(); }
    void findOperator();

private:
    void engineRows();
    // A fresh database of the engine with the schema and the shell's rows; null to skip.
    ShellData *data(const QString &engine);

    kivtest::Engines m_engines;
    QTemporaryDir m_dir;
    struct Open {
        std::unique_ptr<kiv::TDMDBGeral> db;
        std::unique_ptr<ShellData> data;
    };
    std::map<QString, Open> m_open;
};

void TstShellData::engineRows()
{
    QTest::addColumn<QString>("engine");
    for (const kivtest::Engine &e : m_engines.all())
        QTest::newRow(qPrintable(e.name)) << e.name;
}

ShellData *TstShellData::data(const QString &engine)
{
    auto it = m_open.find(engine);
    if (it != m_open.end())
        return it->second.data.get();
    const QString folder = m_dir.path() + "/" + engine;
    QDir().mkpath(folder);
    const QString target = kivtest::freshDatabase(m_engines, engine, folder);
    if (target.isEmpty())
        return nullptr;
    Open o;
    o.db = kiv::TDMDBGeral::open(target, "shell-" + engine);
    kiv::SchemaInstaller::install(*o.db);
    shelltest::fillShellRows(*o.db);
    o.data = std::make_unique<ShellData>(*o.db);
    return m_open.emplace(engine, std::move(o)).first->second.data.get();
}

#define SHELL_DATA(var)                                                    \
    QFETCH(QString, engine);                                               \
    ShellData *var = data(engine);                                         \
    if (!var)                                                              \
        QSKIP(qPrintable(m_engines.why(engine)));

void TstShellData::existeAcesso_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("operador");
    QTest::addColumn<QString>("module");
    QTest::addColumn<bool>("expected");
    for (const kivtest::Engine &e : m_engines.all()) {
        auto row = [&](const char *name) -> QTestData & { return QTest::newRow(qPrintable(e.name + ": " + name)) << e.name; };
        row("granted") << "DEMO" << "KIV21100" << true;
        row("module not granted") << "DEMO" << "KIV25200" << false;
        row("operator without grants") << "000000000042" << "KIV21100" << false;
        row("module code in lower case") << "DEMO" << "kiv21100" << true;
        row("unknown operator") << "NINGUEM" << "KIV21100" << false;
        // A quote in a value is data, never SQL.
        row("quote in value") << "DEMO' OR '1'='1" << "KIV21100" << false;
    }
}

void TstShellData::existeAcesso()
{
    SHELL_DATA(d);
    QFETCH(QString, operador);
    QFETCH(QString, module);
    QFETCH(bool, expected);
    QCOMPARE(d->existeAcesso(operador, module), expected);
}

void TstShellData::moduFili_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("branch");
    QTest::addColumn<bool>("expected");
    for (const kivtest::Engine &e : m_engines.all()) {
        auto row = [&](const char *name) -> QTestData & { return QTest::newRow(qPrintable(e.name + ": " + name)) << e.name; };
        row("bound to the branch") << "KIV21100" << "02" << true;
        row("other branch") << "KIV21100" << "01" << false;
        row("module bound nowhere") << "KIV25200" << "02" << false;
        row("no branch") << "KIV21100" << "" << false;
    }
}

void TstShellData::moduFili()
{
    SHELL_DATA(d);
    QFETCH(QString, module);
    QFETCH(QString, branch);
    QFETCH(bool, expected);
    QCOMPARE(d->moduFili(module, branch), expected);
}

void TstShellData::branches()
{
    SHELL_DATA(d);
    const auto list = d->branches();
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).code, QStringLiteral("01"));
    QCOMPARE(list.at(0).name, QStringLiteral("Filial Guarulhos"));
    QCOMPARE(list.at(1).code, QStringLiteral("02"));
    QCOMPARE(d->findBranch(" 02 ")->name, QString::fromUtf8("Filial Galeão"));
    QVERIFY(!d->findBranch("99"));
}

void TstShellData::findOperator()
{
    SHELL_DATA(d);
    const auto demo = d->findOperator("DEMO");
    QVERIFY(demo);
    QCOMPARE(demo->code, QStringLiteral("DEMO"));
    QCOMPARE(demo->name, QString::fromUtf8("Operador de demonstração"));
    QVERIFY(demo->passwordHash.startsWith("$argon2id$"));
    // The caller normalises; the query matches the stored code exactly.
    QVERIFY(!d->findOperator("demo"));
}

QTEST_MAIN(TstShellData)
#include "tst_shelldata.moc"
