#include "kiv21100/forecast/forecastcontroller.h"
#include "kiv21100/contracts/rdmgeraplanvoo.h"
#include "kiv21100/data/ciavootrecho.h"
#include "kiv21100/data/querytexts.h"
#include "kiv21100/data/recordsetlayouts.h"
#include "kiv21100/forecast/capacitycheck.h"
#include "kiv21100/forecast/spinedit.h"
#include "kiv21100/module/controlmakers.h"
#include "kiv21100/module/handlerbinding.h"
#include "kiv21100/module/trataerroservidor.h"

#include "framework/core/kiverror.h"
#include "framework/core/quantitytext.h"
#include "framework/database/adoibquery.h"
#include "framework/forms/rotigeral.h"
#include "framework/host/busyscope.h"
#include "framework/host/dispatcher.h"
#include "framework/host/services.h"
#include "framework/widgets/btnpesquisa.h"
#include "framework/widgets/buttonflat.h"
#include "framework/widgets/dbedit.h"
#include "framework/widgets/dbgrid.h"
#include "framework/widgets/querylookup.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QStyleOptionFocusRect>
#include <QToolTip>
#include <QVBoxLayout>

namespace kiv21100 {

using kiv::runHandler;

namespace {
// Keys the screen takes from the grid even when their handler could not run.
bool screenOwnsKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown
           || (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier));
}

bool editing(const kiv::TClientDataSet &set)
{
    return set.State() == kiv::TClientDataSet::dsEdit || set.State() == kiv::TClientDataSet::dsInsert;
}

// Bound controls stay still until the change is over, on every path.
class ControlsHeld {
public:
    explicit ControlsHeld(kiv::TClientDataSet &set) : m_set(set) { m_set.DisableControls(); }
    ~ControlsHeld() { m_set.EnableControls(); }
    ControlsHeld(const ControlsHeld &) = delete;
    ControlsHeld &operator=(const ControlsHeld &) = delete;

private:
    kiv::TClientDataSet &m_set;
};

// Every row, last to first, gets the aircraft and passes the capacity check as it posts.
void writeEveryRow(kiv::TClientDataSet &forecast, const std::function<void(kiv::TClientDataSet &)> &write)
{
    forecast.Last();
    while (!forecast.Bof()) {
        if (forecast.State() == kiv::TClientDataSet::dsBrowse)
            forecast.Edit();
        write(forecast);
        forecast.Post();
        forecast.Prior();
    }
}

QString text(const kiv::TADOIBQuery &query, const char *field)
{
    return query.FieldByName(QString::fromLatin1(field)).AsString();
}
} // namespace

ForecastController::ForecastController(const ScreenContext &screen, const ScreenParts &parts)
    : QObject(&screen.form), m_screen(screen), m_parts(parts)
{
    setObjectName(QStringLiteral("forecast"));
    cdsPrevPaxTemp = makeDataSet("cdsPrevPaxTemp", definePrevPaxTemp, this);
    dtsPrevPaxTemp = new kiv::TDataSource(QStringLiteral("dtsPrevPaxTemp"), cdsPrevPaxTemp, this);
    qryEquipCia = makeQuery("qryEquipCia", setupQryEquipCia, this);
    qryPrefixo = makeQuery("qryPrefixo", setupQryPrefixo, this);
    m_capacity = new CapacityCheck(this);
}

ForecastController::~ForecastController() = default;

// ---- Controls

void ForecastController::buildLowerBand(QWidget *frame, QHBoxLayout *band)
{
    buildGrid(frame);
    band->addWidget(dbgPrevPaxTemp, 1);
    band->addWidget(buildSources(frame));
    band->addLayout(buildAircraftChange(frame));
}

