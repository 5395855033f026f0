/*
 * Turns a program's arguments into a decision to run, to show help or the version, or to refuse,
 * on top of QCommandLineParser. Options are registered first, then the arguments are parsed, and
 * only then can values be read. Parsing itself just reports an outcome and a message, while the
 * process step prints and exits. The value readers check late, so a bad number ends the program
 * when it is read, with status 2.
 */
#include "framework/core/commandline.h"
#include "framework/core/version.h"

#include <cstdio>
#include <cstdlib>

namespace kiv {

namespace {
void print(FILE *to, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fflush(to);
}
} // namespace

QString versionLine(const QString &program)
{
    return QStringLiteral("%1 %2").arg(program, QStringLiteral(KIV_VERSION));
}

CommandLine::CommandLine(const QString &program, const QString &description) : m_program(program)
{
    m_parser.setApplicationDescription(description);
    // Registered on the parser directly, so help and version do not appear in m_options.
    m_parser.addOption(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                                          QStringLiteral("Shows this help and exits.")));
    m_parser.addOption(QCommandLineOption({QStringLiteral("v"), QStringLiteral("version")},
                                          QStringLiteral("Shows the version and exits.")));
}

void CommandLine::add(const QString &name, const QString &description, const QString &valueName,
                      const QString &defaultValue)
{
    // The default is written into the help text too: "Rounds." with default 15 becomes "Rounds.
    // Default: 15."
    const QString text =
        defaultValue.isEmpty() ? description : QStringLiteral("%1 Default: %2.").arg(description, defaultValue);
    addOption(QCommandLineOption(name, text, valueName, defaultValue));
}

void CommandLine::addFlag(const QString &name, const QString &description)
{
    addOption(QCommandLineOption(name, description));
}

void CommandLine::addOption(const QCommandLineOption &option)
{
    m_parser.addOption(option);
    m_options << option;
}

CommandLine::Outcome CommandLine::parse(const QStringList &arguments, QString *message)
{
    // Runs before the help check, so an unknown option is refused even next to --help.
    if (!m_parser.parse(arguments)) {
        *message = refusalLine(m_parser.errorText());
        return Outcome::Refused;
    }
    if (m_parser.isSet(QStringLiteral("help"))) {
        // Qt's help names the executable; the usage line names the program as it is called.
        *message = m_parser.helpText();
        // Only the first line is replaced; the option list below it stays as Qt wrote it.
        const int end = message->indexOf(QLatin1Char('\n'));
        message->replace(0, end, QStringLiteral("Usage: %1 [options]").arg(m_program));
        return Outcome::Help;
    }
    if (m_parser.isSet(QStringLiteral("version"))) {
        *message = versionLine(m_program) + QLatin1Char('\n');
        return Outcome::Version;
    }
    // Checked after help and version, which therefore win over a stray argument.
    if (!m_parser.positionalArguments().isEmpty()) {
        *message = refusalLine(QStringLiteral("Unexpected argument '%1'.").arg(m_parser.positionalArguments().first()));
        return Outcome::Refused;
    }
    return Outcome::Run;
}

void CommandLine::process(const QStringList &arguments)
{
    QString message;
    switch (parse(arguments, &message)) {
    case Outcome::Run: return;
    case Outcome::Help:
    case Outcome::Version: print(stdout, message); std::exit(0);
    // Refusals carry no newline of their own, unlike the help and version texts, so it is added
    // here.
    case Outcome::Refused: print(stderr, message + QLatin1Char('\n')); std::exit(2);
    }
}

int CommandLine::intValue(const QString &name, int min, int max) const
{
    bool ok = false;
    const int v = m_parser.value(name).toInt(&ok);
    // Both bounds are allowed. An option without value or default reads as empty, fails the
    // conversion and is refused as well.
    if (!ok || v < min || v > max)
        refuse(QStringLiteral("--%1 takes a whole number from %2 to %3, not '%4'.")
                   .arg(name)
                   .arg(min)
                   .arg(max)
                   .arg(m_parser.value(name)));
    return v;
}

double CommandLine::doubleValue(const QString &name, double min) const
{
    bool ok = false;
    const double v = m_parser.value(name).toDouble(&ok);
    if (!ok || v < min)
        refuse(QStringLiteral("--%1 takes a number of at least %2, not '%3'.")
                   .arg(name)
                   .arg(min)
                   .arg(m_parser.value(name)));
    return v;
}

void CommandLine::require(const QString &name) const
{
    // An option given with an empty value counts as missing; a non-empty default satisfies the
    // check.
    if (m_parser.value(name).isEmpty())
        refuse(QStringLiteral("--%1 is required.").arg(name));
}

QString CommandLine::refusalLine(const QString &why) const
{
    // Both texts go in with one arg call, so a "%1" inside the reason is not replaced.
    return QStringLiteral("%1: %2 (%1 --help lists the options)").arg(m_program, why);
}

void CommandLine::refuse(const QString &why) const
{
    print(stderr, refusalLine(why) + QLatin1Char('\n'));
    // Does not return, which is why callers need no error path; destructors of local objects on
    // the stack do not run.
    std::exit(2);
}

} // namespace kiv
