// Every program of the suite refuses a bad command line with status 2 and one line that says
// what is wrong, answers --help (defaults named) and --version, and refuses a database that is
// not there without creating anything.
#include "framework/core/version.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// What one finished program left behind. A status of -1 marks a run that crashed, was killed after
// the timeout or never started, so it can't be mistaken for the 0, 1 or 2 the tests compare with.
struct Run {
    int status = -1;
    QString out;
    QString err;
};

// Starts a program of the build tree with exactly these arguments, no shell in between, and blocks
// until it ends or timeoutMs has passed. KIV_BUILD_DIR has to be set: with it empty, the path
// becomes /bin/ plus the program's name.
Run runProgram(const QString &program, const QStringList &args, const QProcessEnvironment &env, int timeoutMs = 60000)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("KIV_BUILD_DIR") + QStringLiteral("/bin/") + program, args);
    Run r;
    // Also false when the program could not be started, so "did not end" in a failure may mean a
    // missing binary as well as a hang.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        // Waits for the killed process to be gone, so that p is not destroyed while its child
        // still runs.
        p.waitForFinished();
        r.err = QStringLiteral("did not end");
        return r;
    }
    // exitCode() means something only after a normal exit; a crash is turned into -1.
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// Dropping the empty parts keeps the final line break from counting as a line: a message with its
// newline gives 1 entry, not 2.
QStringList lines(const QString &text) { return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

} // namespace

// Runs the real programs as child processes. All tests share one temporary folder, so each uses
// file names of its own there; a test that created nothere.db, for example, would break the check
// that a missing database stays missing.
class TstEntryPoints : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void refusals_data();
    void refusals();
    void helpAndVersion_data();
    void helpAndVersion();
    void missingDatabase_data();
    void missingDatabase();
    void seedRefusesDataWithoutReset();
    void seedMakesTheFolderOfAnEmbeddedTarget_data();
    void seedMakesTheFolderOfAnEmbeddedTarget();
    void shellRefusesAnEmbeddedFirebirdFile();

private:
    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
};

void TstEntryPoints::initTestCase()
{
    // Every later path is built on this folder, and a failure here makes Qt Test skip all the
    // tests.
    QVERIFY(m_dir.isValid());
    m_env = QProcessEnvironment::systemEnvironment();
    // Keeps the programs away from the settings of whoever runs the suite, both for reading and
    // for writing.
    m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
}

