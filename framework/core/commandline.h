#pragma once
// The one way the suite's programs read their command lines (Qt's parser underneath):
// --help and --version print to stdout and end the program with status 0; an unknown option,
// a missing value or a stray argument ends it with status 2 and one line on stderr.
#include "framework/core/kivcoreexport.h"
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

namespace kiv {

class KIVCORE_EXPORT CommandLine {
public:
    // program: the name shown in messages ("kiv-seed", "kiv-bench refresh").
    CommandLine(const QString &program, const QString &description);

    // An option taking a value; a non-empty default is used when the option is absent and is
    // named in the help.
    void add(const QString &name, const QString &description, const QString &valueName,
             const QString &defaultValue = QString());
    // A switch.
    void addFlag(const QString &name, const QString &description);

    enum class Outcome { Run, Help, Version, Refused };
    // Parses arguments (the program's name first) without ending anything: message gets the
    // help text, the version line or the refusal line.
    Outcome parse(const QStringList &arguments, QString *message);
    // Parses and ends the program on --help, --version and on any refusal, as described above.
    void process(const QStringList &arguments);

    bool isSet(const QString &name) const { return m_parser.isSet(name); }
    QString value(const QString &name) const { return m_parser.value(name); }
    // The value as a whole number in [min, max]; refuses anything else.
    int intValue(const QString &name, int min, int max) const;
    double doubleValue(const QString &name, double min) const;
    // Refuses a line that names a required option not given.
    void require(const QString &name) const;

    // Ends the program with status 2 and refusalLine(why) on stderr.
    [[noreturn]] void refuse(const QString &why) const;
    // "<program>: <why> (<program> --help lists the options)"
    QString refusalLine(const QString &why) const;

    QString helpText() const { return m_parser.helpText(); }
    // The options added, in order (without --help and --version).
    const QList<QCommandLineOption> &options() const { return m_options; }

private:
    void addOption(const QCommandLineOption &option);

    QString m_program;
    QCommandLineParser m_parser;
    QList<QCommandLineOption> m_options;
};

// "kiv-seed 0.1" for --version.
KIVCORE_EXPORT QString versionLine(const QString &program);

} // namespace kiv
