/*
 * Reads, checks and stores the shell's settings, and lays the command line's values over them for
 * one run. ShellSettings::load() starts from the built-in defaults and replaces what the store
 * holds in usable form; ShellOptions::parse() defines the options, parses the arguments and hands
 * them to read(), which refuses bad values early. applyTo() then writes the given options over the
 * loaded settings, so it has to run after load(). Both sides share the server parsers, which write
 * their outputs only when the text is accepted.
 */
#include "shell/shellsettings.h"
#include "framework/core/commandline.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

namespace kiv::shell {

namespace {
// load() and save() share these keys. Changing one leaves the value stored under the old key
// unread, and the default takes its place.
const QString kServerHost = QStringLiteral("server/host");
const QString kServerPort = QStringLiteral("server/port");
const QString kOtherServers = QStringLiteral("server/others");
const QString kDatabase = QStringLiteral("database/target");
const QString kModules = QStringLiteral("modules/folder");
const QString kBranch = QStringLiteral("session/branch");
const QString kAccess = QStringLiteral("access/control");
} // namespace

namespace {
// "host:port" with both parts, as written back; empty for anything else.
QString fullServer(const QString &text)
{
    QString host;
    int port = 0;
    // parseServer() accepts a lone host or port, so the colon and the host are checked here as
    // well. "srv:9000" comes back as it is, while "srv" and ":9000" both give an empty string.
    if (!text.contains(QLatin1Char(':')) || !parseServer(text, &host, &port) || host.isEmpty())
        return QString();
    return QStringLiteral("%1:%2").arg(host).arg(port);
}
} // namespace

ShellSettings ShellSettings::load(QSettings &s)
{
    ShellSettings out;
    out.serverHost = s.value(kServerHost, out.serverHost).toString();
    bool ok = false;
    const int port = s.value(kServerPort, out.serverPort).toInt(&ok);
    // A stored port that is no number or lies outside 1..65535 is ignored, and the default 8211
    // stays.
    if (ok && port > 0 && port < 65536)
        out.serverPort = port;
    for (const QString &other : s.value(kOtherServers).toStringList()) {
        // An unusable entry is dropped silently, so one bad server doesn't cost the rest of the
        // list.
        const QString server = fullServer(other);
        if (!server.isEmpty())
            out.otherServers << server;
    }
    out.database = s.value(kDatabase).toString();
    out.modulesDir = s.value(kModules).toString();
    out.branch = s.value(kBranch).toString();
    // Without a stored value access control is on.
    out.controlaAcesso = s.value(kAccess, true).toBool();
    return out;
}

void ShellSettings::save(QSettings &s) const
{
    s.setValue(kServerHost, serverHost);
    s.setValue(kServerPort, serverPort);
    if (otherServers.isEmpty())
        s.remove(kOtherServers);
    else
        s.setValue(kOtherServers, otherServers);
    s.setValue(kDatabase, database);
    // The default folder isn't written down. With the key absent it is worked out again on each
    // use, so it follows the program when that is moved.
    if (modulesDir.isEmpty() || QDir(modulesDir) == QDir(defaultModulesDir()))
        s.remove(kModules);
    else
        s.setValue(kModules, modulesDir);
    s.setValue(kBranch, branch);
    s.setValue(kAccess, controlaAcesso);
    // Writes to the store now instead of waiting for Qt to do it later.
    s.sync();
}

void ShellSettings::saveBranch(QSettings &s, const QString &branch)
{
    s.setValue(kBranch, branch);
    s.sync();
}

QString ShellSettings::defaultModulesDir()
{
    // Installed: <prefix>/bin/kiv-shell and <prefix>/lib/kiv/modules; in the build tree:
    // <build>/bin and <build>/modules.
    const QString bin = QCoreApplication::applicationDirPath();
    // With the program in /opt/kiv/bin this gives /opt/kiv/lib/kiv/modules, which wins only if the
    // folder exists. The fallback below is returned without such a check.
    QString installed = QDir::cleanPath(bin + QStringLiteral("/../lib/kiv/modules"));
    if (QFileInfo(installed).isDir())
        return installed;
    return QDir::cleanPath(bin + QStringLiteral("/../modules"));
}

QString ShellSettings::effectiveModulesDir() const { return modulesDir.isEmpty() ? defaultModulesDir() : modulesDir; }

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

bool parseServerList(const QString &text, QString *host, int *port, QStringList *others)
{
    // Empty pieces vanish, so a trailing comma does no harm; text made of commas alone leaves no
    // parts and is refused.
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    // Work goes on in copies that start from the current values, so the first entry may omit its
    // host or port. With port 8211 set, "a,b:9000" gives a, 8211 and the list "b:9000"; "a,b" is
    // refused and changes nothing.
    QString firstHost = *host;
    int firstPort = *port;
    if (!parseServer(parts.first(), &firstHost, &firstPort))
        return false;
    QStringList rest;
    for (int i = 1; i < parts.size(); ++i) {
        const QString server = fullServer(parts.at(i));
        if (server.isEmpty())
            return false;
        rest << server;
    }
    *host = firstHost;
    *port = firstPort;
    *others = rest;
    // Success replaces the whole list of others, so a single server empties it.
    return true;
}

QSize parseScreenSize(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d+)\\s*[xX*]\\s*(\\d+)\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return {};
    const QSize size(m.captured(1).toInt(), m.captured(2).toInt());
    // Zero is refused, and so is a number too large for int, because toInt() then returns 0. "640
    // x 480" gives 640 by 480, "0x480" an invalid size.
    return size.width() > 0 && size.height() > 0 ? size : QSize();
}

