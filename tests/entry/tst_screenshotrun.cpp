// The screenshot run of the real shell and screen against a real application server: the
// screen's own modal dialogs are answered as the setup script says or cancelled, none waits, a
// quantity can be typed into the forecast grid, and a run whose script fails ends with status 1
// and leaves the picture file alone.
#include "tests/support/liveserver.h"

#include <QDate>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TstScreenshotRun : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void moduleDialogs_data();
    void moduleDialogs();

private:
    std::unique_ptr<kivtest::LiveServer> m_server;
    QTemporaryDir m_dir;
};

void TstScreenshotRun::initTestCase()
{
    if (!QFile::exists(kivtest::LiveServer::buildDir() + QStringLiteral("/modules/kiv21100.json")))
        QSKIP("the KIV21100 module is not built in this tree");
    m_server = std::make_unique<kivtest::LiveServer>();
    QVERIFY2(m_server->ok(), qPrintable(m_server->error()));
}

void TstScreenshotRun::moduleDialogs_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<QString>("notLogged");

    // The screen filled for the branch's day, then Ctrl+Z: the zero-quantity review dialog.
    const QStringList open{"set depProxData " + QDate::currentDate().toString("dd/MM/yyyy"), "focus medFilial",
                           "focus lstDisp"};
    const QString title = QString::fromUtf8("frmVoosZerados \"Vôo(s) que possue(m) quantidade(s) zerada(s)\"");
    QTest::newRow("no answer: the dialog is cancelled") << open + QStringList{"key lstDisp Ctrl+Z", "wait 50"} << 0
                                                        << title + " cancelled (no answer given)" << QString();
    QTest::newRow("answered: confirmed") << open
                                                + QStringList{"answer frmVoosZerados", "click sbtConfirma", "end",
                                                              "key lstDisp Ctrl+Z", "wait 50"}
                                         << 0 << QString() << "cancelled";
    QTest::newRow("answered: cancelled by its own button")
        << open + QStringList{"answer frmVoosZerados", "click sbtCancel", "end", "key lstDisp Ctrl+Z"} << 0 << QString()
        << "cancelled (no answer";
    QTest::newRow("an answer that leaves it open")
        << open + QStringList{"answer frmVoosZerados", "wait 10", "end", "key lstDisp Ctrl+Z"} << 1
        << "the answer to frmVoosZerados did not close it" << QString();
    // Typing into the forecast grid as an operator does: the quantity reaches the record set,
    // whose post (Ctrl+Enter) runs the capacity check.
    QTest::newRow("a quantity typed into the forecast grid")
        << open
               + QStringList{"select lstDisp 0",
                             "click sbtDireita",
                             "select lstSelec 0",
                             "invoke frmGeraPlanVoo lstSelecClick",
                             "cell dbgPrevPaxTemp 0 QTTOTPAXATPPT 999",
                             "key dbgPrevPaxTemp Ctrl+Return"}
        << 0
        << QString::fromUtf8("A quantidade de passageiros informada é superior à capacidade da configuração da classe.")
        << QString();
    QTest::newRow("a step that cannot be carried out")
        << open + QStringList{"click sbtNaoExiste", "key lstDisp Ctrl+Z"} << 1 << "no control named sbtNaoExiste"
        << "frmVoosZerados";
}

void TstScreenshotRun::moduleDialogs()
{
    QFETCH(QStringList, steps);
    QFETCH(int, status);
    QFETCH(QString, logged);
    QFETCH(QString, notLogged);

    const QString script = m_dir.filePath(QStringLiteral("%1.setup").arg(QTest::currentDataTag()));
    QFile f(script);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(steps.join('\n').toUtf8());
    f.close();
    // A picture of an earlier run: a failed run must not overwrite it.
    const QString png = m_dir.filePath(QStringLiteral("shot.png"));
    QFile old(png);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("earlier");
    old.close();

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    p.setProcessEnvironment(env);
    p.start(kivtest::LiveServer::buildDir() + QStringLiteral("/bin/kiv-shell"),
            {"--screenshot", png, "--db", m_server->databasePath(), "--server",
             QStringLiteral("127.0.0.1:%1").arg(m_server->port()), "--operator", "DEMO", "--password", "demo",
             "--branch", "0001", "--setup-script", script});
    const bool ended = p.waitForFinished(120000);
    if (!ended)
        p.kill();
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(ended, qPrintable("the run waits for an answer:\n" + err));
    QCOMPARE(p.exitCode(), status);
    if (!logged.isEmpty())
        QVERIFY2(err.contains(logged), qPrintable(err));
    if (!notLogged.isEmpty())
        QVERIFY2(!err.contains(notLogged), qPrintable(err));
    QFile written(png);
    QVERIFY(written.open(QIODevice::ReadOnly));
    if (status == 0)
        QVERIFY(!QImage::fromData(written.readAll(), "PNG").isNull());
    else
        QCOMPARE(written.readAll(), QByteArray("earlier"));
}

QTEST_GUILESS_MAIN(TstScreenshotRun)
#include "tst_screenshotrun.moc"
