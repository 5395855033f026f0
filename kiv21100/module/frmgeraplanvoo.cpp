/*
 * Puts the plan generation screen together from three controllers, for selection, forecast and
 * generation, and holds almost no screen logic itself. The controllers share one server connection
 * and the m_parts table; the constructor creates them, lets them build their bands and then bind
 * their events. FormCreate opens the connection and starts the selection, and FormClose drops the
 * connection again. The named handlers forward to a controller through handle(), which decides how
 * the call is run and where its failure is reported. The module variables frmGeraPlanVoo and
 * boStCriado tell CriaGeraPlanVoo whether this screen can be reused, so closing and destruction
 * must keep them right.
 */
#include "kiv21100/module/frmgeraplanvoo.h"
#include "kiv21100/contracts/rdmgeraplanvoo.h"
#include "kiv21100/forecast/forecastcontroller.h"
#include "kiv21100/generation/generationcontroller.h"
#include "kiv21100/module/designsize.h"
#include "kiv21100/module/messagetable.h"
#include "kiv21100/module/modulevars.h"
#include "kiv21100/module/operatorfocus.h"
#include "kiv21100/selection/selectioncontroller.h"

#include "framework/host/busyscope.h"
#include "framework/host/dispatcher.h"
#include "framework/host/services.h"
#include "framework/net/netconnection.h"
#include "framework/widgets/buttonflat.h"

#include <QAbstractItemView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kiv21100 {

// The initializers build on one another: m_server wraps the connection and the controllers take
// the server. C++ initializes members in the order of their declaration, so the header must
// declare them in this order too.
TfrmGeraPlanVoo::TfrmGeraPlanVoo(QWidget *parent)
    : kiv::TfrmRotiGeral(QStringLiteral("frmGeraPlanVoo"), parent),
      m_connection(new kiv::TNetConnection(QStringLiteral("netGeraPlanVoo"), this)),
      m_server(std::make_unique<RdmGeraPlanVoo>(*m_connection)),
      m_selection(new SelectionController({*this, *m_server}, m_parts)),
      m_forecast(new ForecastController({*this, *m_server}, m_parts)),
      m_generation(new GenerationController({*this, *m_server}, m_parts))
{
    // Filled only once all three exist, so no controller may reach another through m_parts in its
    // own constructor.
    m_parts = {m_selection, m_forecast, m_generation};
    setWindowTitle(QStringLiteral("Geração do Plano de Vôo"));
    // setWindowFlags replaces the whole set, so a title-bar button left out of this list
    // disappears.
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint
                   | Qt::WindowCloseButtonHint);
    lblCodTela->setText(QStringLiteral("KIV21100"));
    HelpFile = QStringLiteral("Zazedez.hlp");
    HelpContext = 10121100;
    msgPadrao->SetLines(messageTableLines());
    sbtConfirma->SetHint(QStringLiteral("Gerar Plano de Vôo"));
    sbtConfirma->hide();
    // The design assumes a small user-interface font: at 8 points every text fits its band.
    QFont small = font();
    small.setPointSize(8);
    setFont(small);

    // Only the server's name is fixed here; netGeraPlanVooBeforeConnect fills in host and port
    // when a connection is made.
    m_connection->ServerName = QString::fromLatin1(RdmGeraPlanVoo::ServerName);
    m_connection->ThrowException = false;

    // The controls must exist before the controllers bind events to them.
    buildLayout();
    bindEvents();
}

// The order of the steps counts: the focus watcher goes first, then the open editors, and the
// module variables are put right last.
TfrmGeraPlanVoo::~TfrmGeraPlanVoo()
{
    // Hiding while destroyed moves the focus; this screen must not hear of it any more.
    delete m_operatorFocus;
    m_operatorFocus = nullptr;
    // An open cell editor would commit its text when the hiding takes its focus, into the
    // handlers of a screen already half destroyed: it is dropped unsaved here instead.
    for (QAbstractItemView *view : findChildren<QAbstractItemView *>())
        view->reset();
    // A screen destroyed without being closed (its window torn down by the host) must not
    // leave the module believing it still exists.
    if (frmGeraPlanVoo == this) {
        // The test spares a newer screen. After FormClose has cleared boStCriado, CriaGeraPlanVoo
        // may have stored its successor while this one was still waiting to be destroyed, and that
        // successor must stay registered. It also skips a screen whose Initialize failed, since
        // CriaGeraPlanVoo has already cleared the pointer before deleting it.
        frmGeraPlanVoo = nullptr;
        boStCriado = false;
    }
}

