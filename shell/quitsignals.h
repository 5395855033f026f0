#pragma once
// SIGTERM and SIGINT end the shell cleanly wherever it is: at the login dialog, with a modal
// box up, during a remote call. The signal handler only writes to a pipe; the user-interface
// thread reads it through a socket notifier and quits the application, which ends every event
// loop that runs (modal dialogs included) and keeps new ones from waiting.
#include <QObject>

class QSocketNotifier;

namespace kiv::shell {

class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

    // Installs the handlers again: a database client library may put its own in their place
    // when it starts (the embedded Firebird engine does), which would swallow the signal.
    static void install();
    // True once a signal asked the shell to quit.
    bool received() const { return m_received; }

private:
    void onSignal();

    QSocketNotifier *m_notifier = nullptr;
    bool m_received = false;
};

} // namespace kiv::shell
