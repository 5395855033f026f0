#pragma once
// Base of every form of the suite: the button column (panMenu with the confirm, cancel and
// help buttons), the screen-code label, the data frame and the message table. Subclasses
// override FormCreate/FormShow/FormActivate/FormClose/FormKeyDown and call the base first
// (create) or last (close). Closing disposes of the form (it deletes itself).
#include "framework/forms/messages.h"
#include "framework/host/kivframeworkexport.h"

#include <QDialog>

class QFrame;
class QGroupBox;
class QLabel;
class QVBoxLayout;
class QKeyEvent;

namespace kiv {

class TButtonFlat;

class KIVFRAMEWORK_EXPORT TfrmRotiGeral : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRotiGeral(const QString &name, QWidget *parent = nullptr);
    ~TfrmRotiGeral() override;

    // Second construction step: runs FormCreate. Its failures reach the creator.
    void Initialize();
    // The host tells the form it became the active child window.
    void notifyActivated();
    // The window that carries the form's frame (its MDI sub-window, or the form itself).
    QWidget *frameWindow();
    // Adds a button to the top of the button column, below the ones added before.
    void addMenuButton(TButtonFlat *button);

    QFrame *panMenu = nullptr;
    QFrame *panBotoes = nullptr;
    TButtonFlat *sbtConfirma = nullptr;
    TButtonFlat *sbtCancel = nullptr;
    QFrame *panHelp = nullptr;
    TButtonFlat *sbtHelp = nullptr;
    QLabel *lblCodTela = nullptr;
    QGroupBox *grbDadosRel = nullptr;
    TMessages *msgPadrao = nullptr;

    QString HelpFile;
    int HelpContext = 0;

public slots:
    virtual void FormCreate() {}
    virtual void FormShow() {}
    virtual void FormActivate() {}
    virtual void FormClose();
    virtual void sbtHelpClick();
    virtual void sbtCancelClick();
    virtual void sbtConfirmaClick();

protected:
    // Keys reach the form before the focused control; the key is not consumed. Runs once per
    // physical press (auto-repeats of a held key do not run it again).
    virtual void FormKeyDown(QKeyEvent *event);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    QVBoxLayout *m_menuButtons = nullptr;
    bool m_shown = false;
    bool m_closing = false;
};

} // namespace kiv
