// The screenshot run of the real program: offscreen by itself, no question waits for an
// answer, every box goes to stderr, and a PNG of the main window is written.
#include "shelltestutil.h"

#include "framework/database/dmdbgeral.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

// Starts the kiv-shell program as a child process with --screenshot and judges it from outside by
// its exit code, its stderr and the PNG it leaves. initTestCase() puts a database and a setup
// script into a temporary directory once, before the rows of run_data() are built, so the rows can
// name both paths. Every run gets a server address where nothing answers, a private configuration
// directory and a PNG name made from its row.
class TstScreenshot : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void run_data();
    void run();

private:
    QTemporaryDir m_dir;
    QString m_db;
    QString m_script;
};

void TstScreenshot::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_db = m_dir.filePath("kiv.db");
    shelltest::makeFixtureDb(m_db); // closed again: the program opens it itself
    m_script = m_dir.filePath("setup.txt");
    QFile f(m_script);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The file is closed when f goes out of scope at the end of this method, so the child process
    // finds the whole script on disk.
    f.write("# the fixture screen's help button\ninvoke frmFixture sbtHelpClick\nwait 20\n");
}

void TstScreenshot::run_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QStringList>("logged");

    const QString fixtures = shelltest::fixtureDir();
    // The expected line comes from the help click in the setup script, so it also proves that the
    // script ran.
    QTest::newRow("fixture screen with setup script")
        << QStringList{"--modules", fixtures,   "--open",  "KIVFIX01",       "--db",
                       m_db,        "--screen", "800x600", "--setup-script", m_script}
        << QSize(800, 600) << QStringList{QString::fromUtf8("ajuda: contexto 77, página index.html")};
    // Without --screen the image is expected at 1024x768.
    QTest::newRow("no database, unknown module")
        << QStringList{"--modules", fixtures, "--open", "KIVZZZZZ"} << QSize(1024, 768)
        << QStringList{QString::fromUtf8("Nenhum banco de dados configurado"),
                       QString::fromUtf8("erro: Módulo KIVZZZZZ não encontrado.")};
    // Both messages must appear in the same run, and the program must still exit with 0 and write
    // its image.
    QTest::newRow("wrong password, server down")
        << QStringList{"--modules", fixtures, "--open", "KIVFIX01", "--db", m_db, "--password", "errada"}
        << QSize(1024, 768)
        << QStringList{QString::fromUtf8("Operador ou senha inválidos."), QString::fromUtf8("não responde")};
    // No text is expected in stderr here, so this row checks only the exit code and the image.
    QTest::newRow("the real screen") << QStringList{"--db", m_db, "--screen", "1024x768"} << QSize(1024, 768)
                                     << QStringList{};
}

void TstScreenshot::run()
{
    QFETCH(QStringList, args);
    QFETCH(QSize, size);
    QFETCH(QStringList, logged);

    const QString build = qEnvironmentVariable("KIV_BUILD_DIR");
    if (QString(QTest::currentDataTag()) == QLatin1String("the real screen") && !shelltest::realModuleBuilt())
        QSKIP("the KIV21100 module is not built in this tree");

    shelltest::DeadPort dead;
    // Spaces in the row name become underscores, as in shot-the_real_screen.png. Only the file
    // name is changed, not the directory.
    const QString png = m_dir.filePath(QString("shot-%1.png").arg(QTest::currentDataTag()).replace(' ', '_'));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");                           // the program chooses offscreen itself
    env.insert("XDG_CONFIG_HOME", m_dir.filePath("config")); // no settings of this machine
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(build + "/bin/kiv-shell",
            QStringList{"--screenshot", png, "--server", QString("127.0.0.1:%1").arg(dead.port())} + args);
    QVERIFY(p.waitForStarted());
    // The limit is two minutes, above the 30 seconds that waitForFinished() allows by default. A
    // box waiting for an answer would end up here.
    QVERIFY2(p.waitForFinished(120000), "the screenshot run did not end");
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // The exit code means something only after a normal exit, so both are checked, and stderr is
    // shown as the reason.
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, qPrintable(err));
    for (const QString &text : logged)
        QVERIFY2(err.contains(text), qPrintable(QString("missing \"%1\" in:\n%2").arg(text, err)));

    QImage image(png);
    QVERIFY2(!image.isNull(), qPrintable(err));
    QCOMPARE(image.size(), size);
    // Menu, status bar and frames: far more than one colour.
    QSet<QRgb> colours;
    // Every seventh pixel in both directions is enough: an 800x600 image gives 115 x 86 = 9890
    // samples.
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            colours.insert(image.pixel(x, y));
    QVERIFY2(colours.size() > 4, qPrintable(QString::number(colours.size())));
}

// The test itself only starts a process and reads an image, so it needs no GUI application or
// display of its own.
QTEST_GUILESS_MAIN(TstScreenshot)
#include "tst_screenshot.moc"