void ForecastController::buildGrid(QWidget *frame)
{
    dbgPrevPaxTemp = new kiv::TDBGrid(QStringLiteral("dbgPrevPaxTemp"), frame);
    dbgPrevPaxTemp->SetDataSource(dtsPrevPaxTemp);
    dbgPrevPaxTemp->SetColumns({{QStringLiteral("SGCLASSE"), QString(), 58, true},
                                {QStringLiteral("QTTOTPAXATPPT"), QString(), 52, false},
                                {QStringLiteral("QTPAXSBYPPT"), QStringLiteral("Stand-by"), 52, false}});
    dbgPrevPaxTemp->SetShowTitles(true);
    dbgPrevPaxTemp->SetShowIndicator(true);
    dbgPrevPaxTemp->SetColumnsResizable(true);
    dbgPrevPaxTemp->SetGridLines(true);
    dbgPrevPaxTemp->SetAlwaysShowSelection(true);
    dbgPrevPaxTemp->SetTabMovesBetweenCells(false);
    QPalette palette = dbgPrevPaxTemp->palette();
    palette.setColor(QPalette::Base, QToolTip::palette().color(QPalette::ToolTipBase));
    dbgPrevPaxTemp->setPalette(palette);
    // The titles' face, MS Sans Serif 8, is a narrow one; at 10 pixels the faces that stand in
    // for it keep every title inside its 52-pixel column.
    QFont titles(QStringLiteral("MS Sans Serif"));
    titles.setStyleHint(QFont::SansSerif);
    titles.setPixelSize(10);
    dbgPrevPaxTemp->horizontalHeader()->setFont(titles);
    // Titles stay in the title font: a bold title of the current column no longer fits its width.
    dbgPrevPaxTemp->horizontalHeader()->setHighlightSections(false);
}

QWidget *ForecastController::buildSources(QWidget *frame)
{
    auto *sources = new QFrame(frame);
    sources->setObjectName(QStringLiteral("panPrevisao"));
    sources->setFixedWidth(96);
    auto *src = new QVBoxLayout(sources);
    src->setContentsMargins(2, 0, 2, 0);
    src->setSpacing(1);
    auto sourceButton = [&](const char *name, const QString &caption, const QString &hint) {
        auto *b = new kiv::TButtonFlat(QString::fromLatin1(name), sources);
        b->SetCaption(caption);
        b->SetHint(hint);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setFixedHeight(22);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setEnabled(false);
        src->addWidget(b);
        return b;
    };
    sbtPrevHist = sourceButton("sbtPrevHist", QStringLiteral(" -  &Histórico"),
                               QStringLiteral("Gerar previsão pax pelo histórico"));
    sbtPrevHist->Tag = 2;
    sbtPrevMax = sourceButton("sbtPrevMax", QStringLiteral(" -   &Máxima"),
                              QStringLiteral("Gerar previsão pax pela capacidade máxima"));
    sbtPrevMax->Tag = 3;
    btfMedia = sourceButton("btfMedia", QStringLiteral("-  Mé&dia"), QString());
    auto *days = new QHBoxLayout;
    speNrDias = new TSpinEdit(QStringLiteral("speNrDias"), sources); // no limits of its own, starts at 0
    days->addWidget(speNrDias);
    days->addWidget(makeLabel(QStringLiteral("lblDias"), QStringLiteral("dias"), sources));
    src->addLayout(days);
    sbtExcluir = sourceButton("sbtExcluir", QStringLiteral("Exclui Classe"), QStringLiteral("Excluir classe"));
    return sources;
}