QString ShellOptions::programDescription() { return QStringLiteral("KIV - Operações: the suite's host shell."); }

// read() fetches the values by these same names, so a renamed option has to change in both places.
void ShellOptions::define(CommandLine &cl)
{
    cl.add(QStringLiteral("db"),
           QStringLiteral("Database target (file, firebird://..., postgresql://...). Default: the saved setting."),
           QStringLiteral("target"));
    cl.add(QStringLiteral("server"),
           QStringLiteral("Application server, host:port; more servers after commas, tried in turn "
                          "when one cannot be reached. Default: the saved setting, else "
                          "127.0.0.1:8211."),
           QStringLiteral("host:port[,host:port...]"));
    cl.add(QStringLiteral("modules"),
           QStringLiteral("Folder of the module libraries and their metadata. Default: "
                          "<program folder>/../modules."),
           QStringLiteral("dir"));
    cl.add(QStringLiteral("operator"), QStringLiteral("Operator code."), QStringLiteral("code"));
    cl.add(QStringLiteral("password"), QStringLiteral("Operator password (automation only)."),
           QStringLiteral("password"));
    cl.add(QStringLiteral("branch"), QStringLiteral("Branch code."), QStringLiteral("code"));
    cl.add(QStringLiteral("screenshot"),
           QStringLiteral("Run offscreen without questions, open a module and write the "
                          "main window as PNG."),
           QStringLiteral("file"));
    cl.add(QStringLiteral("open"), QStringLiteral("Module the screenshot run opens."), QStringLiteral("code"),
           QStringLiteral("KIV21100"));
    cl.add(QStringLiteral("setup-script"), QStringLiteral("Script of steps run before the screenshot is taken."),
           QStringLiteral("file"));
    cl.add(QStringLiteral("screen"),
           QStringLiteral("Screen size reported to the modules, WxH. Default: the real screen's."),
           QStringLiteral("WxH"));
}

bool ShellOptions::read(const CommandLine &cl, ShellOptions *out, QString *error)
{
    ShellOptions o;
    o.database = cl.value(QStringLiteral("db"));
    o.server = cl.value(QStringLiteral("server"));
    o.modulesDir = cl.value(QStringLiteral("modules"));
    o.operador = cl.value(QStringLiteral("operator"));
    o.password = cl.value(QStringLiteral("password"));
    o.branch = cl.value(QStringLiteral("branch"));
    o.screenshot = cl.value(QStringLiteral("screenshot"));
    o.open = cl.value(QStringLiteral("open"));
    o.setupScript = cl.value(QStringLiteral("setup-script"));
    // Tested by presence and not by content, so an empty --screen value is refused instead of
    // being ignored.
    if (cl.isSet(QStringLiteral("screen"))) {
        o.screen = parseScreenSize(cl.value(QStringLiteral("screen")));
        if (!o.screen.isValid()) {
            *error = cl.refusalLine(QStringLiteral("--screen expects WxH, e.g. 640x480; got \"%1\".")
                                        .arg(cl.value(QStringLiteral("screen"))));
            return false;
        }
    }
    // This is only a check into throwaway variables. The text is kept, because a part left out can
    // be filled in only when applyTo() has the loaded settings.
    if (!o.server.isEmpty()) {
        QString h;
        int port = 0;
        QStringList others;
        if (!parseServerList(o.server, &h, &port, &others)) {
            *error =
                cl.refusalLine(QStringLiteral("--server expects host:port[,host:port...]; got \"%1\".").arg(o.server));
            return false;
        }
    }
    *out = o;
    return true;
}

bool ShellOptions::parse(const QStringList &arguments, ShellOptions *out, QString *error)
{
    CommandLine cl(QStringLiteral("kiv-shell"), programDescription());
    define(cl);
    // Any outcome but Run ends here, a request for help included, so false doesn't always mean a
    // mistake by the user.
    if (cl.parse(arguments, error) != CommandLine::Outcome::Run)
        return false;
    return read(cl, out, error);
}

bool ShellOptions::applyTo(ShellSettings &s, QString *error) const
{
    // The settings themselves serve as the current values: "--server :9000" keeps the stored host
    // but clears the stored list of other servers. This step comes first, so a refusal leaves all
    // the settings unchanged.
    if (!server.isEmpty() && !parseServerList(server, &s.serverHost, &s.serverPort, &s.otherServers)) {
        if (error)
            *error = QStringLiteral("--server expects host:port[,host:port...]; got \"%1\".").arg(server);
        return false;
    }
    // An empty option counts as not given, so the command line can replace a stored value but not
    // blank it.
    if (!database.isEmpty())
        s.database = database;
    if (!modulesDir.isEmpty())
        s.modulesDir = modulesDir;
    if (!branch.isEmpty())
        s.branch = branch;
    return true;
}

} // namespace kiv::shell