// Stacks four bands in the group box. The noted heights, 26, 176, 22 and 142, add up to 366; three
// gaps of 2 and the margins of 2 above and below make 376, which fits the client height of 383 set
// at the end. A change to one band has to be made up in the flight band.
void TfrmGeraPlanVoo::buildLayout()
{
    // Side bar, one button under the other
    m_selection->buildSideButton();
    m_generation->buildSideButtons();

    QWidget *frame = grbDadosRel;
    // Of the client width of 835 this leaves at most 50 for whatever stands beside the frame.
    frame->setMinimumWidth(785);
    auto *bands = new QVBoxLayout(frame);
    bands->setContentsMargins(4, 2, 4, 2);
    bands->setSpacing(2);

    // Filter panel (26)
    bands->addWidget(m_selection->buildFilterPanel(frame));

    // Flight band (176, takes the rest)
    auto *flights = new QHBoxLayout;
    flights->setSpacing(2);
    // Both controllers add to the same row, so the order of the calls is the order from left to
    // right.
    m_selection->buildLists(frame, flights);
    m_generation->buildPlans(frame, flights);
    // The only band with a stretch factor, so the height gained by maximizing goes to the flights.
    bands->addLayout(flights, 1);

    // Caption bar (22)
    bands->addWidget(m_selection->buildCaption(frame));

    // Lower band (142)
    auto *lower = new QHBoxLayout;
    lower->setContentsMargins(0, 0, 0, 0); // the band's whole height goes to its controls
    lower->setSpacing(2);
    m_forecast->buildLowerBand(frame, lower);
    m_generation->buildServed(frame, lower);
    // A layout cannot be given a fixed height, hence the widget around it. The controls were
    // created with frame as parent; setLayout moves them under this widget.
    auto *lowerBand = new QWidget(frame);
    lowerBand->setObjectName(QStringLiteral("panInferior"));
    lowerBand->setFixedHeight(142);
    lowerBand->setLayout(lower);
    bands->addWidget(lowerBand);

    // The pointer is not kept because the object is a child of the form and is deleted with it.
    new DesignSize(this, QSize(835, 383));
}

void TfrmGeraPlanVoo::bindEvents()
{
    // Set during construction, so it is in place before FormCreate opens the connection for the
    // first time.
    m_connection->BeforeConnect = [this](kiv::TNetConnection &) { netGeraPlanVooBeforeConnect(); };
    // A call whose answer was lost may have changed the database (a generation carried out,
    // say): once the operation has ended, the screen reads the day again.
    connect(m_connection, &kiv::TNetConnection::answerLost, this,
            [this] { kiv::runWhenIdle(this, [this] { m_selection->panFiltroExit(); }); });

    m_selection->bindEvents();
    // Kept in a member rather than left to the form's clean-up of its children, because the
    // destructor has to remove it before anything is hidden. FormShow also hands it to the
    // selection.
    m_operatorFocus =
        new OperatorFocus(this, [this](QWidget *from, QWidget *to) { m_selection->focusMoved(from, to); });
    m_forecast->bindEvents();
    m_generation->bindEvents();
}

void TfrmGeraPlanVoo::setClock(std::function<QTime()> clock) { m_selection->setClock(std::move(clock)); }

bool TfrmGeraPlanVoo::generatesCancelled() const { return m_generation->boGeraCancelado; }

// ---- Lifecycle

void TfrmGeraPlanVoo::netGeraPlanVooBeforeConnect()
{
    // Read again for each connection, so a changed address or port takes effect at the next
    // connect without a new screen.
    m_connection->Host = kiv::WebURL();
    m_connection->Port = kiv::WebPort();
}

void TfrmGeraPlanVoo::FormCreate()
{
    kiv::TfrmRotiGeral::FormCreate();
    {
        // The inner block ends the busy display as soon as the connecting is over, before the
        // selection starts. If connecting throws, start() is not reached.
        kiv::BusyScope busy(kiv::MainForm(), 0);
        m_connection->SetConnected(true);
    }
    m_selection->start();
}

void TfrmGeraPlanVoo::FormShow()
{
    // CriaGeraPlanVoo stores the mode in upper case before it shows the screen, so this comparison
    // need not care about case: "kiv21100" arrives as "KIV21100" and positions on the caller,
    // while "MENU" and "PROGRAMA" return here.
    if (StLocalCriacao != QLatin1String("KIV21100"))
        return;
    m_selection->positionOnCaller(*m_operatorFocus);
}

