#pragma once
// A form created while a key is being delivered (the operator dialog of generation, the
// zero-quantity dialog) installs its own key preview on the application, and the application
// then hands that same key to the screen's preview a second time. The guard remembers the key
// the screen acted on until the application delivers any other event, so that the key is
// acted on once.
#include <QObject>

class QEvent;

namespace kiv21100 {

class KeyOnce final : public QObject {
public:
    explicit KeyOnce(QObject *screen);   // a child of the screen, watching the application
    static KeyOnce *of(QObject *screen);

    bool alreadyActedOn(const QEvent *key) const { return key == m_key; }
    void actedOn(const QEvent *key) { m_key = key; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const QEvent *m_key = nullptr;
};

} // namespace kiv21100
