#include "shell/shellsettings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QSettings>

namespace kiv::shell {

namespace {
const QString kServerHost = QStringLiteral("server/host");
const QString kServerPort = QStringLiteral("server/port");
const QString kDatabase = QStringLiteral("database/target");
const QString kModules = QStringLiteral("modules/folder");
const QString kBranch = QStringLiteral("session/branch");
const QString kAccess = QStringLiteral("access/control");
} // namespace

ShellSettings ShellSettings::load(QSettings &s)
{
    ShellSettings out;
    out.serverHost = s.value(kServerHost, out.serverHost).toString();
    bool ok = false;
    const int port = s.value(kServerPort, out.serverPort).toInt(&ok);
    if (ok && port > 0 && port < 65536)
        out.serverPort = port;
    out.database = s.value(kDatabase).toString();
    out.modulesDir = s.value(kModules).toString();
    out.branch = s.value(kBranch).toString();
    out.controlaAcesso = s.value(kAccess, true).toBool();
    return out;
}

void ShellSettings::save(QSettings &s) const
{
    s.setValue(kServerHost, serverHost);
    s.setValue(kServerPort, serverPort);
    s.setValue(kDatabase, database);
    if (modulesDir.isEmpty() || QDir(modulesDir) == QDir(defaultModulesDir()))
        s.remove(kModules);
    else
        s.setValue(kModules, modulesDir);
    s.setValue(kBranch, branch);
    s.setValue(kAccess, controlaAcesso);
    s.sync();
}

void ShellSettings::saveBranch(QSettings &s, const QString &branch)
{
    s.setValue(kBranch, branch);
    s.sync();
}

QString ShellSettings::defaultModulesDir()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../modules"));
}

QString ShellSettings::effectiveModulesDir() const
{
    return modulesDir.isEmpty() ? defaultModulesDir() : modulesDir;
}

bool parseServer(const QString &text, QString *host, int *port)
{
    const QString t = text.trimmed();
    const int colon = t.lastIndexOf(QLatin1Char(':'));
    const QString h = colon < 0 ? t : t.left(colon);
    if (colon >= 0) {
        bool ok = false;
        const int p = t.mid(colon + 1).toInt(&ok);
        if (!ok || p <= 0 || p > 65535)
            return false;
        *port = p;
    }
    if (!h.isEmpty())
        *host = h;
    return true;
}

QSize parseScreenSize(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d+)\\s*[xX*]\\s*(\\d+)\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return {};
    const QSize size(m.captured(1).toInt(), m.captured(2).toInt());
    return size.width() > 0 && size.height() > 0 ? size : QSize();
}

bool ShellOptions::parse(const QStringList &arguments, ShellOptions *out, QString *error)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("KIV - Operações: the suite's host shell."));
    p.addHelpOption();
    const QCommandLineOption db(QStringLiteral("db"), QStringLiteral("Database target (file, firebird://..., postgresql://...)."), QStringLiteral("target"));
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("Application server, host:port."), QStringLiteral("host:port"));
    const QCommandLineOption modules(QStringLiteral("modules"), QStringLiteral("Folder of the module libraries and their metadata."), QStringLiteral("dir"));
    const QCommandLineOption op(QStringLiteral("operator"), QStringLiteral("Operator code."), QStringLiteral("code"));
    const QCommandLineOption pw(QStringLiteral("password"), QStringLiteral("Operator password (automation only)."), QStringLiteral("password"));
    const QCommandLineOption branch(QStringLiteral("branch"), QStringLiteral("Branch code."), QStringLiteral("code"));
    const QCommandLineOption shot(QStringLiteral("screenshot"), QStringLiteral("Run offscreen without questions, open a module and write the main window as PNG."), QStringLiteral("file"));
    const QCommandLineOption open(QStringLiteral("open"), QStringLiteral("Module the screenshot run opens (default KIV21100)."), QStringLiteral("code"));
    const QCommandLineOption script(QStringLiteral("setup-script"), QStringLiteral("Script of steps run before the screenshot is taken."), QStringLiteral("file"));
    const QCommandLineOption screen(QStringLiteral("screen"), QStringLiteral("Screen size reported to the modules, WxH."), QStringLiteral("WxH"));
    p.addOptions({db, server, modules, op, pw, branch, shot, open, script, screen});

    if (!p.parse(arguments)) {
        *error = p.errorText();
        return false;
    }
    if (p.isSet(QStringLiteral("help"))) {
        *error = p.helpText();
        return false;
    }
    ShellOptions o;
    o.database = p.value(db);
    o.server = p.value(server);
    o.modulesDir = p.value(modules);
    o.operador = p.value(op);
    o.password = p.value(pw);
    o.branch = p.value(branch);
    o.screenshot = p.value(shot);
    o.open = p.value(open);
    o.setupScript = p.value(script);
    if (p.isSet(screen)) {
        o.screen = parseScreenSize(p.value(screen));
        if (!o.screen.isValid()) {
            *error = QStringLiteral("--screen expects WxH, e.g. 640x480; got \"%1\".").arg(p.value(screen));
            return false;
        }
    }
    if (!o.server.isEmpty()) {
        QString h;
        int port = 0;
        if (!parseServer(o.server, &h, &port)) {
            *error = QStringLiteral("--server expects host:port; got \"%1\".").arg(o.server);
            return false;
        }
    }
    if (!p.positionalArguments().isEmpty()) {
        *error = QStringLiteral("Unexpected argument \"%1\".").arg(p.positionalArguments().first());
        return false;
    }
    *out = o;
    return true;
}

bool ShellOptions::applyTo(ShellSettings &s, QString *error) const
{
    if (!server.isEmpty() && !parseServer(server, &s.serverHost, &s.serverPort)) {
        if (error)
            *error = QStringLiteral("--server expects host:port; got \"%1\".").arg(server);
        return false;
    }
    if (!database.isEmpty())
        s.database = database;
    if (!modulesDir.isEmpty())
        s.modulesDir = modulesDir;
    if (!branch.isEmpty())
        s.branch = branch;
    return true;
}

} // namespace kiv::shell
