#include "kiv21100/generation/keyonce.h"

#include <QCoreApplication>
#include <QEvent>

namespace kiv21100 {

KeyOnce::KeyOnce(QObject *screen) : QObject(screen)
{
    setObjectName(QStringLiteral("keyOnce"));
    QCoreApplication::instance()->installEventFilter(this);
}

KeyOnce *KeyOnce::of(QObject *screen)
{
    return screen->findChild<KeyOnce *>(QStringLiteral("keyOnce"), Qt::FindDirectChildrenOnly);
}

bool KeyOnce::eventFilter(QObject *, QEvent *event)
{
    // The key's own deliveries (to its receiver and the receiver's parents) keep the mark; the
    // next event of any other kind, its key release at the latest, ends it.
    if (m_key && !(event == m_key && event->type() == QEvent::KeyPress))
        m_key = nullptr;
    return false;
}

} // namespace kiv21100