QVBoxLayout *ForecastController::buildAircraftChange(QWidget *frame)
{
    auto *equipment = new QVBoxLayout;
    equipment->setSpacing(2);
    auto *grbTrocaEquip = new QGroupBox(QStringLiteral("Troca de Equipamento"), frame);
    grbTrocaEquip->setObjectName(QStringLiteral("grbTrocaEquip"));
    grbTrocaEquip->setFixedWidth(213);
    auto *eq = new QGridLayout(grbTrocaEquip);
    eq->setHorizontalSpacing(2);
    QLabel *lblEquip = makeLabel(QStringLiteral("lblEquip"), QStringLiteral("Equipamento"), grbTrocaEquip);
    dbeEquip = new kiv::TDBEdit(QStringLiteral("dbeEquip"), dtsPrevPaxTemp, QStringLiteral("SGEQUIP"), grbTrocaEquip);
    dbeEquip->setReadOnly(true);
    btpEquip = new kiv::TBtnPesquisa(QStringLiteral("btpEquip"), grbTrocaEquip);
    btpEquip->Title = QStringLiteral("Equipamento");
    btpEquip->EmptyError = QStringLiteral("Não há equipamento cadastrado.");
    btpEquip->Edit = dbeEquip;
    dbeDsEquip =
        new kiv::TDBEdit(QStringLiteral("dbeDsEquip"), dtsPrevPaxTemp, QStringLiteral("DSEQUIP"), grbTrocaEquip);
    dbeDsEquip->setEnabled(false);
    QLabel *lblPrefixo = makeLabel(QStringLiteral("lblPrefixo"), QStringLiteral("Prefixo"), grbTrocaEquip);
    dbePrefixo =
        new kiv::TDBEdit(QStringLiteral("dbePrefixo"), dtsPrevPaxTemp, QStringLiteral("SGPREFIXOPPT"), grbTrocaEquip);
    dbePrefixo->setReadOnly(true);
    btpPrefixo = new kiv::TBtnPesquisa(QStringLiteral("btpPrefixo"), grbTrocaEquip);
    btpPrefixo->Title = QStringLiteral("Prefixo");
    btpPrefixo->EmptyError = QStringLiteral("Não há prefixo cadastrado.");
    btpPrefixo->Edit = dbePrefixo;
    for (QLineEdit *e : std::initializer_list<QLineEdit *>{dbeEquip, dbeDsEquip, dbePrefixo}) {
        e->setMinimumHeight(20);
        QPalette p = e->palette();
        p.setColor(QPalette::Base, QColor(192, 192, 192));
        // The description is disabled but must be read: the text keeps its normal colour.
        p.setColor(QPalette::Disabled, QPalette::Text, p.color(QPalette::Active, QPalette::Text));
        e->setPalette(p);
    }
    // A description longer than the edit shows its start.
    connect(dbeDsEquip, &QLineEdit::textChanged, dbeDsEquip, [edit = dbeDsEquip] { edit->setCursorPosition(0); });
    eq->setVerticalSpacing(2);
    eq->setContentsMargins(4, 0, 4, 1);
    lblEquip->setFixedHeight(14);
    lblPrefixo->setFixedHeight(14);
    eq->setColumnStretch(0, 2);
    eq->setColumnStretch(2, 3);
    eq->addWidget(lblEquip, 0, 0, 1, 3);
    eq->addWidget(dbeEquip, 1, 0);
    eq->addWidget(btpEquip, 1, 1);
    eq->addWidget(dbeDsEquip, 1, 2);
    eq->addWidget(lblPrefixo, 2, 0, 1, 3);
    eq->addWidget(dbePrefixo, 3, 0);
    eq->addWidget(btpPrefixo, 3, 1);
    equipment->addWidget(grbTrocaEquip);

    auto *rgpBreakdown = new QGroupBox(QStringLiteral("Breakdown"), frame);
    rgpBreakdown->setObjectName(QStringLiteral("rgpBreakdown"));
    rgpBreakdown->setFixedWidth(213);
    rgpBreakdown->setFixedHeight(38);
    auto *bd = new QHBoxLayout(rgpBreakdown);
    bd->setContentsMargins(4, 0, 4, 0);
    auto *automatic = new QRadioButton(QStringLiteral("Automática"), rgpBreakdown);
    automatic->setObjectName(QStringLiteral("rbtBreakAutomatica"));
    auto *manual = new QRadioButton(QStringLiteral("Manual"), rgpBreakdown);
    manual->setObjectName(QStringLiteral("rbtBreakManual"));
    bd->addWidget(automatic);
    bd->addWidget(manual);
    rgpBreakdown->setEnabled(false);
    equipment->addWidget(rgpBreakdown);
    return equipment;
}

