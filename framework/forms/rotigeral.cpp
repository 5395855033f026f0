#include "framework/forms/rotigeral.h"
#include "framework/host/dispatcher.h"
#include "framework/widgets/buttonflat.h"
#include "framework/widgets/pictures.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStyle>

namespace kiv {

TfrmRotiGeral::TfrmRotiGeral(const QString &name, QWidget *parent) : QDialog(parent)
{
    setObjectName(name);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(picture(Picture::Suite));

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    grbDadosRel = new QGroupBox(this);
    grbDadosRel->setObjectName(QStringLiteral("grbDadosRel"));
    outer->addWidget(grbDadosRel, 1);

    panMenu = new QFrame(this);
    panMenu->setObjectName(QStringLiteral("panMenu"));
    panMenu->setFixedWidth(50);
    panMenu->setFrameShape(QFrame::StyledPanel);
    auto *menu = new QVBoxLayout(panMenu);
    menu->setContentsMargins(2, 2, 2, 2);
    menu->setSpacing(2);
    m_menuButtons = new QVBoxLayout;
    m_menuButtons->setSpacing(2);
    menu->addLayout(m_menuButtons);
    menu->addStretch(1);

    panBotoes = new QFrame(panMenu);
    panBotoes->setObjectName(QStringLiteral("panBotoes"));
    auto *botoes = new QVBoxLayout(panBotoes);
    botoes->setContentsMargins(0, 0, 0, 0);
    sbtConfirma = new TButtonFlat(QStringLiteral("sbtConfirma"), panBotoes);
    sbtConfirma->SetHint(tr("Confirmar"));
    sbtConfirma->setIcon(picture(Picture::Confirm));
    sbtCancel = new TButtonFlat(QStringLiteral("sbtCancel"), panBotoes);
    sbtCancel->SetHint(tr("Cancelar"));
    sbtCancel->setIcon(picture(Picture::Cancel));
    botoes->addWidget(sbtConfirma);
    botoes->addWidget(sbtCancel);
    menu->addWidget(panBotoes);

    panHelp = new QFrame(panMenu);
    panHelp->setObjectName(QStringLiteral("panHelp"));
    auto *help = new QVBoxLayout(panHelp);
    help->setContentsMargins(0, 0, 0, 0);
    sbtHelp = new TButtonFlat(QStringLiteral("sbtHelp"), panHelp);
    sbtHelp->SetHint(tr("Ajuda"));
    sbtHelp->setIcon(picture(Picture::Help));
    help->addWidget(sbtHelp);
    menu->addWidget(panHelp);

    lblCodTela = new QLabel(panMenu);
    lblCodTela->setObjectName(QStringLiteral("lblCodTela"));
    lblCodTela->setAlignment(Qt::AlignCenter);
    QFont small = lblCodTela->font();
    small.setPointSize(6);
    lblCodTela->setFont(small);
    menu->addWidget(lblCodTela);
    outer->addWidget(panMenu);

    msgPadrao = new TMessages(QStringLiteral("msgPadrao"), this);

    bindHandler(sbtConfirma, &QToolButton::clicked, this, &TfrmRotiGeral::sbtConfirmaClick);
    bindHandler(sbtCancel, &QToolButton::clicked, this, &TfrmRotiGeral::sbtCancelClick);
    bindHandler(sbtHelp, &QToolButton::clicked, this, &TfrmRotiGeral::sbtHelpClick);

    qApp->installEventFilter(this);
}

TfrmRotiGeral::~TfrmRotiGeral() { qApp->removeEventFilter(this); }

void TfrmRotiGeral::Initialize() { FormCreate(); }

void TfrmRotiGeral::notifyActivated()
{
    runHandler(this, [this] { FormActivate(); });
}

QWidget *TfrmRotiGeral::frameWindow()
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        return sub;
    return this;
}

