#pragma once
// What the shell remembers between runs (QSettings, organisation "KIV", application
// "kiv-shell") and what the command line overrides for one run.
#include <QSize>
#include <QString>
#include <QStringList>

class QSettings;

namespace kiv {
class CommandLine;
}

namespace kiv::shell {

struct ShellSettings {
    QString serverHost = QStringLiteral("127.0.0.1");
    int serverPort = 8211;
    QStringList otherServers; // "host:port" of further servers, tried in turn when one is down
    QString database;         // a database target text; empty: none configured
    QString modulesDir;       // empty: the default, <program folder>/../lib/kiv/modules or ../modules
    QString branch;           // the branch used last
    bool controlaAcesso = true;

    static ShellSettings load(QSettings &settings);
    void save(QSettings &settings) const;
    // Remembers only the branch (a branch change must not save the command line's values).
    static void saveBranch(QSettings &settings, const QString &branch);

    // The modules folder in effect: the configured one or the default.
    QString effectiveModulesDir() const;
    static QString defaultModulesDir();
};

// Options of one run. Values given here win over the settings and are not saved.
struct ShellOptions {
    QString database;
    QString server; // "host:port", "host" or ":port", then ",host:port" for more servers
    QString modulesDir;
    QString operador;
    QString password; // automation only; the dialog is the way for people
    QString branch;
    QString screenshot; // PNG to write; non-empty selects the screenshot run
    QString open;       // module the screenshot run opens
    QString setupScript;
    QSize screen; // reported screen size, "WxH"

    // The shell's options, for kiv::CommandLine.
    static void define(CommandLine &cl);
    static QString programDescription();
    // The values of a parsed command line; false with the refusal line on a bad value.
    static bool read(const CommandLine &cl, ShellOptions *out, QString *error);
    // Both of the above (argv[0] first); false with the help text or the refusal line otherwise.
    static bool parse(const QStringList &arguments, ShellOptions *out, QString *error);
    // Writes the given values over the settings.
    bool applyTo(ShellSettings &settings, QString *error) const;
};

// "host:port", "host" or ":port" over the current values; false for a port that is no number
// in 1..65535.
bool parseServer(const QString &text, QString *host, int *port);
// "a:p,b:p,...": the first as parseServer reads it, the others whole "host:port" (none when
// there is only one); false when any is not.
bool parseServerList(const QString &text, QString *host, int *port, QStringList *others);
// "640x480" (also with 'X' or '*'); an invalid size for anything else.
QSize parseScreenSize(const QString &text);

} // namespace kiv::shell