void TfrmGeraPlanVoo::FormActivate()
{
    update();
    // The design width of 835 does not fit a display of 640 by 480, so there the screen is
    // maximized again at each activation.
    if (isSmallDisplay())
        frameWindow()->showMaximized();
    if (boManutDelClick) {
        // Calls the controller directly and not the wrapper below. The wrapper reports a failure
        // and returns, which would clear the flag after a failed refresh; this way an exception
        // leaves it set and the next activation tries again.
        m_selection->panFiltroExit();
        boManutDelClick = false;
    }
}

void TfrmGeraPlanVoo::FormClose()
{
    m_forecast->closeLookups();
    // frmGeraPlanVoo keeps pointing here until the destructor runs. CriaGeraPlanVoo tests both
    // variables, so an opening in between makes a new screen instead of raising one that is
    // closing.
    boStCriado = false;
    m_connection->SetConnected(false);
    kiv::TfrmRotiGeral::FormClose();
}

// The base form's key handling is not called, so a key that shortcut() ignores has no effect at
// form level.
void TfrmGeraPlanVoo::FormKeyDown(QKeyEvent *event) { m_generation->shortcut(event); }

// ---- Named handlers

// A handler reached through its slot runs as a UI event would, through the dispatcher. Inside
// a handler of this screen (the run that invokeHandler starts, or a modal loop one opened)
// it is part of that run: its failure is reported here, so that none leaves the slot either.
void TfrmGeraPlanVoo::handle(const std::function<void()> &handler)
{
    // Either branch keeps the failure from the caller, who cannot tell from a plain return whether
    // the handler finished. Handlers with a result therefore preset the value that stands on
    // failure. The work must be done when handle() returns, since many lambdas refer to the
    // caller's locals.
    if (kiv::handlerRunning(this))
        kiv::runReporting(handler);
    else
        kiv::runHandler(this, handler);
}

// This wrapper and those below only choose the controller; behaviour is changed there, and a new
// handler should go through handle() in the same way.
void TfrmGeraPlanVoo::medFilialChange()
{
    handle([this] { m_selection->medFilialChange(); });
}

void TfrmGeraPlanVoo::medFilialExit()
{
    handle([this] { m_selection->medFilialExit(); });
}

void TfrmGeraPlanVoo::vd_Filial(bool required)
{
    handle([=] { m_selection->vd_Filial(required); });
}

void TfrmGeraPlanVoo::btpFilialBeforePesq()
{
    handle([this] { m_selection->btpFilialBeforePesq(); });
}

void TfrmGeraPlanVoo::btpFilialAfterPesq()
{
    handle([this] { m_selection->btpFilialAfterPesq(); });
}

void TfrmGeraPlanVoo::depProxDataChange()
{
    handle([this] { m_selection->depProxDataChange(); });
}

void TfrmGeraPlanVoo::depProxDataExit()
{
    handle([this] { m_selection->depProxDataExit(); });
}

void TfrmGeraPlanVoo::cbbTipoDataChange()
{
    handle([this] { m_selection->cbbTipoDataChange(); });
}

void TfrmGeraPlanVoo::cdsParamComisAfterOpen()
{
    handle([this] { m_selection->cdsParamComisAfterOpen(); });
}

void TfrmGeraPlanVoo::cdsParamComisAfterClose()
{
    handle([this] { m_selection->cdsParamComisAfterClose(); });
}

void TfrmGeraPlanVoo::panFiltroEnter()
{
    handle([this] { m_selection->panFiltroEnter(); });
}

void TfrmGeraPlanVoo::panFiltroExit()
{
    handle([this] { m_selection->panFiltroExit(); });
}

void TfrmGeraPlanVoo::btpFilialClick()
{
    handle([this] { m_selection->btpFilialClick(); });
}

void TfrmGeraPlanVoo::sbtVerificarClick()
{
    handle([this] { m_selection->sbtVerificarClick(); });
}

void TfrmGeraPlanVoo::sbtDireitaClick()
{
    handle([this] { m_selection->sbtDireitaClick(); });
}

void TfrmGeraPlanVoo::sbtTodosClick()
{
    handle([this] { m_selection->sbtTodosClick(); });
}

void TfrmGeraPlanVoo::sbtEsquerdaClick()
{
    handle([this] { m_selection->sbtEsquerdaClick(); });
}

void TfrmGeraPlanVoo::sbtTodosEsqClick()
{
    handle([this] { m_selection->sbtTodosEsqClick(); });
}

void TfrmGeraPlanVoo::lstSelecClick()
{
    handle([this] { m_selection->lstSelecClick(); });
}

void TfrmGeraPlanVoo::lstSelecDragDrop()
{
    handle([this] { m_selection->lstSelecDragDrop(); });
}

void TfrmGeraPlanVoo::lstDispDragDrop()
{
    handle([this] { m_selection->lstDispDragDrop(); });
}

