// The shell's own queries on every engine available: access to a module, a module bound to a
// branch, operators and the branch list. On the shared database servers the test keeps to
// rows of its own codes.
#include "shell/shelldata.h"

#include "framework/core/password.h"
#include "framework/database/dmdbgeral.h"
#include "framework/database/sqlexec.h"
#include "tests/database/engines.h"

#include <QtTest>
#include <map>

using kiv::shell::ShellData;

class TstShellData : public QObject {
    Q_OBJECT
private slots:
    // Drops the ShellData objects after the last test, while the application and m_engines are
    // still there.
    void cleanupTestCase() { m_open.clear(); }

    void existeAcesso_data();
    void existeAcesso();
    void moduFili_data();
    void moduFili();
    // Gives one row per engine, with the engine column that SHELL_DATA reads.
    void branches_data() { m_engines.addEngineRows(); }
    void branches();
    void findOperator_data() { m_engines.addEngineRows(); }
    void findOperator();

private:
    // The engine's database with this test's rows; null to skip.
    ShellData *data(const QString &engine);

    kivtest::Engines m_engines;
    // One entry per engine, filled by data() on first use. It is declared after m_engines and so
    // destroyed before it, as its objects work on databases obtained there.
    std::map<QString, std::unique_ptr<ShellData>> m_open;
};

namespace {
// Codes of this test's own: on the shared servers other tests' rows stay where they are.
const QString kOper = QStringLiteral("SHELLDEMO");
// Has an operator row but no grant, which sets it apart from a code that does not exist at all.
const QString kOperNumeric = QStringLiteral("000000004242");
const QString kBranch1 = QStringLiteral("S1");
const QString kBranch2 = QStringLiteral("S2");

// Brings this test's rows to a known state whatever an earlier run left behind: it deletes them by
// code, then inserts them anew, all in one transaction.
void fill(kiv::TDMDBGeral &db)
{
    kiv::SqlExec sql(&db);
    kiv::SqlTransaction tx(sql);
    // Grants and bindings go before the operators and branches they name, and the inserts run the
    // other way round, so no row ever names a missing one.
    sql.exec("DELETE FROM ACESSOMODULO WHERE CDOPERADOR IN (?, ?)", {kOper, kOperNumeric});
    sql.exec("DELETE FROM MODULOFILIAL WHERE CDFILIAL IN (?, ?)", {kBranch1, kBranch2});
    sql.exec("DELETE FROM OPERADOR WHERE CDOPERADOR IN (?, ?)", {kOper, kOperNumeric});
    sql.exec("DELETE FROM FILIAL WHERE CDFILIAL IN (?, ?)", {kBranch1, kBranch2});
    // Out of order, so that only an ORDER BY gives them sorted.
    sql.exec("INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES (?, ?)", {kBranch2, QString::fromUtf8("Filial Galeão")});
    sql.exec("INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES (?, ?)", {kBranch1, "Filial Guarulhos"});
    const QString oper = "INSERT INTO OPERADOR (CDOPERADOR, NMOPERADOR, CDSENHOPER) VALUES (?, ?, ?)";
    sql.exec(oper, {kOper, QString::fromUtf8("Operador de demonstração"), kiv::hashPassword("demo")});
    sql.exec(oper, {kOperNumeric, QString::fromUtf8("Operador numérico"), kiv::hashPassword("segredo")});
    sql.exec("INSERT INTO ACESSOMODULO (CDOPERADOR, CDMODULO) VALUES (?, ?)", {kOper, "KIV21100"});
    // S2 is the only branch bound, so the same module with S1 must be answered with no.
    sql.exec("INSERT INTO MODULOFILIAL (CDMODULO, CDFILIAL) VALUES (?, ?)", {"KIV21100", kBranch2});
    tx.commit();
}
} // namespace

