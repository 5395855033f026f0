/*
 * Parses a script of screen steps and carries them out on live widgets, answering modal windows as
 * they open. runLines() first splits the text into steps and answer blocks, then runs the steps
 * one by one through runSteps() and step(), queueing each block in m_answers when its place is
 * reached. An application-wide event filter notices a modal dialog being shown and lets answer()
 * run the matching block from inside that dialog's event loop, so runSteps() can be nested.
 * m_failed is shared by all levels: once set, they unwind and later dialogs are cancelled.
 */
#include "shell/setupscript.h"
#include "shell/shellhost.h"

#include "framework/host/dispatcher.h"
#include "framework/widgets/dbgrid.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTextStream>
#include <QTimer>

namespace kiv::shell {

namespace {
QString firstWord(const QString &line)
{
    return line.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty).toLower();
}
} // namespace

SetupScript::SetupScript(ShellHost &host) : m_host(host) { qApp->installEventFilter(this); }

SetupScript::~SetupScript() { qApp->removeEventFilter(this); }

bool SetupScript::runFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(QStringLiteral("setup script %1: %2").arg(path, f.errorString()));
    return runLines(QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')));
}

// Records and logs the reason and latches m_failed, which nothing here clears. The constant false
// lets callers write return fail(...).
bool SetupScript::fail(const QString &why)
{
    m_errors << why;
    m_host.log(why);
    m_failed = true;
    return false;
}

bool SetupScript::runLines(const QStringList &lines)
{
    // Answer blocks are gathered where they stand: an answer is waiting before the step after
    // it, which may open its window, runs.
    QList<Line> steps;
    QList<Answer> blocks;
    QList<int> blockAt; // the step before which each block is waiting
    bool inBlock = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QString text = lines[i].trimmed();
        if (text.isEmpty() || text.startsWith(QLatin1Char('#')))
            continue;
        const Line line{i + 1, text};
        const QString cmd = firstWord(text);
        auto refuse = [&](const QString &why) {
            return fail(QStringLiteral("setup script line %1 (%2): %3").arg(line.number).arg(text, why));
        };
        if (cmd == QLatin1String("answer")) {
            const QString window = text.section(QLatin1Char(' '), 1, 1, QString::SectionSkipEmpty);
            if (inBlock)
                return refuse(QStringLiteral("an answer block is already open"));
            if (window.isEmpty())
                return refuse(QStringLiteral("answer names no window"));
            blocks << Answer{window, {}};
            // A block waits before the step whose index equals the number of steps gathered so
            // far. With open A, an answer block, then click B, steps holds two entries and blockAt
            // holds 1: the block is queued after open A and before click B.
            blockAt << steps.size();
            inBlock = true;
        } else if (cmd == QLatin1String("end")) {
            if (!inBlock)
                return refuse(QStringLiteral("no answer block is open"));
            inBlock = false;
        } else if (inBlock) {
            blocks.last().steps << line;
        } else {
            steps << line;
        }
    }
    if (inBlock)
        return fail(QStringLiteral("setup script: the answer block for %1 has no \"end\"").arg(blocks.last().window));

    int b = 0;
    // i also takes the value steps.size(), so blocks after the last step are queued too and can
    // serve a window that opens later, while this object lives.
    for (int i = 0; i <= steps.size(); ++i) {
        for (; b < blocks.size() && blockAt[b] == i; ++b)
            m_answers << blocks[b];
        if (i < steps.size() && !runSteps({steps[i]}))
            return false;
    }
    return !m_failed;
}

bool SetupScript::runSteps(const QList<Line> &steps)
{
    for (const Line &line : steps) {
        // step() leaves a bare reason in m_errors; the count shows whether it did. That reason is
        // taken out and recorded again through fail() with the line number and text.
        const int before = m_errors.size();
        const bool ok = step(line.text);
        QApplication::processEvents();
        if (!ok) {
            const QString why = m_errors.size() > before ? m_errors.takeLast() : QStringLiteral("failed");
            fail(QStringLiteral("setup script line %1 (%2): %3").arg(line.number).arg(line.text, why));
            return false;
        }
        if (m_failed) // inside a window this step opened; recorded there
            return false;
    }
    return true;
}

bool SetupScript::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (dialog && dialog->isWindow() && dialog->isModal()) {
            // Answered from the dialog's own event loop, once it runs.
            QPointer<QDialog> guard(dialog);
            // The QPointer turns null if the dialog is destroyed before the timer fires, and a
            // dialog already closed by then uses up no answer.
            QTimer::singleShot(0, this, [this, guard] {
                if (guard && guard->isVisible())
                    answer(guard);
            });
        }
    }
    return QObject::eventFilter(watched, event);
}

