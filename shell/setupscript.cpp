#include "shell/setupscript.h"
#include "shell/shellhost.h"

#include "framework/host/dispatcher.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTextStream>

namespace kiv::shell {

bool SetupScript::runFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        m_errors << QStringLiteral("setup script %1: %2").arg(path, f.errorString());
        m_host.log(m_errors.last());
        return false;
    }
    return runLines(QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')));
}

bool SetupScript::runLines(const QStringList &lines)
{
    bool allOk = true;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const int before = m_errors.size();
        if (!step(line)) {
            allOk = false;
            const QString why = m_errors.size() > before ? m_errors.takeLast() : QStringLiteral("failed");
            m_errors << QStringLiteral("setup script line %1 (%2): %3").arg(i + 1).arg(line, why);
            m_host.log(m_errors.last());
        }
        QApplication::processEvents();
    }
    return allOk;
}

QObject *SetupScript::findObject(const QString &name) const
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->objectName() == name)
            return top;
        if (QObject *o = top->findChild<QObject *>(name))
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
    const QString rest = line.section(QLatin1Char(' '), 2, -1, QString::SectionSkipEmpty);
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
        while (t.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return true;
    }
    if (cmd == QLatin1String("invoke")) {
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
    return fail(QStringLiteral("unknown step \"%1\"").arg(cmd));
}

} // namespace kiv::shell
