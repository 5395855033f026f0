// Logging in: the local check of code and password, and the login dialog with the session
// opening and its failure.
#include "shell/logincheck.h"
#include "shell/logindialog.h"
#include "shell/shelldata.h"
#include "shelltestutil.h"

#include "framework/database/dmdbgeral.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

using namespace kiv::shell;

// Checks a login in two layers over one small database that all the tests share. checkLogin is
// called directly with rows of typed codes and passwords; LoginDialog gets a function in place of
// the real session opening, so a test can see what would be sent and choose the reply. On
// confirm() the dialog makes the local check first and asks for a session only if that passes.
// initTestCase builds the database and the ShellData on top of it before any test runs.
class TstLogin : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A failure in initTestCase makes Qt Test skip the other tests, so none of them runs
        // without its database.
        QVERIFY(m_dir.isValid());
        m_db = shelltest::makeFixtureDb(m_dir.filePath("kiv.db"));
        m_data = std::make_unique<ShellData>(*m_db);
    }
    void cleanupTestCase()
    {
        // ShellData was built on a reference to the database, so it goes first.
        m_data.reset();
        m_db.reset();
    }

    void check_data();
    void check();
    void dialogOpensSession();
    void dialogGoesOnWithoutServer();
    void dialogRefusesWrongPassword();

private:
    // Declared first and so destroyed last: the folder is removed only after the members that use
    // the file in it.
    QTemporaryDir m_dir;
    std::unique_ptr<kiv::TDMDBGeral> m_db;
    std::unique_ptr<ShellData> m_data;
};

// The operador column holds the code after it has been normalized, and it is expected on refused
// logins too.
void TstLogin::check_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("operador");
    QTest::addColumn<QString>("error");

    const QString invalid = QString::fromUtf8("Operador ou senha inválidos.");
    QTest::newRow("right password") << "DEMO"
                                    << "demo" << true << "DEMO" << QString();
    QTest::newRow("code typed in lower case") << "demo"
                                              << "demo" << true << "DEMO" << QString();
    QTest::newRow("code with blanks") << "  demo "
                                      << "demo" << true << "DEMO" << QString();
    // A numeric code is filled with zeros on the left to 12 digits: "42" becomes ten zeros and 42,
    // the form stored in the table.
    QTest::newRow("numeric code padded") << "42"
                                         << "segredo" << true << "000000000042" << QString();
    // The password is compared with its case, unlike the code: "demo" is right and "Demo" is not.
    QTest::newRow("wrong password") << "DEMO"
                                    << "Demo" << false << "DEMO" << invalid;
    QTest::newRow("empty password") << "DEMO"
                                    << "" << false << "DEMO" << invalid;
    // An unknown code gets the same message as a wrong password, so the answer does not tell which
    // codes exist.
    QTest::newRow("unknown operator, same text") << "NINGUEM"
                                                 << "demo" << false << "NINGUEM" << invalid;
    // Blanks are trimmed away, which leaves no code to look up; this case has its own message.
    QTest::newRow("no code") << "   "
                             << "demo" << false << QString() << QString::fromUtf8("Informe o código do operador.");
}

void TstLogin::check()
{
    QFETCH(QString, typed);
    QFETCH(QString, password);
    QFETCH(bool, ok);
    QFETCH(QString, operador);
    QFETCH(QString, error);

    const LoginCheck r = checkLogin(*m_data, typed, password);
    QCOMPARE(r.ok, ok);
    QCOMPARE(r.operador, operador);
    QCOMPARE(r.error, error);
    // The name is filled exactly when the login succeeds, so a refused one carries no operator's
    // name.
    QCOMPARE(r.nome.isEmpty(), !ok);
}

void TstLogin::dialogOpensSession()
{
    // The function below writes to this list by reference, so it is declared before the dialog and
    // outlives it.
    QStringList sent;
    LoginDialog dialog(
        *m_data,
        [&](const QString &op, const QString &pw) {
            sent << op + "/" + pw;
            SessionResult s;
            s.ok = s.reached = true;
            s.token = "tok-1";
            return s;
        },
        "02");
    // The last branch used comes preselected.
    QCOMPARE(dialog.findChild<QComboBox *>("cbbFilial")->currentData().toString(), QStringLiteral("02"));
    dialog.findChild<QLineEdit *>("edtOperador")->setText("demo");
    dialog.findChild<QLineEdit *>("edtSenha")->setText("demo");
    dialog.confirm();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Typed as "demo" but sent as "DEMO": the session is asked for with the normalized code, once,
    // and with the password as typed.
    QCOMPARE(sent, QStringList{"DEMO/demo"});
    QCOMPARE(dialog.login().operador, QStringLiteral("DEMO"));
    QCOMPARE(dialog.branch().code, QStringLiteral("02"));
    QCOMPARE(dialog.session().token, QStringLiteral("tok-1"));
    // The typed password does not stay in the dialog.
    QVERIFY(dialog.findChild<QLineEdit *>("edtSenha")->text().isEmpty());
}

// Without a server the operator confirms twice: the first attempt shows the failure and keeps the
// dialog open, the second accepts the login with no session.
void TstLogin::dialogGoesOnWithoutServer()
{
    int attempts = 0;
    LoginDialog dialog(
        *m_data,
        [&](const QString &, const QString &) {
            ++attempts;
            // Only the error is set; ok, reached and the token keep their defaults, as for a
            // server that never answered.
            SessionResult s;
            s.error = "O servidor de aplicação 127.0.0.1:1 não responde (Connection).";
            return s;
        },
        "");
    dialog.setOperator("DEMO");
    dialog.setPassword("demo");
    dialog.confirm();
    QCOMPARE(dialog.result(), int(QDialog::Rejected)); // still open, the failure shown
    // A dialog that has not finished also reports Rejected, so the label is what proves the
    // failure was shown. The dialog itself is never shown here, which is why the check asks
    // isHidden and not isVisible.
    auto *error = dialog.findChild<QLabel *>("lblErro");
    QVERIFY(!error->isHidden());
    QVERIFY2(error->text().contains("não responde"), qPrintable(error->text()));

    dialog.confirm();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Still 1 after two confirmations: the second one does not try the server again.
    QCOMPARE(attempts, 1);
    QVERIFY(!dialog.session().ok);
    QVERIFY(dialog.session().token.isEmpty());
    QCOMPARE(dialog.branch().code, QStringLiteral("01")); // the first branch without a last one
}

void TstLogin::dialogRefusesWrongPassword()
{
    int attempts = 0;
    LoginDialog dialog(
        *m_data,
        [&](const QString &, const QString &) {
            ++attempts;
            // What this returns does not matter, since the counter must show that it never ran.
            return SessionResult{};
        },
        "01");
    dialog.setOperator("DEMO");
    dialog.setPassword("errada");
    dialog.confirm();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(dialog.findChild<QLabel *>("lblErro")->text(), QString::fromUtf8("Operador ou senha inválidos."));
    QCOMPARE(attempts, 0); // the server hears nothing of a failed local check
}

QTEST_MAIN(TstLogin)
#include "tst_login.moc"