// Each row is one bad command line and a piece of text its single error line must hold. Where a
// value is wrong, only the option's name is looked for, so the wording after it may change freely.
// The rest of each command line is kept valid, so that the complaint can only be about the one
// fault.
void TstEntryPoints::refusals_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("says");

    const QString db = QStringLiteral("x.db");
    QTest::newRow("appserver unknown option")
        << "kiv-appserver" << QStringList{"--db", db, "--bogus"} << "Unknown option 'bogus'";
    // The flag exists, but giving it a value is an error: this must end with 2, not show the help
    // and end with 0.
    QTest::newRow("appserver help takes no value") << "kiv-appserver" << QStringList{"--help=x"} << "help";
    QTest::newRow("appserver missing value") << "kiv-appserver" << QStringList{"--db"} << "Missing value after '--db'";
    QTest::newRow("appserver without --db") << "kiv-appserver" << QStringList{} << "--db is required";
    QTest::newRow("appserver listen without port")
        << "kiv-appserver" << QStringList{"--db", db, "--listen", "host"} << "--listen";
    // A port has 16 bits, so 65535 is the highest; 70000 is a number and still has to be refused.
    QTest::newRow("appserver port out of range")
        << "kiv-appserver" << QStringList{"--db", db, "--listen", "h:70000"} << "--listen";
    QTest::newRow("appserver no workers")
        << "kiv-appserver" << QStringList{"--db", db, "--workers", "0"} << "--workers";
    QTest::newRow("appserver small body limit")
        << "kiv-appserver" << QStringList{"--db", db, "--max-body", "10"} << "--max-body";
    QTest::newRow("appserver stray argument")
        << "kiv-appserver" << QStringList{"--db", db, "extra"} << "Unexpected argument 'extra'";

    QTest::newRow("seed unknown option") << "kiv-seed" << QStringList{"--db", db, "--bogus"}
                                         << "Unknown option 'bogus'";
    QTest::newRow("seed without --db") << "kiv-seed" << QStringList{"--flights", "3"} << "--db is required";
    QTest::newRow("seed missing value") << "kiv-seed" << QStringList{"--db", db, "--days"}
                                        << "Missing value after '--days'";
    QTest::newRow("seed flights not a number")
        << "kiv-seed" << QStringList{"--db", db, "--flights", "x"} << "--flights";
    QTest::newRow("seed no days") << "kiv-seed" << QStringList{"--db", db, "--days", "0"} << "--days";
    // Has the shape of a date, but there is no month 13, so checking the pattern alone would not
    // catch it.
    QTest::newRow("seed impossible date")
        << "kiv-seed" << QStringList{"--db", db, "--today", "2026-13-01"} << "--today";

    // The shell's rows leave --db out where the server's and seed's give it: here the complaint
    // must be about the bad argument, not about a missing database option.
    QTest::newRow("shell unknown option") << "kiv-shell" << QStringList{"--nada"} << "Unknown option 'nada'";
    QTest::newRow("shell missing value") << "kiv-shell" << QStringList{"--db"} << "Missing value after '--db'";
    QTest::newRow("shell stray argument") << "kiv-shell" << QStringList{"extra"} << "Unexpected argument 'extra'";
    QTest::newRow("shell bad screen size") << "kiv-shell" << QStringList{"--screen", "640"} << "--screen";
    QTest::newRow("shell bad server") << "kiv-shell" << QStringList{"--server", "host:x"} << "--server";

    // The comparison is case-sensitive, and this message is expected in lower case, unlike
    // "Unknown option".
    QTest::newRow("bench unknown subcommand") << "kiv-bench" << QStringList{"nope"} << "unknown subcommand 'nope'";
    QTest::newRow("bench query unknown option")
        << "kiv-bench" << QStringList{"query", "--bogus"} << "Unknown option 'bogus'";
    QTest::newRow("bench refresh missing rounds")
        << "kiv-bench" << QStringList{"refresh", "--rounds"} << "Missing value after '--rounds'";
    QTest::newRow("bench refresh no rounds") << "kiv-bench" << QStringList{"refresh", "--rounds", "0"} << "--rounds";
    // The number of rounds is accepted only through --rounds; a bare 5 is a stray argument.
    QTest::newRow("bench refresh positional rounds")
        << "kiv-bench" << QStringList{"refresh", "5"} << "Unexpected argument '5'";
    // One bad entry refuses the whole list, although the 10 before it is a number.
    QTest::newRow("bench recordset bad sizes") << "kiv-bench" << QStringList{"recordset", "--rows", "10,x"} << "--rows";
    QTest::newRow("bench server too few legs") << "kiv-bench" << QStringList{"server", "--legs", "10"} << "--legs";
}

void TstEntryPoints::refusals()
{
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QFETCH(QString, says);

    const Run r = runProgram(program, args, m_env);
    QCOMPARE(r.status, 2);
    // Whatever is said about a bad command line goes to standard error; a caller reading standard
    // output gets nothing.
    QVERIFY2(r.out.isEmpty(), qPrintable(r.out));
    const QStringList said = lines(r.err);
    // Has to stand before the calls of first(), which must not be made on an empty list.
    QVERIFY2(said.size() == 1, qPrintable(r.err));
    // The line opens with the program's name. For the bench this is kiv-bench even when a
    // subcommand refuses.
    QVERIFY2(said.first().startsWith(program.section(QLatin1Char(' '), 0, 0)), qPrintable(r.err));
    QVERIFY2(said.first().contains(says), qPrintable(r.err));
}

void TstEntryPoints::helpAndVersion_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("says");

    // Compiled into this test from the version header, so programs built with another value fail
    // here until both are rebuilt.
    const QString version = QStringLiteral(KIV_VERSION);
    // The full stop in "Default: 8." belongs to the check: without it, a default of 80 would match
    // too.
    QTest::newRow("appserver help") << "kiv-appserver" << QStringList{"--help"}
                                    << QStringList{"Usage: kiv-appserver", "--listen <address:port>",
                                                   "Default: 127.0.0.1:8211", "Default: 8."};
    QTest::newRow("appserver -h") << "kiv-appserver" << QStringList{"-h"} << QStringList{"Usage: kiv-appserver"};
    QTest::newRow("appserver version") << "kiv-appserver" << QStringList{"--version"}
                                       << QStringList{"kiv-appserver " + version};
    QTest::newRow("seed help") << "kiv-seed" << QStringList{"--help"}
                               << QStringList{"Usage: kiv-seed", "--reset", "Default: 40.", "Default: 7."};
    QTest::newRow("seed version") << "kiv-seed" << QStringList{"--version"} << QStringList{"kiv-seed " + version};
    QTest::newRow("shell help") << "kiv-shell" << QStringList{"--help"}
                                << QStringList{"Usage: kiv-shell", "--screenshot <file>", "Default: KIV21100."};
    QTest::newRow("shell version") << "kiv-shell" << QStringList{"-v"} << QStringList{"kiv-shell " + version};
    // Without a subcommand the help lists the subcommands with their options; after one, as in the
    // next row, it is that subcommand's own usage with its defaults.
    QTest::newRow("bench list") << "kiv-bench" << QStringList{"--help"}
                                << QStringList{"refresh [--rounds N] [--legs N,...]",
                                               "query [--db target] [--count N]"};
    QTest::newRow("bench refresh help") << "kiv-bench" << QStringList{"refresh", "--help"}
                                        << QStringList{"Usage: kiv-bench refresh", "Default: 15.",
                                                       "Default: 1000,5000,20000."};
    QTest::newRow("bench version") << "kiv-bench" << QStringList{"--version"} << QStringList{"kiv-bench " + version};
}

