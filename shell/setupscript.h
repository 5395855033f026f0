#pragma once
// Steps run by a screenshot run after the module opened, to bring a screen into a state
// worth a picture. One step per line; '#' starts a comment; names are objectNames found under
// any top-level window:
//   open CODE [MODE]          LoadBPL(CODE) with null, or with [MODE, 0]
//   set NAME TEXT...          text of an edit, combo box, spin box or date edit (dd/mm/yyyy)
//   click NAME                clicks a button
//   focus NAME                gives the control the focus
//   key NAME KEY              presses a key on the control ("F6", "Ctrl+G", "Return")
//   select NAME ROW [ROW...]  selects rows of a list or grid (0-based); the first becomes current
//   invoke FORM HANDLER       runs a handler of a form by name
//   wait MS                   lets events run for MS milliseconds
#include <QString>
#include <QStringList>

class QObject;
class QWidget;

namespace kiv::shell {

class ShellHost;

class SetupScript {
public:
    explicit SetupScript(ShellHost &host) : m_host(host) {}

    // Runs every line; a failing line is reported and the rest still run. False when any failed.
    bool runFile(const QString &path);
    bool runLines(const QStringList &lines);
    const QStringList &errors() const { return m_errors; }

private:
    bool step(const QString &line);
    QObject *findObject(const QString &name) const;
    QWidget *findWidget(const QString &name) const;

    ShellHost &m_host;
    QStringList m_errors;
};

} // namespace kiv::shell