void ForecastController::bindEvents()
{
    QObject *screen = &m_screen.form;

    // Grid
    dbgPrevPaxTemp->OnKeyDown = [this, screen](QKeyEvent *event) {
        bool consumed = false;
        if (!runHandler(screen, [&] { consumed = dbgPrevPaxTempKeyDown(event); }))
            consumed = screenOwnsKey(event);
        return consumed;
    };
    dbgPrevPaxTemp->OnDrawColumnCell = [this](QPainter *painter, const QRect &rect, int column,
                                              const kiv::TDBGrid::CellState &state) {
        dbgPrevPaxTempDrawColumnCell(painter, rect, column, state.selected, state.focused);
    };
    bindPartHandler(sbtExcluir, &QToolButton::clicked, screen, this, &ForecastController::sbtExcluirClick);
    // While the screen is destroyed the record set outlives the buttons and still tells the
    // link it closes.
    dtsPrevPaxTemp->OnStateChange = [this, buttons = QPointer<QWidget>(sbtExcluir)](kiv::TDataSource &) {
        if (buttons)
            dtsPrevPaxTempStateChange();
    };

    // Record set and fields; their failures reach the operation that posted or typed
    cdsPrevPaxTemp->BeforeInsert = [this](kiv::TClientDataSet &) { cdsPrevPaxTempBeforeInsert(); };
    cdsPrevPaxTemp->BeforePost = [this](kiv::TClientDataSet &) { cdsPrevPaxTempBeforePost(); };
    cdsPrevPaxTemp->AfterPost = [this](kiv::TClientDataSet &) { cdsPrevPaxTempAfterPost(); };
    cdsPrevPaxTemp->AfterDelete = [this](kiv::TClientDataSet &) { cdsPrevPaxTempAfterDelete(); };
    kiv::TField *pax = cdsPrevPaxTemp->FieldByName(QStringLiteral("QTTOTPAXATPPT"));
    pax->OnSetText = [this](kiv::TField &field, const QString &typed) {
        cdsPrevPaxTempQTTOTPAXATPPTSetText(field, typed);
    };
    pax->OnChange = [this](kiv::TField &) { cdsPrevPaxTempQTTOTPAXATPPTChange(); };
    cdsPrevPaxTemp->FieldByName(QStringLiteral("QTPAXSBYPPT"))->OnSetText =
        [this](kiv::TField &field, const QString &typed) { cdsPrevPaxTempQTPAXSBYPPTSetText(field, typed); };

    // Sources: history and maximum share one handler and tell it which button was pressed
    connect(sbtPrevHist, &QToolButton::clicked, this,
            [this, screen] { runHandler(screen, [this] { sbtPrevHistClick(sbtPrevHist); }); });
    connect(sbtPrevMax, &QToolButton::clicked, this,
            [this, screen] { runHandler(screen, [this] { sbtPrevHistClick(sbtPrevMax); }); });
    bindPartHandler(btfMedia, &QToolButton::clicked, screen, this, &ForecastController::btfMediaClick);

    // Equipment and prefix change
    qryEquipCia->BeforeOpen = [this](kiv::TADOIBQuery &) { qryEquipCiaBeforeOpen(); };
    qryPrefixo->BeforeOpen = [this](kiv::TADOIBQuery &) { qryPrefixoBeforeOpen(); };
    m_equipLookup = std::make_unique<kiv::QueryLookup>(*qryEquipCia);
    m_prefixoLookup = std::make_unique<kiv::QueryLookup>(*qryPrefixo);
    btpEquip->DataSource = m_equipLookup.get();
    btpPrefixo->DataSource = m_prefixoLookup.get();
    btpEquip->BeforePesq = [this] { btpEquipBeforePesq(); };
    btpEquip->AfterPesq = [this] { btpEquipAfterPesq(); };
    btpPrefixo->BeforePesq = [this] { btpPrefixoBeforePesq(); };
    btpPrefixo->AfterPesq = [this] { btpPrefixoAfterPesq(); };
    bindPartHandler(btpEquip, &QToolButton::clicked, screen, this, &ForecastController::btpEquipClick);
    bindPartHandler(btpPrefixo, &QToolButton::clicked, screen, this, &ForecastController::btpPrefixoClick);
}

// ---- What the other parts ask

int ForecastController::numberOfDays() const
{
    bool ok = false;
    const QString typed = speNrDias->text(); // as typed: an empty box does not convert
    const int days = typed.trimmed().toInt(&ok);
    if (!ok)
        throw kiv::ConversionError(QStringLiteral("'%1' não é um valor inteiro válido.").arg(typed));
    return days;
}