// Fills an engine's database once and then hands out the same object, so the test functions share
// the rows and must only read them. An engine that is not available is not remembered: each of its
// rows asks again and is skipped.
ShellData *TstShellData::data(const QString &engine)
{
    auto it = m_open.find(engine);
    if (it != m_open.end())
        return it->second.get();
    kiv::TDMDBGeral *db = m_engines.db(engine);
    if (!db)
        return nullptr;
    fill(*db);
    // emplace returns an iterator and a flag; the map keeps the ownership and the caller gets a
    // plain pointer.
    return m_open.emplace(engine, std::make_unique<ShellData>(*db)).first->second.get();
}

// A macro and not a function, because QFETCH declares a local variable and QSKIP returns from the
// function it stands in: inside a helper it would leave only the helper, and the test would go on
// with a null pointer.
#define SHELL_DATA(var)                                                                                                \
    QFETCH(QString, engine);                                                                                           \
    ShellData *const var = data(engine);                                                                               \
    if (!(var))                                                                                                        \
        QSKIP(qPrintable(m_engines.why(engine)));

void TstShellData::existeAcesso_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("operador");
    QTest::addColumn<QString>("module");
    QTest::addColumn<bool>("expected");
    for (const kivtest::Engine &e : m_engines.all()) {
        // Starts a row with the engine's name in its title, so that titles stay distinct across
        // engines, and fills the first column; the caller streams the other three in column order.
        auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(e.name + ": " + name)) << e.name;
        };
        row("granted") << kOper << "KIV21100" << true;
        row("module not granted") << kOper << "KIV25200" << false;
        row("operator without grants") << kOperNumeric << "KIV21100" << false;
        // The grant is stored as "KIV21100", so the check must ignore the case of the module code.
        row("module code in lower case") << kOper << "kiv21100" << true;
        row("unknown operator") << "NINGUEM"
                                << "KIV21100" << false;
        // A quote in a value is data, never SQL.
        row("quote in value") << kOper + "' OR '1'='1"
                              << "KIV21100" << false;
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
        auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(e.name + ": " + name)) << e.name;
        };
        row("bound to the branch") << "KIV21100" << kBranch2 << true;
        row("other branch") << "KIV21100" << kBranch1 << false;
        // A module without any binding is not open to every branch: the answer is no.
        row("module bound nowhere") << "KIV25200" << kBranch2 << false;
        row("no branch") << "KIV21100"
                         << "" << false;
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
    // A shared server may hold other branches as well, so the test looks for its own two codes and
    // their relative order instead of comparing the whole list.
    QStringList codes;
    QString name1;
    for (const auto &b : d->branches()) {
        codes << b.code;
        if (b.code == kBranch1)
            name1 = b.name;
    }
    // Needed for the next check: indexOf gives -1 for a missing code, and -1 would count as
    // standing before S2.
    QVERIFY(codes.contains(kBranch1));
    QVERIFY(codes.indexOf(kBranch1) < codes.indexOf(kBranch2)); // ordered by code
    QCOMPARE(name1, QStringLiteral("Filial Guarulhos"));
    // The blanks around the code must be ignored: " S2 " finds S2.
    QCOMPARE(d->findBranch(" " + kBranch2 + " ")->name, QString::fromUtf8("Filial Galeão"));
    QVERIFY(!d->findBranch("S9"));
}

void TstShellData::findOperator()
{
    SHELL_DATA(d);
    const auto demo = d->findOperator(kOper);
    QVERIFY(demo);
    QCOMPARE(demo->code, kOper);
    QCOMPARE(demo->name, QString::fromUtf8("Operador de demonstração"));
    // The prefix names the algorithm in an encoded Argon2 hash, so this also shows that the stored
    // hash came back and not the password "demo".
    QVERIFY(demo->passwordHash.startsWith("$argon2id$"));
    // The caller normalises; the query matches the stored code exactly.
    QVERIFY(!d->findOperator(kOper.toLower()));
}

QTEST_MAIN(TstShellData)
#include "tst_shelldata.moc"
