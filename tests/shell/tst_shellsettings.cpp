// Settings and command-line options: the defaults, what a saved file gives back, and the
// options written over it for one run.
#include "shell/shellsettings.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using kiv::shell::ShellOptions;
using kiv::shell::ShellSettings;

// Two paths are checked and then joined: ShellSettings goes to an ini file and back through
// save(), saveBranch() and load(), while ShellOptions is parsed from an argument list. In
// options() they meet: applyTo() writes what was given over the settings and leaves the rest.
// Broken input has to be refused with a message instead of falling back to a default.
class TstShellSettings : public QObject {
    Q_OBJECT
private slots:
    void defaults();
    void saveAndLoad();
    void server_data();
    void server();
    void options_data();
    void options();

private:
    // Shared by all tests of the run, which keep apart by file name.
    QTemporaryDir m_dir;
};

void TstShellSettings::defaults()
{
    // Nothing is ever written to this file, so the values below come from load() itself.
    QSettings empty(m_dir.filePath("empty.ini"), QSettings::IniFormat);
    const ShellSettings s = ShellSettings::load(empty);
    QCOMPARE(s.serverHost, QStringLiteral("127.0.0.1"));
    QCOMPARE(s.serverPort, 8211);
    QVERIFY(s.database.isEmpty());
    QVERIFY(s.controlaAcesso);
    // With no folder saved, it is worked out from where the program lies: /x/bin gives /x/modules.
    // cleanPath() removes the "..", so the expected text has to go through it as well.
    QCOMPARE(s.effectiveModulesDir(), QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../modules"));
}

void TstShellSettings::saveAndLoad()
{
    const QString file = m_dir.filePath("saved.ini");
    {
        // Lives in a scope of its own because QSettings writes pending changes out at the latest
        // when destroyed; the reader below then finds the complete file.
        QSettings qs(file, QSettings::IniFormat);
        ShellSettings s;
        // Host, port, database and controlaAcesso all differ from what defaults() expects, so a
        // value that was not read back shows.
        s.serverHost = "servidor-central";
        s.serverPort = 9000;
        s.database = "postgresql://kiv@db:5432/kiv";
        s.modulesDir = ShellSettings::defaultModulesDir(); // the default is not pinned in the file
        s.branch = "0002";
        s.controlaAcesso = false;
        s.save(qs);
        // Replaces just the branch, 0002 by 0003; the values written by save() must survive it.
        ShellSettings::saveBranch(qs, "0003");
    }
    QSettings qs(file, QSettings::IniFormat);
    // Without the key the folder is worked out again at each load, so the saved file still fits
    // when the program is moved.
    QVERIFY(!qs.contains("modules/folder"));
    const ShellSettings s = ShellSettings::load(qs);
    QCOMPARE(s.serverHost, QStringLiteral("servidor-central"));
    QCOMPARE(s.serverPort, 9000);
    QCOMPARE(s.database, QStringLiteral("postgresql://kiv@db:5432/kiv"));
    QCOMPARE(s.branch, QStringLiteral("0003"));
    QVERIFY(!s.controlaAcesso);
}

void TstShellSettings::server_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("host and port") << "servidor-b:8300" << true << "servidor-b" << 8300;
    QTest::newRow("host only keeps the port") << "servidor" << true << "servidor" << 8211;
    QTest::newRow("port only keeps the host") << ":9100" << true << "127.0.0.1" << 9100;
    QTest::newRow("port not a number") << "servidor:abc" << false << "127.0.0.1" << 8211;
    // Ports end at 65535. 70000 must be refused, not cut down to 16 bits, where it would become
    // 4464.
    QTest::newRow("port out of range") << "servidor:70000" << false << "127.0.0.1" << 8211;
    QTest::newRow("port zero") << "servidor:0" << false << "127.0.0.1" << 8211;
}

void TstShellSettings::server()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, host);
    QFETCH(int, port);
    QString h = "127.0.0.1";
    int p = 8211;
    QCOMPARE(kiv::shell::parseServer(text, &h, &p), ok);
    if (ok) {
        QCOMPARE(h, host);
        QCOMPARE(p, port);
    }
}

void TstShellSettings::options_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QSize>("screen");
    // saved.db is what options() puts into the settings beforehand, and the server is the built-in
    // default. QSize() is invalid, which tells "not given" from a real size.
    QTest::newRow("nothing given keeps the settings") << QStringList{} << true << "127.0.0.1:8211"
                                                      << "saved.db" << QSize();
    QTest::newRow("run options") << QStringList{"--db", "var/kiv.db", "--server", "127.0.0.1:18211"} << true
                                 << "127.0.0.1:18211"
                                 << "var/kiv.db" << QSize();
    QTest::newRow("screen size") << QStringList{"--screen", "640x480"} << true << "127.0.0.1:8211"
                                 << "saved.db" << QSize(640, 480);
    // A refused row leaves the later columns empty, since options() returns before it compares
    // them.
    QTest::newRow("bad screen size") << QStringList{"--screen", "640"} << false << QString() << QString() << QSize();
    QTest::newRow("bad server") << QStringList{"--server", "host:x"} << false << QString() << QString() << QSize();
    QTest::newRow("unknown option") << QStringList{"--nada"} << false << QString() << QString() << QSize();
    QTest::newRow("stray argument") << QStringList{"extra"} << false << QString() << QString() << QSize();
}

void TstShellSettings::options()
{
    QFETCH(QStringList, args);
    QFETCH(bool, ok);
    QFETCH(QString, server);
    QFETCH(QString, database);
    QFETCH(QSize, screen);

    ShellOptions o;
    QString error;
    // The program's name goes first, as in a real argument list; the options start after it.
    QCOMPARE(ShellOptions::parse(QStringList{"kiv-shell"} + args, &o, &error), ok);
    // The message and the result go together: there is a text exactly when parsing failed.
    QCOMPARE(error.isEmpty(), ok);
    if (!ok)
        return;
    ShellSettings s;
    s.database = "saved.db";
    QVERIFY(o.applyTo(s, &error));
    QCOMPARE(QString("%1:%2").arg(s.serverHost).arg(s.serverPort), server);
    QCOMPARE(s.database, database);
    // Read from the options and not from the settings: the screen size counts for one run.
    QCOMPARE(o.screen, screen);
}

// A core application is enough, so no display is needed, but there has to be one: defaults() asks
// it for the program's folder.
QTEST_GUILESS_MAIN(TstShellSettings)
#include "tst_shellsettings.moc"