void ForecastController::load(const TCiaVooTrecho &leg)
{
    QDateTime dtDecolVoo = leg.DTDECOLVOO;
    cdsPrevPaxTemp->SetData(
        m_screen.server.GetPrevPaxTemp(leg.CDFILIAL, leg.CDCIA, leg.NRVOO, leg.CDTRECHO, dtDecolVoo));
}

void ForecastController::showNone()
{
    cdsPrevPaxTemp->Close();
    cdsPrevPaxTemp->CreateDataSet();
    enableButtons();
}

void ForecastController::enableButtons()
{
    const bool rows = cdsPrevPaxTemp->Active() && cdsPrevPaxTemp->RecordCount() > 0;
    for (kiv::TButtonFlat *b : {sbtPrevHist, sbtPrevMax, btfMedia, sbtExcluir})
        b->setEnabled(rows);
}

void ForecastController::setLinked(bool linked) { dtsPrevPaxTemp->SetEnabled(linked); }

void ForecastController::openLookups()
{
    qryEquipCia->Open(); // an open query stays as it is
    qryPrefixo->Open();
}

void ForecastController::closeLookups()
{
    qryEquipCia->Close();
    qryPrefixo->Close();
}

void ForecastController::clear()
{
    closeLookups();
    cdsPrevPaxTemp->Close();
    dbeEquip->clear();
    dbeDsEquip->clear();
    dbePrefixo->clear();
}

void ForecastController::postEdit()
{
    if (editing(*cdsPrevPaxTemp))
        cdsPrevPaxTemp->Post();
}

void ForecastController::saveEdit()
{
    if (!editing(*cdsPrevPaxTemp))
        return;
    cdsPrevPaxTemp->Post();
    if (cdsPrevPaxTemp->ChangeCount() > 0)
        sendChanges();
}

bool ForecastController::shows(const TCiaVooTrecho &leg) const
{
    return leg.CDCIA == rowText("CDCIAPPT") && leg.NRVOO == rowText("NRVOOPPT")
           && leg.CDTRECHO == rowText("CDTRECHOPPT");
}

void ForecastController::focusGrid() { dbgPrevPaxTemp->setFocus(); }

void ForecastController::openPassengerCell()
{
    const QList<kiv::GridColumn> columns = dbgPrevPaxTemp->Columns();
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).fieldName.toUpper() == QLatin1String("QTTOTPAXATPPT")) {
            dbgPrevPaxTemp->setFocus();
            dbgPrevPaxTemp->SetSelectedIndex(i);
            dbgPrevPaxTemp->SetEditorMode(true);
            return;
        }
    }
}

void ForecastController::deleteClassIfAllowed()
{
    if (sbtExcluir->isEnabled())
        sbtExcluirClick();
}

QString ForecastController::rowText(const char *field) const
{
    return cdsPrevPaxTemp->FieldByName(QString::fromLatin1(field))->AsString();
}

// ---- The grid: its keys, the drawing of its cells, the forecast buttons that follow the
// data link's state, and the refusal of new rows (classes come from the server only).

bool ForecastController::dbgPrevPaxTempKeyDown(QKeyEvent *event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Delete:
        if (!ctrl)
            return false;
        // Consumed whatever the deletion does: the grid's own deletion and question never run.
        kiv::runReporting([this] { sbtExcluirClick(); });
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (ctrl && editing(*cdsPrevPaxTemp))
            cdsPrevPaxTemp->Post();
        return false;
    case Qt::Key_PageUp: m_parts.selection->stepCurrentFlight(-1); return true; // the grid never scrolls by pages
    case Qt::Key_PageDown: m_parts.selection->stepCurrentFlight(1); return true;
    default: return false;
    }
}

void ForecastController::dtsPrevPaxTempStateChange()
{
    const bool enabled = dtsPrevPaxTemp->State() == kiv::TClientDataSet::dsBrowse && cdsPrevPaxTemp->RecordCount() > 0;
    for (kiv::TButtonFlat *b : {sbtExcluir, sbtPrevHist, sbtPrevMax, btfMedia})
        b->setEnabled(enabled);
}

