// The shell's own queries over a small database: access to a module, a module bound to a
// branch, the branch list.
#include "shell/shelldata.h"
#include "shelltestutil.h"

#include "framework/database/dmdbgeral.h"

#include <QTemporaryDir>
#include <QtTest>

using kiv::shell::ShellData;

class TstShellData : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_db = shelltest::makeFixtureDb(m_dir.filePath("kiv.db"));
        m_data = std::make_unique<ShellData>(*m_db);
    }
    void cleanupTestCase()
    {
        m_data.reset();
        m_db.reset();
    }

    void existeAcesso_data();
    void existeAcesso();
    void moduFili_data();
    void moduFili();
    void branches();
    void findOperator();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<kiv::TDMDBGeral> m_db;
    std::unique_ptr<ShellData> m_data;
};

void TstShellData::existeAcesso_data()
{
    QTest::addColumn<QString>("operador");
    QTest::addColumn<QString>("module");
    QTest::addColumn<bool>("expected");
    QTest::newRow("granted") << "DEMO" << "KIV21100" << true;
    QTest::newRow("module not granted") << "DEMO" << "KIV25200" << false;
    QTest::newRow("operator without grants") << "000000000042" << "KIV21100" << false;
    QTest::newRow("module code in lower case") << "DEMO" << "kiv21100" << true;
    QTest::newRow("unknown operator") << "NINGUEM" << "KIV21100" << false;
    // A quote in a value is data, never SQL.
    QTest::newRow("quote in value") << "DEMO' OR '1'='1" << "KIV21100" << false;
}

void TstShellData::existeAcesso()
{
    QFETCH(QString, operador);
    QFETCH(QString, module);
    QFETCH(bool, expected);
    QCOMPARE(m_data->existeAcesso(operador, module), expected);
}

void TstShellData::moduFili_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("branch");
    QTest::addColumn<bool>("expected");
    QTest::newRow("bound to the branch") << "KIV21100" << "02" << true;
    QTest::newRow("other branch") << "KIV21100" << "01" << false;
    QTest::newRow("module bound nowhere") << "KIV25200" << "02" << false;
    QTest::newRow("no branch") << "KIV21100" << "" << false;
}

void TstShellData::moduFili()
{
    QFETCH(QString, module);
    QFETCH(QString, branch);
    QFETCH(bool, expected);
    QCOMPARE(m_data->moduFili(module, branch), expected);
}

void TstShellData::branches()
{
    const auto list = m_data->branches();
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).code, QStringLiteral("01"));
    QCOMPARE(list.at(0).name, QStringLiteral("Filial Guarulhos"));
    QCOMPARE(list.at(1).code, QStringLiteral("02"));
    QCOMPARE(m_data->findBranch(" 02 ")->name, QString::fromUtf8("Filial Galeão"));
    QVERIFY(!m_data->findBranch("99"));
}

void TstShellData::findOperator()
{
    const auto demo = m_data->findOperator("DEMO");
    QVERIFY(demo);
    QCOMPARE(demo->name, QString::fromUtf8("Operador de demonstração"));
    QVERIFY(demo->passwordHash.startsWith("$argon2id$"));
    // The caller normalises; the query matches the stored code exactly.
    QVERIFY(!m_data->findOperator("demo"));
}

QTEST_MAIN(TstShellData)
#include "tst_shelldata.moc"
