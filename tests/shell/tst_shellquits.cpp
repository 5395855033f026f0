// SIGTERM and SIGINT end the real kiv-shell cleanly wherever it stands: an error box before
// the login, the login dialog after the server did not answer, the main window; with the
// embedded Firebird engine loaded too, whose client library installs signal handlers of its own.
#include "shelltestutil.h"
#include "tests/support/liveserver.h"

#include "framework/database/dmdbgeral.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

class TstShellQuits : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_db = m_dir.filePath("kiv.db");
        shelltest::makeFixtureDb(m_db);
    }

    void signalEndsTheShell_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("signo");
        for (const char *where : {"error box", "login dialog", "main window"}) {
            QTest::addRow("SIGTERM at the %s", where) << QString::fromLatin1(where) << int(SIGTERM);
            QTest::addRow("SIGINT at the %s", where) << QString::fromLatin1(where) << int(SIGINT);
        }
    }
    void signalEndsTheShell()
    {
        QFETCH(QString, where);
        QFETCH(int, signo);
        shelltest::DeadPort dead;
        std::unique_ptr<kivtest::LiveServer> server;
        QStringList args{"--modules", shelltest::fixtureDir(), "--operator", "DEMO", "--password", "demo"};
        if (where == QLatin1String("error box")) {
            args << "--db" << m_dir.filePath("nao-existe.db"); // refused: its box waits for OK
        } else if (where == QLatin1String("login dialog")) {
            // The server does not answer: the dialog stays up with the reason.
            args << "--db" << m_db << "--server" << QStringLiteral("127.0.0.1:%1").arg(dead.port());
        } else {
            server = std::make_unique<kivtest::LiveServer>();
            if (!server->ok())
                QSKIP(qPrintable(server->error()));
            args << "--db" << server->databasePath() << "--server"
                 << QStringLiteral("127.0.0.1:%1").arg(server->port());
        }

        QProcess shell;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
        shell.setProcessEnvironment(env);
        shell.setProcessChannelMode(QProcess::ForwardedChannels);
        shell.start(qEnvironmentVariable("KIV_BUILD_DIR") + "/bin/kiv-shell", args);
        QVERIFY(shell.waitForStarted(10000));
        // Up and waiting for the operator: still running after a while.
        QVERIFY(!shell.waitForFinished(1500));
        ::kill(pid_t(shell.processId()), signo);
        const bool ended = shell.waitForFinished(10000);
        if (!ended) {
            shell.kill();
            shell.waitForFinished(5000);
        }
        QVERIFY2(ended, "the shell did not end");
        QCOMPARE(shell.exitStatus(), QProcess::NormalExit); // not killed by the signal itself
        QCOMPARE(shell.exitCode(), 0);
    }

private:
    QTemporaryDir m_dir;
    QString m_db;
};

QTEST_MAIN(TstShellQuits)
#include "tst_shellquits.moc"
