/*
 * Holds a form at one fixed size and lifts the limit while the form or its frame is maximized. The
 * constructor fixes the size and filters the form's events. A parent change moves the second
 * filter to the new frame, whose state changes then count too.
 */
#include "kiv21100/module/designsize.h"

#include <QEvent>
#include <QWidget>

namespace kiv21100 {

DesignSize::DesignSize(QWidget *form, const QSize &size) : QObject(form), m_form(form), m_size(size)
{
    m_form->setFixedSize(m_size);
    m_form->installEventFilter(this);
}

void DesignSize::follow(QWidget *frame)
{
    if (m_frame)
        m_frame->removeEventFilter(this);
    m_frame = frame;
    if (m_frame)
        m_frame->installEventFilter(this);
}

bool DesignSize::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_form && event->type() == QEvent::ParentChange)
        follow(m_form->isWindow() ? nullptr : m_form->parentWidget()); // the multi-document frame
    if (event->type() == QEvent::WindowStateChange && (watched == m_form || watched == m_frame)) {
        const auto *window = static_cast<QWidget *>(watched);
        if (window->isMaximized()) {
            m_form->setMinimumSize(m_size);
            m_form->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        } else {
            m_form->setFixedSize(m_size);
        }
    }
    // The filter only observes: returning true would keep the event from its receiver.
    return false;
}

} // namespace kiv21100
