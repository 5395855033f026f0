#pragma once
// One key press as the window system delivers it. On the xcb platform a real key through the X
// server; elsewhere the same order by hand: the release is queued before the press, the press
// goes with its shortcut override, and a handler that processes events receives the release
// while the press is still being delivered.
#include "tests/support/xkeyboard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QtTest>

namespace kivtest {

inline bool pressOnce(XKeyboard &keyboard, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    if (keyboard.available())
        return keyboard.click(key, modifiers);
    QPointer<QWidget> focus = QApplication::focusWidget();
    if (!focus)
        return false;
    QCoreApplication::postEvent(focus, new QKeyEvent(QEvent::KeyRelease, key, modifiers));
    QTest::keyPress(focus.data(), Qt::Key(key), modifiers);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    return true;
}

} // namespace kivtest