void TfrmGeraPlanVoo::lstDispKeyPress(QChar key)
{
    handle([=] { m_selection->lstDispKeyPress(key); });
}

void TfrmGeraPlanVoo::lstSelecKeyPress(QChar key)
{
    handle([=] { m_selection->lstSelecKeyPress(key); });
}

void TfrmGeraPlanVoo::lstDispDblClick()
{
    handle([this] { m_selection->lstDispDblClick(); });
}

void TfrmGeraPlanVoo::lstSelecDblClick()
{
    handle([this] { m_selection->lstSelecDblClick(); });
}

void TfrmGeraPlanVoo::timPlanoVooTimer()
{
    // A tick can arrive while another handler of this screen has a modal loop open; handle() then
    // treats it as part of that run.
    handle([this] { m_selection->timPlanoVooTimer(); });
}

void TfrmGeraPlanVoo::cdsVooDispCalcFields()
{
    handle([this] { m_selection->cdsVooDispCalcFields(); });
}

void TfrmGeraPlanVoo::cdsVooSelecCalcFields()
{
    handle([this] { m_selection->cdsVooSelecCalcFields(); });
}

bool TfrmGeraPlanVoo::lstSelecDragOver(QObject *source, QObject *target)
{
    // Stands if the handler fails, so the drag is refused.
    bool accepted = false;
    handle([&] { accepted = m_selection->lstSelecDragOver(source, target); });
    return accepted;
}

void TfrmGeraPlanVoo::lstDispDrawItem(QPainter *painter, const QRect &rect, int index, bool selected, bool focused)
{
    // The painter is valid only during the current paint event, so this call must never be put off
    // until later.
    handle([&] { m_selection->lstDispDrawItem(painter, rect, index, selected, focused); });
}

void TfrmGeraPlanVoo::lstSelecDrawItem(QPainter *painter, const QRect &rect, int index, bool selected, bool focused)
{
    handle([&] { m_selection->lstSelecDrawItem(painter, rect, index, selected, focused); });
}

bool TfrmGeraPlanVoo::dbgPrevPaxTempKeyDown(QKeyEvent *event)
{
    // Stands if the handler fails, so the key counts as not consumed.
    bool consumed = false;
    handle([&] { consumed = m_forecast->dbgPrevPaxTempKeyDown(event); });
    return consumed;
}

void TfrmGeraPlanVoo::sbtExcluirClick()
{
    handle([this] { m_forecast->sbtExcluirClick(); });
}

void TfrmGeraPlanVoo::dtsPrevPaxTempStateChange()
{
    handle([this] { m_forecast->dtsPrevPaxTempStateChange(); });
}

void TfrmGeraPlanVoo::cdsPrevPaxTempBeforeInsert()
{
    handle([this] { m_forecast->cdsPrevPaxTempBeforeInsert(); });
}

void TfrmGeraPlanVoo::cdsPrevPaxTempBeforePost()
{
    // An exception raised in the controller to stop the Post would end in handle(); a caller that
    // has to see it must use the controller's method.
    handle([this] { m_forecast->cdsPrevPaxTempBeforePost(); });
}

void TfrmGeraPlanVoo::cdsPrevPaxTempAfterPost()
{
    handle([this] { m_forecast->cdsPrevPaxTempAfterPost(); });
}

void TfrmGeraPlanVoo::cdsPrevPaxTempAfterDelete()
{
    handle([this] { m_forecast->cdsPrevPaxTempAfterDelete(); });
}

void TfrmGeraPlanVoo::cdsPrevPaxTempQTTOTPAXATPPTChange()
{
    handle([this] { m_forecast->cdsPrevPaxTempQTTOTPAXATPPTChange(); });
}

void TfrmGeraPlanVoo::sbtPrevHistClick(QObject *sender)
{
    handle([=] { m_forecast->sbtPrevHistClick(sender); });
}

void TfrmGeraPlanVoo::btfMediaClick()
{
    handle([this] { m_forecast->btfMediaClick(); });
}

void TfrmGeraPlanVoo::btpEquipClick()
{
    handle([this] { m_forecast->btpEquipClick(); });
}

void TfrmGeraPlanVoo::btpPrefixoClick()
{
    handle([this] { m_forecast->btpPrefixoClick(); });
}

void TfrmGeraPlanVoo::btpEquipBeforePesq()
{
    handle([this] { m_forecast->btpEquipBeforePesq(); });
}

void TfrmGeraPlanVoo::btpEquipAfterPesq()
{
    handle([this] { m_forecast->btpEquipAfterPesq(); });
}

