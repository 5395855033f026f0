#pragma once
// A host for tests: answers come from queues, every box shown is logged, and the busy
// animation is counted so a test can check that every show was hidden.
#include "framework/host/host.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QQueue>
#include <QSet>
#include <QWidget>
#include <memory>

class QMdiArea;

namespace kivtest {

struct ShownBox {
    QString kind; // "error", "message", "alert", "pick", "help"
    QString text;
};

class ScriptedHost final : public kiv::IHost {
public:
    ScriptedHost();
    ~ScriptedHost() override;

    // Child windows go into a multi-document area as in the shell (by default each is a
    // window of its own); call before the first window is added.
    void useMdiArea();

    // Scripting
    kiv::CurrentUser currentUser;
    QSize screen{1280, 1024};
    QQueue<int> messageAnswers; // modal results for messageBox (empty: mrNo)
    QQueue<int> alertAnswers;   // results for alertBox (empty: 11)
    QQueue<int> pickAnswers;    // picked rows (empty: -1)
    QSet<QString> boundModules; // moduFili
    QSet<QString> access;       // "OPERATOR|MODULE" pairs allowed
    QHash<QString, QString> generalMessages;
    // Boxes (error, message, help) are real modal windows that take the focus, as the shell's
    // are; each is answered once it holds the focus.
    bool modalBoxes = false;

    // Observations
    QList<ShownBox> shown;
    QList<int> busyKinds; // kind of every show, in order
    int busyDepth = 0;
    int busyShows = 0;
    int busyHides = 0;
    bool busyUnderflow = false; // a hide without a show
    QList<QPair<QString, QVariant>> loadedModules;
    QList<QPointer<kiv::TfrmRotiGeral>> childWindows;

    QStringList errors() const; // texts of the error boxes, in order
    void clearLog();

    // IHost
    QWidget *mainWindow() override { return m_main.get(); }
    void addChildWindow(kiv::TfrmRotiGeral *form) override;
    QSize screenSize() override { return screen; }
    void errorBox(const QString &text) override;
    int messageBox(const QString &text, kiv::MsgType type, kiv::MsgButtons buttons, int helpContext) override;
    int alertBox(const QString &text, kiv::MsgType type, const QStringList &captions, int a, int b, int c) override;
    int pickRow(const QString &title, const QStringList &headers, const QList<QStringList> &rows) override;
    void showBusy(QWidget *over, int kind) override;
    void hideBusy() override;
    void processEvents() override;
    const kiv::CurrentUser &user() override { return currentUser; }
    bool moduFili(const QString &module) override { return boundModules.contains(module); }
    bool existeAcesso(const QString &operador, const QString &module) override;
    void loadBPL(const QString &module, const QVariant &params) override;
    QString msgG(const QString &key) override { return generalMessages.value(key); }
    void openHelp(const QString &file, int context) override;

private:
    void showModal(const QString &text);
    std::unique_ptr<QWidget> m_main;
    QMdiArea *m_mdi = nullptr;
};

} // namespace kivtest