// Runs the first waiting block whose window equals the dialog's objectName, or rejects the dialog
// when there is none or the script has failed. Rejecting after a failure lets nested exec() calls
// return, so the steps that opened the dialogs can end.
void SetupScript::answer(QDialog *dialog)
{
    const QString name = dialog->objectName();
    int found = -1;
    for (int i = 0; i < m_answers.size() && found < 0; ++i)
        if (m_answers[i].window == name)
            found = i;
    if (found < 0 || m_failed) {
        m_host.log(QStringLiteral("setup script: %1 \"%2\" cancelled (no answer given)")
                       .arg(name.isEmpty() ? QStringLiteral("window") : name, dialog->windowTitle()));
        dialog->reject();
        return;
    }
    // Taken out before its steps run, so one block serves one opening; a window that opens twice
    // needs two blocks, used in the order given.
    const Answer a = m_answers.takeAt(found);
    m_roots << dialog;
    QPointer<QDialog> guard(dialog);
    const bool ok = runSteps(a.steps);
    m_roots.removeLast();
    // The steps are expected to close the dialog. If it is still up it is rejected either way; the
    // extra error is only for steps that all succeeded, as a failed step has recorded its own.
    if (guard && guard->isVisible()) {
        if (ok)
            fail(QStringLiteral("setup script: the answer to %1 did not close it").arg(name));
        guard->reject();
    }
}

// Searches the dialogs being answered, innermost first, then the top-level windows; in each the
// window itself, then its children at any depth. The first match wins, so a name used both in the
// dialog and in a screen behind it means the one in the dialog.
QObject *SetupScript::findObject(const QString &name) const
{
    QList<QWidget *> roots;
    for (int i = m_roots.size() - 1; i >= 0; --i)
        if (m_roots[i])
            roots << m_roots[i];
    roots += QApplication::topLevelWidgets();
    for (QWidget *root : std::as_const(roots)) {
        if (root->objectName() == name)
            return root;
        if (QObject *o = root->findChild<QObject *>(name))
            return o;
    }
    return nullptr;
}

QWidget *SetupScript::findWidget(const QString &name) const { return qobject_cast<QWidget *>(findObject(name)); }