void TfrmRotiGeral::addMenuButton(TButtonFlat *button)
{
    button->setParent(panMenu);
    m_menuButtons->addWidget(button);
}

void TfrmRotiGeral::FormClose() {}

void TfrmRotiGeral::sbtHelpClick()
{
    if (hasHost())
        host().openHelp(HelpFile, HelpContext);
}

void TfrmRotiGeral::sbtCancelClick()
{
    setResult(mrCancel);
    close();
}

void TfrmRotiGeral::sbtConfirmaClick()
{
    // The confirm button ends a modal form with the result OK.
    if (isModal())
        done(mrOk);
}

void TfrmRotiGeral::FormKeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1)
        sbtHelpClick();
}

namespace {
// A key press the key preview took out of Qt's delivery, on its way to the control after the
// form's handler ran. Every form's preview lets it pass.
class PreviewedKey final : public QKeyEvent {
public:
    explicit PreviewedKey(const QKeyEvent &original) : QKeyEvent(original) {}
};

QList<const QEvent *> &previewedInFlight()
{
    static QList<const QEvent *> keys;
    return keys;
}

// A held key repeats as a release and a press with the window system's same time stamp. The
// window system's client tells a repeat from a new press by finding that press already queued
// behind the release; on a loaded machine it may not have arrived yet, and the repeat then
// comes as a new press. Such a press, of the key just released at the very same moment, is a
// repeat all the same: no hand releases and presses a key within one millisecond.
class KeyRepeats {
public:
    void released(const QKeyEvent &key)
    {
        m_code = key.nativeScanCode();
        m_time = key.timestamp();
    }
    bool isRepeat(const QKeyEvent &key) const
    {
        return key.isAutoRepeat() || (m_code != 0 && key.nativeScanCode() == m_code && key.timestamp() == m_time);
    }

private:
    quint32 m_code = 0;
    quint64 m_time = 0;
};

KeyRepeats &keyRepeats()
{
    static KeyRepeats repeats;
    return repeats;
}
} // namespace

bool TfrmRotiGeral::eventFilter(QObject *watched, QEvent *event)
{
    // Key preview: the form's handler sees every key pressed inside the form before the
    // control does. The handler may open a modal window, process pending events (the key's
    // release among them) or destroy the focused control (a grid's cell editor), so it does
    // not run inside Qt's delivery of the key: the press is taken out of it here, where it
    // first meets a widget of the form, and once the handler has run a copy is delivered to
    // the control if it still exists. The press goes no further, so no other filter and no
    // parent sees it again, whatever happened meanwhile.
    if (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent *>(event)->isAutoRepeat())
        keyRepeats().released(*static_cast<QKeyEvent *>(event));
    if (event->type() != QEvent::KeyPress || previewedInFlight().contains(event))
        return QDialog::eventFilter(watched, event);
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || !(w == this || isAncestorOf(w)) || w->window() != window())
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    PreviewedKey copy(*key);
    QPointer<QWidget> receiver(w);
    if (!keyRepeats().isRepeat(*key))
        runHandler(this, [this, &copy] { FormKeyDown(&copy); });
    if (receiver) {
        copy.setAccepted(true);
        previewedInFlight().append(&copy);
        QCoreApplication::sendEvent(receiver, &copy);
        previewedInFlight().removeOne(&copy);
    }
    key->accept();
    return true;
}

void TfrmRotiGeral::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        runReporting([this] { FormShow(); });
    }
}

void TfrmRotiGeral::closeEvent(QCloseEvent *event)
{
    if (!m_closing) {
        m_closing = true;
        runReporting([this] { FormClose(); });
    }
    if (isModal()) {
        QDialog::closeEvent(event); // ends the modal run
    } else {
        event->accept();
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->deleteLater();
    }
}

void TfrmRotiGeral::reject()
{
    // Escape ends only modal forms; a child window of the main window stays open.
    if (isModal())
        done(mrCancel);
}

} // namespace kiv
