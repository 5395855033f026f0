#pragma once
// Steps run by a screenshot run to bring a screen into a state worth a picture. One step per
// line; '#' starts a comment; names are objectNames found under any top-level window (inside
// an answer block, under the window being answered first):
//   open CODE [MODE]          LoadBPL(CODE) with null, or with [MODE, 0]
//   set NAME TEXT...          text of an edit, combo box, spin box or date edit (dd/mm/yyyy)
//   click NAME                clicks a button
//   focus NAME                gives the control the focus
//   key NAME KEY              presses a key on the control ("F6", "Ctrl+G", "Return")
//   select NAME ROW [ROW...]  selects rows of a list or grid (0-based); the first becomes current
//   cell GRID ROW COL TEXT... types TEXT into a grid cell (COL: number or field name), then Return
//   invoke FORM HANDLER       runs a handler of a form by name
//   wait MS                   lets events run for MS milliseconds
//   answer WINDOW             the steps up to "end" answer the next opening of the modal window
//     ...                     WINDOW; they must close it
//   end
// No modal window waits for an answer while the script is alive: one opened without an answer
// block is cancelled (reject, as Escape would) and the cancellation is logged. The first step that
// cannot be carried out, inside an answer or not, ends the script: runFile() answers false.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

namespace kiv::shell {

class ShellHost;

class SetupScript : public QObject {
public:
    // From here on every modal window that opens is answered or cancelled.
    explicit SetupScript(ShellHost &host);
    ~SetupScript() override;

    // Runs the steps until one fails. False when one failed (errors() says which and why).
    bool runFile(const QString &path);
    bool runLines(const QStringList &lines);
    const QStringList &errors() const { return m_errors; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Line {
        int number = 0;
        QString text;
    };
    struct Answer {
        QString window;
        QList<Line> steps;
    };

    bool runSteps(const QList<Line> &steps);
    bool step(const QString &line);
    void answer(QDialog *dialog);
    bool fail(const QString &why);
    QObject *findObject(const QString &name) const;
    QWidget *findWidget(const QString &name) const;

    ShellHost &m_host;
    QStringList m_errors;
    QList<Answer> m_answers;          // waiting for their window, in the order given
    QList<QPointer<QWidget>> m_roots; // the windows being answered, innermost last
    bool m_failed = false;
};

} // namespace kiv::shell