void ForecastController::dbgPrevPaxTempDrawColumnCell(QPainter *painter, const QRect &rect, int column, bool selected,
                                                      bool focused)
{
    painter->fillRect(rect, QToolTip::palette().color(QPalette::ToolTipBase));
    if (selected) {
        painter->fillRect(rect, Qt::black);
        painter->setPen(Qt::white);
    } else {
        painter->setPen(dbgPrevPaxTemp->palette().color(QPalette::Text));
    }
    painter->setFont(dbgPrevPaxTemp->font());
    if (const kiv::TField *field = dbgPrevPaxTemp->Model()->ColumnField(column))
        painter->drawText(rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, field->Text());
    if (focused) {
        QStyleOptionFocusRect option;
        option.initFrom(dbgPrevPaxTemp);
        option.rect = rect;
        dbgPrevPaxTemp->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, painter, dbgPrevPaxTemp);
    }
}

// Deleting a class of the forecast on display; the deletion is sent at once.
void ForecastController::sbtExcluirClick()
{
    const kiv::TMessages &messages = *m_screen.form.msgPadrao;
    if (cdsPrevPaxTemp->RecordCount() == 0) {
        kiv::MensErro(messages.Msg(QStringLiteral("No_Dados")), true);
        return;
    }
    const QString question = formatMessage(messages.Msg(QStringLiteral("Excl")), rowText("SGCLASSE"));
    if (kiv::host().messageBox(question, kiv::MsgType::Confirmation, kiv::mbYes | kiv::mbNo, 0) == kiv::mrYes)
        cdsPrevPaxTemp->Delete(); // cdsPrevPaxTempAfterDelete sends it
}

// ---- The record set: the capacity check of every post, the changes sent, the quantities
// typed.

void ForecastController::cdsPrevPaxTempBeforeInsert() { throw kiv::Abort(); }

// A total above the capacity needs the operator's word.
void ForecastController::cdsPrevPaxTempBeforePost()
{
    const double capacity = m_capacity->capacityOf(*cdsPrevPaxTemp);
    const qint64 total = qint64(cdsPrevPaxTemp->FieldByName(QStringLiteral("QTTOTPAXATPPT"))->AsInteger())
                         + cdsPrevPaxTemp->FieldByName(QStringLiteral("QTPAXSBYPPT"))->AsInteger();
    if (total <= capacity)
        return;
    if (m_screen.form.msgPadrao->ShowMsg(QStringLiteral("Qtde_Maior_Suportada"), kiv::MsgType::Confirmation,
                                         kiv::mbYes | kiv::mbNo, 0)
        == kiv::mrYes)
        return;
    // Refused: the row takes back its values and the post ends without a word.
    cdsPrevPaxTemp->Cancel();
    throw kiv::Abort();
}

// Sends the change log as one delta and merges it. On any failure the busy animation is
// hidden, every pending change is undone and the error goes on unchanged.
void ForecastController::sendChanges()
{
    kiv::BusyScope busy(kiv::MainForm(), 1);
    try {
        m_screen.server.SetPrevPaxTemp(cdsPrevPaxTemp->Delta());
        busy.hide();
        cdsPrevPaxTemp->MergeChangeLog();
    } catch (...) {
        busy.hide();
        // The server kept nothing of the call: the rows go back to what it holds.
        cdsPrevPaxTemp->CancelUpdates();
        throw;
    }
}

void ForecastController::cdsPrevPaxTempAfterPost()
{
    // Only a post made in the grid goes at once; one made elsewhere waits for the next send.
    QWidget *active = m_screen.form.focusWidget();
    const bool inGrid = active && (active == dbgPrevPaxTemp || dbgPrevPaxTemp->isAncestorOf(active));
    if (cdsPrevPaxTemp->ChangeCount() > 0 && inGrid)
        sendChanges();
}

void ForecastController::cdsPrevPaxTempAfterDelete()
{
    if (cdsPrevPaxTemp->ChangeCount() > 0)
        sendChanges();
}

void ForecastController::cdsPrevPaxTempQTTOTPAXATPPTSetText(kiv::TField &, const QString &typed)
{
    cdsPrevPaxTemp->FieldByName(QStringLiteral("QTTOTPAXATPPT"))->SetAsFloat(kiv::QuantidadeDigitada(typed));
}

