/*
 * Turns Qt keys into fake key events of the X server. The constructor opens a connection of its
 * own, apart from Qt's, and copies the keyboard mapping; if a step fails, m_connection stays null
 * and press and send do nothing. A key goes from Qt key to keysym to key code and out through
 * XTEST, then comes back over Qt's connection, where press has a KeyWatch waiting for it. press
 * runs Qt's event loop meanwhile, while send waits for the X server alone.
 */
#include "tests/support/xkeyboard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace kivtest {

namespace {

// X key symbols of the keys the tests press.
unsigned keysymOf(int key)
{
    // Function keys are consecutive in both numberings: Key_F4 is 3 past Key_F1 and gives 0xffc1.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return 0xffbe + unsigned(key - Qt::Key_F1);
    // Qt numbers letter keys by their capitals, so Key_C becomes 'c', the symbol without Shift; a
    // capital needs ShiftModifier from the caller.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'a' + unsigned(key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return unsigned(key);
    switch (key) {
    case Qt::Key_Return: return 0xff0d;
    case Qt::Key_Enter: return 0xff8d;
    case Qt::Key_Escape: return 0xff1b;
    case Qt::Key_Tab: return 0xff09;
    case Qt::Key_Backspace: return 0xff08;
    case Qt::Key_Delete: return 0xffff;
    case Qt::Key_Insert: return 0xff63;
    case Qt::Key_Home: return 0xff50;
    case Qt::Key_End: return 0xff57;
    case Qt::Key_Left: return 0xff51;
    case Qt::Key_Up: return 0xff52;
    case Qt::Key_Right: return 0xff53;
    case Qt::Key_Down: return 0xff54;
    case Qt::Key_PageUp: return 0xff55;
    case Qt::Key_PageDown: return 0xff56;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_Shift: return 0xffe1;
    case Qt::Key_Control: return 0xffe3;
    case Qt::Key_Alt: return 0xffe9;
    default: return 0;
    }
}

} // namespace

// Notices the press and the release of one key code on their way into Qt.
class KeyWatch : public QObject {
public:
    explicit KeyWatch(unsigned code) : m_code(code) { qApp->installEventFilter(this); }
    ~KeyWatch() override { qApp->removeEventFilter(this); }
    bool pressed = false;
    bool released = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // A key that is a shortcut reaches the widgets only as its shortcut override.
        const QEvent::Type type = event->type();
        if (type == QEvent::KeyPress || type == QEvent::ShortcutOverride || type == QEvent::KeyRelease) {
            auto *key = static_cast<QKeyEvent *>(event);
            // On xcb the native scan code is the X key code, so the modifiers' own events don't
            // count. A held key also produces repeated releases, which would end the wait in
            // settle too early.
            if (key->nativeScanCode() == m_code && !key->isAutoRepeat())
                (type == QEvent::KeyRelease ? released : pressed) = true;
        }
        return false;
    }

private:
    unsigned m_code;
};

XKeyboard::XKeyboard()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when connecting fails, and that has to be released too.
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return;
    }
    // This reply belongs to the connection and must not be freed, unlike the mapping reply below.
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &xcb_test_id);
    if (!ext || !ext->present) {
        xcb_disconnect(c);
        return;
    }
    const xcb_setup_t *setup = xcb_get_setup(c);
    m_minKeycode = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *map =
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, uint8_t(count)), nullptr);
    if (!map) {
        xcb_disconnect(c);
        return;
    }
    m_perKeycode = map->keysyms_per_keycode;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map);
    const int n = xcb_get_keyboard_mapping_keysyms_length(map);
    for (int i = 0; i < n; ++i)
        m_keysyms.append(syms[i]);
    free(map);
    // Set last, so a non-null connection also means that the keysym table is loaded.
    m_connection = c;
}

XKeyboard::~XKeyboard()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

unsigned XKeyboard::keycode(unsigned keysym) const
{
    // Each key code has m_perKeycode entries in a row: with codes from 8 and 7 entries each, index
    // 310 belongs to code 8 + 44 = 52. The lowest code wins if several carry the symbol.
    for (int i = 0; i < m_keysyms.size(); ++i)
        if (m_keysyms.at(i) == keysym)
            return unsigned(m_minKeycode + i / m_perKeycode);
    return 0;
}

void XKeyboard::fake(bool press, unsigned code)
{
    // Only queues the request; the caller flushes. The time is a delay here, and XCB_CURRENT_TIME,
    // which is 0, means none.
    xcb_test_fake_input(m_connection, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, uint8_t(code), XCB_CURRENT_TIME,
                        XCB_NONE, 0, 0, 0);
}

void XKeyboard::sync()
{
    // A round trip: the server has taken every fake event before the reply comes.
    free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

bool XKeyboard::settle(KeyWatch &watch, int timeoutMs)
{
    // A release that reaches a window blocked by a modal one (opened by the press) is dropped
    // by Qt: then the press is done once no modal window is left.
    sync();
    (void)QTest::qWaitFor([&] { return watch.released || (watch.pressed && !QApplication::activeModalWidget()); },
                          timeoutMs);
    // What the keys set off (focus moves, posted events) settles before the test looks.
    QTest::qWait(20);
    QCoreApplication::sendPostedEvents();
    // A timeout alone is no failure: a press seen without its release still counts.
    return watch.pressed;
}

QList<unsigned> XKeyboard::modifierCodes(Qt::KeyboardModifiers modifiers) const
{
    QList<unsigned> codes;
    if (modifiers & Qt::ControlModifier)
        codes << keycode(keysymOf(Qt::Key_Control));
    if (modifiers & Qt::AltModifier)
        codes << keycode(keysymOf(Qt::Key_Alt));
    if (modifiers & Qt::ShiftModifier)
        codes << keycode(keysymOf(Qt::Key_Shift));
    return codes;
}

void XKeyboard::send(int key)
{
    const unsigned code = m_connection ? keycode(keysymOf(key)) : 0;
    if (!code)
        return;
    fake(true, code);
    fake(false, code);
    xcb_flush(m_connection);
    sync();
}

bool XKeyboard::click(int key, Qt::KeyboardModifiers modifiers, int timeoutMs)
{
    return press(key, modifiers, 0, timeoutMs);
}

bool XKeyboard::press(int key, Qt::KeyboardModifiers modifiers, int holdMs, int timeoutMs)
{
    if (!m_connection)
        return false;
    const unsigned code = keycode(keysymOf(key));
    if (!code)
        return false;
    KeyWatch watch(code);
    const QList<unsigned> mods = modifierCodes(modifiers);
    for (unsigned m : mods)
        fake(true, m);
    fake(true, code);
    // The press has to leave xcb's buffer before the wait, and qWait runs the event loop, so Qt
    // handles the press and its repeats during the hold.
    if (holdMs > 0) {
        xcb_flush(m_connection);
        sync();
        QTest::qWait(holdMs);
    }
    fake(false, code);
    // Released in reverse: Ctrl and Shift go down in that order, and Shift comes up first.
    for (auto it = mods.crbegin(); it != mods.crend(); ++it)
        fake(false, *it);
    xcb_flush(m_connection);
    return settle(watch, timeoutMs);
}

} // namespace kivtest