bool SetupScript::step(const QString &line)
{
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString cmd = words.value(0).toLower();
    const QString name = words.value(1);
    // For "set edtCidade Porto Alegre", cmd is "set", name is "edtCidade" and rest is "Porto
    // Alegre".
    const QString rest = line.section(QLatin1Char(' '), 2, -1, QString::SectionSkipEmpty);
    // Hides the member fail(): it only adds the reason, and runSteps() does the logging and sets
    // m_failed.
    auto fail = [this](const QString &why) {
        m_errors << why;
        return false;
    };

    if (cmd == QLatin1String("open")) {
        if (name.isEmpty())
            return fail(QStringLiteral("no module code"));
        m_host.loadBPL(name, rest.isEmpty() ? QVariant() : QVariant(QVariantList{rest, 0}));
        return true;
    }
    if (cmd == QLatin1String("wait")) {
        bool ok = false;
        const int ms = name.toInt(&ok);
        if (!ok || ms < 0)
            return fail(QStringLiteral("wait expects milliseconds"));
        QElapsedTimer t;
        t.start();
        // Events run in slices of up to 20 ms, so timers and repaints go on during the wait; "wait
        // 0" ends at once.
        while (t.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return true;
    }
    if (cmd == QLatin1String("invoke")) {
        // Uses findObject(), so the target need not be a widget; that is why invoke stands before
        // the widget lookup below.
        QObject *form = findObject(name);
        if (!form)
            return fail(QStringLiteral("no object named %1").arg(name));
        if (!invokeHandler(form, rest.toLatin1().constData()))
            return fail(QStringLiteral("%1 has no handler %2 (or one was running)").arg(name, rest));
        return true;
    }

    QWidget *w = findWidget(name);
    if (!w)
        return fail(QStringLiteral("no control named %1").arg(name));

    if (cmd == QLatin1String("set")) {
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            e->setText(rest);
            // setText() does not emit textEdited, so it is emitted here for code that listens to
            // typing.
            emit e->textEdited(rest);
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            const int i = c->findText(rest);
            if (i >= 0)
                c->setCurrentIndex(i);
            else if (c->isEditable())
                c->setCurrentText(rest);
            else
                return fail(QStringLiteral("%1 has no item \"%2\"").arg(name, rest));
        } else if (auto *s = qobject_cast<QSpinBox *>(w)) {
            s->setValue(rest.toInt());
        } else if (auto *d = qobject_cast<QDateTimeEdit *>(w)) {
            const QDate date = QDate::fromString(rest, QStringLiteral("dd/MM/yyyy"));
            if (!date.isValid())
                return fail(QStringLiteral("date expected as dd/mm/yyyy"));
            d->setDate(date);
        } else if (!w->setProperty("text", rest)) {
            return fail(QStringLiteral("%1 takes no text").arg(name));
        }
        return true;
    }
    if (cmd == QLatin1String("click")) {
        auto *b = qobject_cast<QAbstractButton *>(w);
        if (!b)
            return fail(QStringLiteral("%1 is not a button").arg(name));
        // A slot that calls exec() keeps click() from returning until the dialog closes; its
        // answer runs meanwhile, inside this step.
        b->click();
        return true;
    }
    if (cmd == QLatin1String("focus")) {
        w->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (cmd == QLatin1String("key")) {
        const QKeySequence seq(rest);
        if (seq.isEmpty())
            return fail(QStringLiteral("unknown key \"%1\"").arg(rest));
        const QKeyCombination k = seq[0];
        QKeyEvent press(QEvent::KeyPress, k.key(), k.keyboardModifiers());
        QKeyEvent release(QEvent::KeyRelease, k.key(), k.keyboardModifiers());
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
        return true;
    }
    if (cmd == QLatin1String("select")) {
        auto *view = qobject_cast<QAbstractItemView *>(w);
        if (!view || !view->model())
            return fail(QStringLiteral("%1 is not a list or grid").arg(name));
        const QStringList rows = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (rows.isEmpty())
            return fail(QStringLiteral("no rows"));
        // "select grd 2 0 5" asks for rows 0, 2 and 5 selected with row 2 current: the old
        // selection goes first, and select() adds rows without moving the current index.
        view->clearSelection();
        bool first = true;
        for (const QString &r : rows) {
            bool ok = false;
            const int row = r.toInt(&ok);
            const QModelIndex index = view->model()->index(row, 0);
            if (!ok || !index.isValid())
                return fail(QStringLiteral("%1 has no row %2").arg(name, r));
            const auto flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
            if (first)
                view->selectionModel()->setCurrentIndex(index, flags);
            else
                view->selectionModel()->select(index, flags);
            first = false;
        }
        return true;
    }
    if (cmd == QLatin1String("cell")) {
        auto *view = qobject_cast<QAbstractItemView *>(w);
        if (!view || !view->model())
            return fail(QStringLiteral("%1 is not a grid").arg(name));
        const QStringList args = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (args.size() < 3)
            return fail(QStringLiteral("cell expects GRID ROW COLUMN TEXT"));
        const QString text = rest.section(QLatin1Char(' '), 2, -1, QString::SectionSkipEmpty);
        bool ok = false;
        const int row = args[0].toInt(&ok);
        int column = args[1].toInt(&ok);
        if (!ok) {
            // Not a number, so taken as a field name, which only a TDBGrid can resolve here. In
            // other views -1 gives an invalid index and the step fails below.
            auto *grid = qobject_cast<TDBGrid *>(view);
            column = grid ? grid->ColumnOfField(args[1]) : -1;
        }
        const QModelIndex index = view->model()->index(row, column);
        if (!index.isValid())
            return fail(QStringLiteral("%1 has no cell %2, %3").arg(name, args[0], args[1]));
        // As an operator types: the cell becomes current, its editor opens, the keys go to it,
        // Return ends the edit.
        view->setFocus(Qt::OtherFocusReason);
        view->setCurrentIndex(index);
        view->edit(index);
        // Gives the editor a chance to be created and take the focus; if the focus is still on the
        // view afterwards, no editor opened.
        QApplication::processEvents();
        QWidget *editor = view->indexWidget(index);
        if (!editor)
            editor = QApplication::focusWidget();
        if (!editor || editor == view)
            return fail(QStringLiteral("the cell %1, %2 of %3 cannot be edited").arg(args[0], args[1], name));
        if (auto *lineEdit = qobject_cast<QLineEdit *>(editor))
            lineEdit->selectAll();
        for (const QChar c : text) {
            // Key code 0 with the character as text: line edits insert from the text, so accented
            // letters need no key code.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(editor, &press);
            QApplication::sendEvent(editor, &release);
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(editor, &enter);
        return true;
    }
    return fail(QStringLiteral("unknown step \"%1\"").arg(cmd));
}

} // namespace kiv::shell