void ForecastController::cdsPrevPaxTempQTPAXSBYPPTSetText(kiv::TField &, const QString &typed)
{
    cdsPrevPaxTemp->FieldByName(QStringLiteral("QTPAXSBYPPT"))->SetAsFloat(kiv::QuantidadeDigitada(typed));
}

// A new passenger figure marks the row as the operator's own.
void ForecastController::cdsPrevPaxTempQTTOTPAXATPPTChange()
{
    if (editing(*cdsPrevPaxTemp))
        cdsPrevPaxTemp->FieldByName(QStringLiteral("IDTPPREVPPT"))->SetAsString(QStringLiteral("3"));
}

// ---- Sources: forecasts rebuilt by the server for the highlighted selected flights, from
// history (kind 2), from the maximum capacity (kind 3) or as an average over a number of
// days (kind 5).

void ForecastController::buildForecast(const QString &kind)
{
    const QString list = forecastFlightList(m_parts.selection->selectedLegs());
    if (!list.isEmpty()) {
        kiv::BusyScope busy(kiv::MainForm(), 1);
        try {
            // Every flight gets the aircraft of the forecast on display.
            m_screen.server.GeraPrevPax(m_parts.selection->branch(), list, kind, rowText("CDEQUIPPPT"),
                                        rowText("SGPREFIXOPPT"), QDateTime::currentDateTime(), numberOfDays());
            busy.hide();
        } catch (...) {
            busy.hide();
            TrataErroServidor(std::current_exception(), *m_screen.form.msgPadrao);
        }
    }
    if (const TCiaVooTrecho *leg = m_parts.selection->currentLeg()) {
        kiv::BusyScope busy(kiv::MainForm(), 6);
        load(*leg);
    }
    // Ready for corrections; with the data link off no control takes the request.
    dbgPrevPaxTemp->SetSelectedIndex(dbgPrevPaxTemp->ColumnOfField(QStringLiteral("QTTOTPAXATPPT")));
    cdsPrevPaxTemp->FieldByName(QStringLiteral("QTTOTPAXATPPT"))->FocusControl();
}

// Raises (the action does not go on) when no selected flight has the focus mark.
void ForecastController::requireMarkedFlight() const
{
    if (!m_parts.selection->hasMarkedFlight())
        kiv::MensErro(m_screen.form.msgPadrao->Msg(QStringLiteral("No_Voo_Selec")), true);
}

void ForecastController::sbtPrevHistClick(QObject *sender)
{
    auto *button = qobject_cast<kiv::TButtonFlat *>(sender);
    if (!button)
        button = sbtPrevHist;
    requireMarkedFlight();
    buildForecast(QString::number(button->Tag));
}

void ForecastController::btfMediaClick()
{
    // Only the exact text "0" is refused; "00" or a negative number go as typed.
    if (speNrDias->text() == QLatin1String("0")) {
        speNrDias->setFocus();
        kiv::MensErro(m_screen.form.msgPadrao->Msg(QStringLiteral("NRDIAS_INF")), true);
        return;
    }
    requireMarkedFlight();
    buildForecast(QStringLiteral("5"));
}

// ---- Equipment and prefix: the lookups list what the airline of the forecast on display
// has at its branch. A picked one is applied either by the server, which rebuilds the
// classes of every highlighted flight for the new aircraft, or on the forecast on display,
// which keeps its classes and only records the aircraft on each of its rows.

QString ForecastController::forecastBranch() const
{
    if (!cdsPrevPaxTemp->Active() || cdsPrevPaxTemp->IsEmpty())
        return {};
    return rowText("CDFILIAL");
}

void ForecastController::qryEquipCiaBeforeOpen()
{
    qryEquipCia->ParamByName(QStringLiteral("P_CDFILIAL")).SetAsString(forecastBranch());
}

void ForecastController::qryPrefixoBeforeOpen()
{
    qryPrefixo->ParamByName(QStringLiteral("P_CDFILIAL")).SetAsString(forecastBranch());
}

void ForecastController::btpEquipClick() { btpEquip->Pesquisa(); }

void ForecastController::btpPrefixoClick() { btpPrefixo->Pesquisa(); }

