#pragma once
// Key presses through the X server, as a keyboard sends them (XTEST). The X server delivers them
// to the window that has its input focus, and Qt reads them like any other key: shortcut
// override, press and release in the window system's own order, auto-repeat while a key is
// held. Only on the xcb platform; available() tells.
#include <QKeySequence>
#include <QList>

struct xcb_connection_t;

namespace kivtest {
class KeyWatch;
}

namespace kivtest {

class XKeyboard {
public:
    XKeyboard();
    ~XKeyboard();
    XKeyboard(const XKeyboard &) = delete;
    XKeyboard &operator=(const XKeyboard &) = delete;

    // True on the xcb platform with the XTEST extension.
    bool available() const { return m_connection != nullptr; }

    // Presses the key with its modifiers and releases them all; both reach the X server at
    // once, so the release is queued while Qt still delivers the press. Returns whether Qt got
    // the press, once the release arrived or no modal window opened by the press is left.
    bool click(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int timeoutMs = 5000);
    // Sends a press and a release and returns at once, without letting Qt read them.
    void send(int key);
    // Holds the key for holdMs before releasing it: the X server repeats it meanwhile.
    bool press(int key, Qt::KeyboardModifiers modifiers, int holdMs, int timeoutMs = 5000);

private:
    unsigned keycode(unsigned keysym) const;
    QList<unsigned> modifierCodes(Qt::KeyboardModifiers modifiers) const;
    void fake(bool press, unsigned code);
    void sync();
    bool settle(KeyWatch &watch, int timeoutMs);

    xcb_connection_t *m_connection = nullptr;
    int m_minKeycode = 0;
    int m_perKeycode = 0;
    QList<unsigned> m_keysyms;
};

} // namespace kivtest
