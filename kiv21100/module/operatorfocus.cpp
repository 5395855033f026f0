#include "kiv21100/module/operatorfocus.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QTimer>
#include <QWidget>

namespace kiv21100 {

OperatorFocus::OperatorFocus(QWidget *screen, Move onMove)
    : QObject(screen), m_screen(screen), m_onMove(std::move(onMove))
{
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &OperatorFocus::focusChanged);
}

OperatorFocus::~OperatorFocus() { qApp->removeEventFilter(this); }

void OperatorFocus::placeWithout(const std::function<void()> &fn)
{
    const QScopedValueRollback<bool> placing(m_placing, true);
    fn();
}

bool OperatorFocus::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        m_tabKeyDown = key == Qt::Key_Tab || key == Qt::Key_Backtab;
        break;
    }
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress: m_tabKeyDown = false; break;
    case QEvent::FocusIn:
    case QEvent::FocusOut: m_reason = static_cast<QFocusEvent *>(event)->reason(); break;
    default: break;
    }
    return false;
}

bool OperatorFocus::inScreen(const QWidget *w) const { return w && m_screen->isAncestorOf(w); }

bool OperatorFocus::countedMove() const
{
    switch (m_reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason: return m_tabKeyDown;
    case Qt::MouseFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason: return true;
    default: return false;
    }
}

void OperatorFocus::focusChanged(QWidget *old, QWidget *now)
{
    // Only moves between two controls of this screen count: switching windows or showing a
    // message box is neither an exit nor an entry.
    if (!inScreen(old) || !inScreen(now))
        return;
    if (m_placing) {
        m_operatorAt = now;
        return;
    }
    if (!countedMove()) {
        // Once Qt has finished moving things about, the operator's control takes the focus back.
        QTimer::singleShot(0, this, &OperatorFocus::giveBack);
        return;
    }
    QWidget *from = m_operatorAt && inScreen(m_operatorAt) ? m_operatorAt.data() : old;
    m_operatorAt = now;
    if (from != now)
        m_onMove(from, now);
}

void OperatorFocus::giveBack()
{
    QWidget *focus = QApplication::focusWidget();
    if (!m_operatorAt || focus == m_operatorAt || !inScreen(focus))
        return;
    if (m_operatorAt->isVisible() && m_operatorAt->isEnabled() && m_operatorAt->focusPolicy() != Qt::NoFocus)
        m_operatorAt->setFocus(Qt::OtherFocusReason);
    else
        m_operatorAt = focus; // the operator's control is gone: the focus stays where Qt put it
}

} // namespace kiv21100