void ForecastController::btpEquipBeforePesq()
{
    requireMarkedFlight();
    qryEquipCia->Close();
    qryEquipCia->ParamByName(QStringLiteral("P_CDCIAPPT")).SetAsString(rowText("CDCIAPPT"));
    qryEquipCia->Open();
}

void ForecastController::btpPrefixoBeforePesq()
{
    requireMarkedFlight();
    qryPrefixo->Close();
    qryPrefixo->ParamByName(QStringLiteral("P_CDCIA")).SetAsString(rowText("CDCIAPPT"));
    // The prefixes of the equipment already on the row; a row without one lists none.
    qryPrefixo->ParamByName(QStringLiteral("P_CDEQUIP")).SetAsString(rowText("CDEQUIPPPT"));
    qryPrefixo->Open();
}

void ForecastController::changeAircraft(const char *questionKey, const std::function<void()> &rebuildOnServer,
                                        const RowWriter &write)
{
    ControlsHeld held(*cdsPrevPaxTemp);
    try {
        if (kiv::host().messageBox(m_screen.form.msgPadrao->Msg(QString::fromLatin1(questionKey)),
                                   kiv::MsgType::Confirmation, kiv::mbYes | kiv::mbNo, 0)
            == kiv::mrYes) {
            rebuildOnServer();
            return;
        }
        writeEveryRow(*cdsPrevPaxTemp, write);
        // Posts made while the grid was not the active control are still pending.
        if (cdsPrevPaxTemp->ChangeCount() > 0)
            sendChanges();
    } catch (...) {
        // A refused capacity question or a failed send: what was not sent goes back.
        if (cdsPrevPaxTemp->ChangeCount() > 0)
            cdsPrevPaxTemp->CancelUpdates();
        throw;
    }
}

void ForecastController::btpEquipAfterPesq()
{
    const QString cdEquip = text(*qryEquipCia, "CDEQUIP");
    const QString sgEquip = text(*qryEquipCia, "SGEQUIP");
    const QString dsEquip = text(*qryEquipCia, "DSEQUIP");
    changeAircraft(
        "Conf_AtuaCla_Eq", [&] { AtualizaPrefEqui(cdEquip, QString()); },
        [&](kiv::TClientDataSet &row) {
            row.FieldByName(QStringLiteral("SGEQUIP"))->SetAsString(sgEquip);
            row.FieldByName(QStringLiteral("DSEQUIP"))->SetAsString(dsEquip);
            row.FieldByName(QStringLiteral("CDEQUIPPPT"))->SetAsString(cdEquip);
            // the old prefix belonged to the old aircraft
            row.FieldByName(QStringLiteral("SGPREFIXOPPT"))->SetAsString(QString());
        });
}

void ForecastController::btpPrefixoAfterPesq()
{
    const QString sgPrefixo = text(*qryPrefixo, "SGPREFIXO");
    changeAircraft(
        "Conf_AtuaCla_Pr", [&] { AtualizaPrefEqui(rowText("CDEQUIPPPT"), sgPrefixo); },
        [&](kiv::TClientDataSet &row) { row.FieldByName(QStringLiteral("SGPREFIXOPPT"))->SetAsString(sgPrefixo); });
}

void ForecastController::AtualizaPrefEqui(const QString &CDEQUIP, const QString &SGPREFIXO)
{
    kiv::BusyScope busy;
    try {
        const QString list = branchFlightList(m_parts.selection->selectedLegs());
        if (!list.isEmpty()) {
            busy.show(kiv::MainForm(), 1);
            // The server may write into these; the screen does not read them back.
            QString equip = CDEQUIP;
            QString prefix = SGPREFIXO;
            m_screen.server.AtualizaPrefEqui(m_parts.selection->branch(), list, equip, prefix, numberOfDays());
            busy.hide();
        }
        if (const TCiaVooTrecho *leg = m_parts.selection->currentLeg()) {
            busy.show(kiv::MainForm(), 6);
            load(*leg);
            busy.hide();
        }
    } catch (...) {
        busy.hide();
        TrataErroServidor(std::current_exception(), *m_screen.form.msgPadrao);
    }
}

} // namespace kiv21100