void TstEntryPoints::helpAndVersion()
{
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QFETCH(QStringList, says);

    // No display: help and version are answered without one.
    QProcessEnvironment env = m_env;
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // A platform such as offscreen set here would let a program start its GUI without a display
    // and hide that it does so before answering.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    const Run r = runProgram(program, args, env);
    QCOMPARE(r.status, 0);
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    // Runs of blanks and line breaks become one space, so the texts in the table must be written
    // with single spaces.
    const QString shown = r.out.simplified(); // the help wraps its lines
    for (const QString &s : says)
        QVERIFY2(shown.contains(s), qPrintable(QStringLiteral("'%1' not in:\n%2").arg(s, r.out)));
}

void TstEntryPoints::missingDatabase_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("target");

    const QString file = m_dir.filePath(QStringLiteral("nothere.db"));
    const QString inFolder = m_dir.filePath(QStringLiteral("nofolder/kiv.db"));
    // The folder's path is absolute, so the target has three slashes in a row: the scheme's two
    // and the path's first.
    const QString fdb = QStringLiteral("firebird://") + m_dir.filePath(QStringLiteral("nothere.fdb"));
    QTest::newRow("server, SQLite file") << "kiv-appserver" << file;
    QTest::newRow("server, SQLite file in a missing folder") << "kiv-appserver" << inFolder;
    QTest::newRow("server, embedded Firebird file") << "kiv-appserver" << fdb;
    QTest::newRow("shell, SQLite file") << "kiv-shell" << file;
}

void TstEntryPoints::missingDatabase()
{
    QFETCH(QString, program);
    QFETCH(QString, target);

    QStringList args{QStringLiteral("--db"), target};
    // Port 0 lets the system pick a free one, so a server that did get as far as listening would
    // not clash with another.
    if (program == QLatin1String("kiv-appserver"))
        args << QStringLiteral("--listen") << QStringLiteral("127.0.0.1:0");
    else // the shell's run that asks nothing; it logs what it cannot do
        args << QStringLiteral("--screenshot") << m_dir.filePath(QStringLiteral("missing.png"))
             << QStringLiteral("--modules") << m_dir.filePath(QStringLiteral("nomodules"));
    const Run r = runProgram(program, args, m_env);
    const QString path = target.startsWith(QLatin1String("firebird://")) ? target.mid(11) : target;
    QVERIFY2(!QFileInfo::exists(path), "opening created the database");
    // The message repeats the target as it was given, scheme included, so its kiv-seed command can
    // be copied as it stands.
    QVERIFY2(r.err.contains(QStringLiteral("não existe; crie-o com kiv-seed --db %1.").arg(target)), qPrintable(r.err));
    // Only the server's status is fixed; for the shell, the message alone counts.
    if (program == QLatin1String("kiv-appserver"))
        QCOMPARE(r.status, 1);
    // This is SQLite's complaint when a query meets an empty database, a sign that the program
    // went on past the missing file.
    QVERIFY2(!r.err.contains(QStringLiteral("no such table")), qPrintable(r.err));
}