void TfrmGeraPlanVoo::btpPrefixoBeforePesq()
{
    handle([this] { m_forecast->btpPrefixoBeforePesq(); });
}

void TfrmGeraPlanVoo::btpPrefixoAfterPesq()
{
    handle([this] { m_forecast->btpPrefixoAfterPesq(); });
}

void TfrmGeraPlanVoo::qryEquipCiaBeforeOpen()
{
    handle([this] { m_forecast->qryEquipCiaBeforeOpen(); });
}

void TfrmGeraPlanVoo::qryPrefixoBeforeOpen()
{
    handle([this] { m_forecast->qryPrefixoBeforeOpen(); });
}

void TfrmGeraPlanVoo::dbgPrevPaxTempDrawColumnCell(QPainter *painter, const QRect &rect, int column, bool selected,
                                                   bool focused)
{
    handle([&] { m_forecast->dbgPrevPaxTempDrawColumnCell(painter, rect, column, selected, focused); });
}

void TfrmGeraPlanVoo::cdsPrevPaxTempQTTOTPAXATPPTSetText(kiv::TField &field, const QString &text)
{
    handle([&] { m_forecast->cdsPrevPaxTempQTTOTPAXATPPTSetText(field, text); });
}

void TfrmGeraPlanVoo::cdsPrevPaxTempQTPAXSBYPPTSetText(kiv::TField &field, const QString &text)
{
    handle([&] { m_forecast->cdsPrevPaxTempQTPAXSBYPPTSetText(field, text); });
}

void TfrmGeraPlanVoo::AtualizaPrefEqui(const QString &CDEQUIP, const QString &SGPREFIXO)
{
    handle([&] { m_forecast->AtualizaPrefEqui(CDEQUIP, SGPREFIXO); });
}

void TfrmGeraPlanVoo::sbtGeraPlanoClick()
{
    handle([this] { m_generation->sbtGeraPlanoClick(); });
}

void TfrmGeraPlanVoo::GerPlanCancelClick()
{
    handle([this] { m_generation->GerPlanCancelClick(); });
}

void TfrmGeraPlanVoo::revisaVoosZerados()
{
    // The review stays in this call as long as its modal dialog is open, so handlers of this
    // screen that run meanwhile are nested and take the reporting branch of handle().
    handle([this] { m_generation->revisaVoosZerados(); });
}

void TfrmGeraPlanVoo::cdsPrevPaxTempZeradaNewRecord()
{
    handle([this] { m_generation->cdsPrevPaxTempZeradaNewRecord(); });
}

void TfrmGeraPlanVoo::cdsVooProdAfterScroll()
{
    handle([this] { m_generation->cdsVooProdAfterScroll(); });
}

void TfrmGeraPlanVoo::sbtAltPlanVooClick()
{
    handle([this] { m_generation->sbtAltPlanVooClick(); });
}

void TfrmGeraPlanVoo::sbtEmiteDeliveryClick()
{
    handle([this] { m_generation->sbtEmiteDeliveryClick(); });
}

void TfrmGeraPlanVoo::btfManutDelClick()
{
    handle([this] { m_generation->btfManutDelClick(); });
}

void TfrmGeraPlanVoo::dbgVooProdDblClick()
{
    handle([this] { m_generation->dbgVooProdDblClick(); });
}

void TfrmGeraPlanVoo::dbgVoo_AtendidosDblClick()
{
    handle([this] { m_generation->dbgVoo_AtendidosDblClick(); });
}

void TfrmGeraPlanVoo::ValidaOperador(const QString &module)
{
    // As with the Post check, a refusal raised as an exception does not pass this wrapper, so code
    // that must stop on it calls the controller.
    handle([&] { m_generation->ValidaOperador(module); });
}

bool TfrmGeraPlanVoo::Vd_PeriodoFaturamento()
{
    // Stands if the check itself fails, so an unanswered question counts as a closed period and a
    // caller that tests the result does not go on to generate.
    bool open = false;
    handle([&] { open = m_generation->Vd_PeriodoFaturamento(); });
    return open;
}

void TfrmGeraPlanVoo::dbgVooProdDrawColumnCell(QPainter *painter, const QRect &rect, int column, bool selected,
                                               bool focused)
{
    handle([&] { m_generation->dbgVooProdDrawColumnCell(painter, rect, column, selected, focused); });
}

void TfrmGeraPlanVoo::dbgVoo_AtendidosDrawColumnCell(QPainter *painter, const QRect &rect, int column, bool selected,
                                                     bool focused)
{
    handle([&] { m_generation->dbgVoo_AtendidosDrawColumnCell(painter, rect, column, selected, focused); });
}

} // namespace kiv21100
