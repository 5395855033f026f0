// kiv-bench startup [--rounds N]: the shell started for a screenshot (offscreen, the screen
// KIV21100 opened on a small demo database, the PNG written, the shell gone) against a bare Qt
// application that shows one window and writes it as PNG. Both are started as processes, so
// the figures include loading the program and Qt.
#include "bench/benchregistry.h"
#include "bench/stats.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

bool runProcess(const QString &program, const QStringList &args, QString *error)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAll());
        return false;
    }
    return true;
}

} // namespace

// The bare application: started by the benchmark itself as "kiv-bench startup --bare <png>".
static int bareApplication(const QString &png)
{
    QLabel window(QStringLiteral("KIV"));
    window.resize(1024, 768);
    window.show();
    return window.grab().toImage().save(png, "PNG") ? 0 : 1;
}

KIV_BENCH_OPTIONS(startup, "The shell's screenshot run as a process against a bare Qt application.")
{
    cl.add(QStringLiteral("rounds"), QStringLiteral("Starts of each program; the median is shown."),
           QStringLiteral("N"), QStringLiteral("15"));
    cl.add(QStringLiteral("bare"), QStringLiteral("Be the bare application: show one window, write it to FILE, end."),
           QStringLiteral("FILE"));
}

KIV_BENCH(startup)
{
    QTextStream out(stdout);
    if (args.isSet(QStringLiteral("bare")))
        return bareApplication(args.value(QStringLiteral("bare")));
    const int rounds = args.intValue(QStringLiteral("rounds"), 1, 100000);
    const QString bin = QCoreApplication::applicationDirPath();
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("kiv.db"));
    const QString png = dir.filePath(QStringLiteral("shot.png"));
    QString error;
    if (!runProcess(bin + QStringLiteral("/kiv-seed"),
                    {QStringLiteral("--db"), db, QStringLiteral("--flights"), QStringLiteral("40")}, &error)) {
        out << "startup: " << error << '\n';
        return 1;
    }
    const QStringList shellArgs{QStringLiteral("--db"),         db,
                                QStringLiteral("--modules"),    bin + QStringLiteral("/../modules"),
                                QStringLiteral("--screenshot"), png};
    const QStringList bareArgs{QStringLiteral("startup"), QStringLiteral("--bare"), png};
    bool ok = true;
    auto shell = [&] {
        QFile::remove(png);
        ok = ok && runProcess(bin + QStringLiteral("/kiv-shell"), shellArgs, &error) && QFile::exists(png);
    };
    auto bare = [&] {
        QFile::remove(png);
        ok = ok && runProcess(QCoreApplication::applicationFilePath(), bareArgs, &error) && QFile::exists(png);
    };
    shell();
    bare(); // both programs and Qt in the page cache
    const kivbench::Sample shellMs = kivbench::timeRounds(rounds, shell);
    const kivbench::Sample bareMs = kivbench::timeRounds(rounds, bare);
    if (!ok) {
        out << "startup: " << (error.isEmpty() ? QStringLiteral("no screenshot written") : error) << '\n';
        return 1;
    }
    out << "startup, " << rounds << " runs; median (10th-90th percentile):\n";
    out << QStringLiteral("  shell to screenshot  %1 %2 the bare application\n")
               .arg(shellMs.text() + " ms", -26)
               .arg(kivbench::ratioText(shellMs.median(), bareMs.median()));
    out << QStringLiteral("  bare Qt application  %1\n").arg(bareMs.text() + " ms");
    return 0;
}