void TstEntryPoints::seedRefusesDataWithoutReset()
{
    const QString db = m_dir.filePath(QStringLiteral("seeded.db"));
    // With --today fixed, the date in the summary does not depend on the day the test runs.
    const QStringList small{QStringLiteral("--db"),      db,
                            QStringLiteral("--flights"), QStringLiteral("5"),
                            QStringLiteral("--days"),    QStringLiteral("3"),
                            QStringLiteral("--today"),   QStringLiteral("2026-03-04")};
    const Run first = runProgram(QStringLiteral("kiv-seed"), small, m_env);
    QCOMPARE(first.status, 0);
    // The summary says what each figure counts: the schedule's rows are not legs per day.
    QVERIFY2(first.out.contains(QStringLiteral("scheduled legs (TRECHOVOO rows)")), qPrintable(first.out));
    QVERIFY2(first.out.contains(QStringLiteral("legs operating per day over 3 days")), qPrintable(first.out));
    QVERIFY2(first.out.contains(QStringLiteral("on 2026-03-04")), qPrintable(first.out));

    // Read between the two runs, while no program has the file open. A failed read gives an empty
    // array, which the comparison below then reports.
    const QByteArray before = [&] {
        QFile f(db);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const Run again = runProgram(QStringLiteral("kiv-seed"), small, m_env);
    // Status 1, not 2: the command line is right, it is the state of the database that stops the
    // run.
    QCOMPARE(again.status, 1);
    QVERIFY2(again.err.contains(QStringLiteral("already holds data; give --reset")), qPrintable(again.err));
    QFile f(db);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Byte for byte, so that even a change that leaves the row counts alone is noticed.
    QCOMPARE(f.readAll(), before);

    const Run reset = runProgram(QStringLiteral("kiv-seed"), small + QStringList{QStringLiteral("--reset")}, m_env);
    QCOMPARE(reset.status, 0);
    QCOMPARE(lines(reset.out).size(), 1);
}

void TstEntryPoints::seedMakesTheFolderOfAnEmbeddedTarget_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("file");
    // Two levels are missing, new and folder, so creating just the last one would not do.
    const QString sqlite = m_dir.filePath(QStringLiteral("new/folder/kiv.db"));
    const QString fdb = m_dir.filePath(QStringLiteral("fbnew/folder/kiv.fdb"));
    QTest::newRow("SQLite") << sqlite << sqlite;
    QTest::newRow("embedded Firebird") << QStringLiteral("firebird://") + fdb << fdb;
}

void TstEntryPoints::seedMakesTheFolderOfAnEmbeddedTarget()
{
    QFETCH(QString, target);
    QFETCH(QString, file);
    // Both rows get five minutes instead of the usual one.
    const Run r = runProgram(QStringLiteral("kiv-seed"),
                             {QStringLiteral("--db"), target, QStringLiteral("--flights"), QStringLiteral("3"),
                              QStringLiteral("--days"), QStringLiteral("1")},
                             m_env, 300000);
    // Not a QCOMPARE, so that a failure prints what kiv-seed said.
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY(QFileInfo(file).isFile());
}

void TstEntryPoints::shellRefusesAnEmbeddedFirebirdFile()
{
    // A real database: the refusal is about sharing the file, not about a missing one.
    const QString file = m_dir.filePath(QStringLiteral("shared.fdb"));
    const QString target = QStringLiteral("firebird://") + file;
    const Run seeded = runProgram(QStringLiteral("kiv-seed"),
                                  {QStringLiteral("--db"), target, QStringLiteral("--flights"), QStringLiteral("3"),
                                   QStringLiteral("--days"), QStringLiteral("1")},
                                  m_env, 300000);
    // Without a seeded file the shell could stop for another reason and the test would say nothing
    // about sharing.
    QVERIFY2(seeded.status == 0, qPrintable(seeded.err));
    // Operator, password and server are all given, so nothing is left to ask for. No server is
    // started here: the refusal must come without one.
    const Run r = runProgram(QStringLiteral("kiv-shell"),
                             {QStringLiteral("--db"), target, QStringLiteral("--operator"), QStringLiteral("DEMO"),
                              QStringLiteral("--password"), QStringLiteral("demo"), QStringLiteral("--server"),
                              QStringLiteral("127.0.0.1:1"), QStringLiteral("--screenshot"),
                              m_dir.filePath(QStringLiteral("shared.png"))},
                             m_env);
    QVERIFY2(
        r.err.contains(QString::fromUtf8("O arquivo Firebird embutido %1 não pode ser compartilhado pelo shell e pelo "
                                         "servidor de aplicação")
                           .arg(target)),
        qPrintable(r.err));
    // refused before the login: the password was never checked against the file
    QVERIFY2(!r.err.contains(QString::fromUtf8("Operador ou senha")), qPrintable(r.err));
}

// The test itself opens no window; a core application is enough to run processes.
QTEST_GUILESS_MAIN(TstEntryPoints)
#include "tst_entrypoints.moc"
