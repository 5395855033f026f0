#include "kiv21100/generation/generationcontroller.h"
#include "kiv21100/contracts/rdmgeraplanvoo.h"
#include "kiv21100/data/ciavootrecho.h"
#include "kiv21100/data/recordsetlayouts.h"
#include "kiv21100/generation/frmconfoper.h"
#include "kiv21100/generation/frmvooszerados.h"
#include "kiv21100/module/controlmakers.h"
#include "kiv21100/module/handlerbinding.h"
#include "kiv21100/module/modulevars.h"
#include "kiv21100/module/trataerroservidor.h"

#include "framework/core/kiverror.h"
#include "framework/forms/rotigeral.h"
#include "framework/host/busyscope.h"
#include "framework/host/dispatcher.h"
#include "framework/host/formregistry.h"
#include "framework/host/services.h"
#include "framework/widgets/buttonflat.h"
#include "framework/widgets/dbgrid.h"
#include "framework/widgets/pictures.h"

#include <QBitmap>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QStyleOptionFocusRect>
#include <QToolTip>
#include <QVBoxLayout>
#include <functional>

namespace kiv21100 {

namespace {
const QColor kTransparentOlive(128, 128, 0);

// A 16 x 16 padlock picture for the served-flights panel.
QPixmap padlock(bool closed)
{
    QPixmap pm(16, 16);
    pm.fill(closed ? kTransparentOlive : QColor(192, 192, 192));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.5));
    if (closed)
        p.drawArc(QRect(4, 1, 8, 9), 0, 180 * 16);
    else
        p.drawArc(QRect(7, 0, 8, 9), 0, 180 * 16);
    p.setBrush(QColor(218, 165, 32));
    p.drawRect(QRect(3, 7, 10, 8));
    if (!closed) {
        p.setPen(QPen(Qt::yellow, 1.5));
        p.drawLine(1, 1, 3, 3);
        p.drawLine(0, 4, 2, 4);
    }
    return pm;
}

// The picture of a holder with its olive pixels left out.
QPixmap withoutOlive(const QLabel *holder)
{
    QPixmap picture = holder->pixmap();
    picture.setMask(picture.createMaskFromColor(kTransparentOlive, Qt::MaskInColor));
    return picture;
}

// The two panels: read-only rows in the list face, without titles or lines.
// The face comes first: the column widths are measured in it.
void setUpPanel(kiv::TDBGrid *panel, kiv::TDataSource *link)
{
    panel->setFont(listFont());
    panel->SetDataSource(link);
    panel->SetReadOnly(true);
    panel->SetRowSelect(true);
    panel->SetAlwaysShowSelection(true);
    panel->SetShowTitles(false);
    panel->SetShowIndicator(false);
    panel->SetGridLines(false);
}

kiv::TField *cellField(const kiv::TDBGrid &grid, int column) { return grid.Model()->ColumnField(column); }

void drawPanelCell(kiv::TDBGrid &grid, QPainter *painter, const QRect &rect, int column, bool selected, bool focused,
                   const QColor &selectionColour, const QPixmap &picture = QPixmap())
{
    painter->fillRect(rect, QToolTip::palette().color(QPalette::ToolTipBase));
    if (selected) {
        painter->fillRect(rect, selectionColour);
        painter->setPen(Qt::white);
    } else {
        painter->setPen(grid.palette().color(QPalette::Text));
    }
    painter->setFont(grid.font());
    if (!picture.isNull())
        painter->drawPixmap(QPoint(rect.left() + 4, rect.top()), picture); // in place of the text
    else if (const kiv::TField *field = cellField(grid, column))
        painter->drawText(rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, field->Text());
    if (focused) {
        QStyleOptionFocusRect option;
        option.initFrom(&grid);
        option.rect = rect;
        grid.style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, painter, &grid);
    }
}

// A double click anywhere on a grid, also where it has no rows (the view's own signal comes
// only from a cell).
class DoubleClickHook final : public QObject {
public:
    DoubleClickHook(kiv::TDBGrid *grid, std::function<void()> action) : QObject(grid), m_action(std::move(action))
    {
        grid->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick)
            m_action();
        return false;
    }

private:
    std::function<void()> m_action;
};

bool hasRows(const kiv::TClientDataSet &ds) { return ds.Active() && ds.RecordCount() > 0; }

// Airline, flight and bases of the current zero-quantity row, as the entry texts write them.
QString searchText(const kiv::TClientDataSet &zeros)
{
    QStringList parts;
    for (const char *name : {"SGCIA", "NRVOOPPT", "SGBASEORI", "SGBASEDES"}) {
        const kiv::TField *f = zeros.FieldByName(QString::fromLatin1(name));
        parts << Ajusta_Branco(f->AsString(), f->Size());
    }
    return parts.join(QLatin1Char(' '));
}

// The entry text without its time part and the blank that joins it: the time stands last
// (order "Cia") or first (order "Hora Vôo"), five characters or none. Both places are tried,
// since the order that built the entries may differ from what the selector shows now.
bool sameFlight(const QString &entryText, const QString &search)
{
    const int timeLength = int(entryText.size() - search.size()) - 1;
    if (timeLength < 0 || timeLength > 5)
        return false;
    return entryText.startsWith(search + QLatin1Char(' '), Qt::CaseInsensitive)
           || entryText.endsWith(QLatin1Char(' ') + search, Qt::CaseInsensitive);
}

// Lets pending window messages run; failures of the handlers it runs are theirs.
void processMessagesQuietly()
{
    try {
        kiv::ProcessMessages();
    } catch (...) {
        // handlers run by the event loop report their own failures
    }
}
} // namespace

GenerationController::GenerationController(const ScreenContext &screen, const ScreenParts &parts)
    : QObject(&screen.form), m_screen(screen), m_parts(parts)
{
    setObjectName(QStringLiteral("generation"));
    cdsVooProd = makeDataSet("cdsVooProd", defineVooProd, this);
    cdsVooAtendidos = makeDataSet("cdsVooAtendidos", defineVooAtendidos, this);
    cdsPrevPaxTempZerada = makeDataSet("cdsPrevPaxTempZerada", definePrevPaxTempZerada, this);
    cdsParamComisAux = makeDataSet("cdsParamComisAux", defineParamComis, this);
    dtsqryVooProd = new kiv::TDataSource(QStringLiteral("dtsqryVooProd"), cdsVooProd, this);
    dtsVoo_Atendidos = new kiv::TDataSource(QStringLiteral("dtsVoo_Atendidos"), cdsVooAtendidos, this);
    dtsPrevPaxTempZerada = new kiv::TDataSource(QStringLiteral("dtsPrevPaxTempZerada"), cdsPrevPaxTempZerada, this);
}

GenerationController::~GenerationController() = default;

// ---- Controls

void GenerationController::buildSideButtons()
{
    QWidget *form = &m_screen.form;
    sbtAltPlanVoo = makeFlat(QStringLiteral("sbtAltPlanVoo"), QStringLiteral("Alteração do Plano de Vôo"),
                             kiv::picture(kiv::Picture::PlanChange), form);
    sbtEmiteDelivery = makeFlat(QStringLiteral("sbtEmiteDelivery"), QStringLiteral("Emissão do Delivery "),
                                kiv::picture(kiv::Picture::DeliveryIssue), form);
    btfManutDel = makeFlat(QStringLiteral("btfManutDel"), QStringLiteral("Manutenção do Delivery"),
                           kiv::picture(kiv::Picture::DeliveryMaintenance), form);
    for (kiv::TButtonFlat *b : {sbtAltPlanVoo, sbtEmiteDelivery, btfManutDel}) {
        b->setFixedSize(44, 36);
        b->setEnabled(false);
        m_screen.form.addMenuButton(b);
    }
}

void GenerationController::buildPlans(QWidget *frame, QHBoxLayout *band)
{
    auto *generation = new QVBoxLayout;
    generation->setSpacing(2);
    generation->addStretch(1);
    sbtGeraPlano = makeFlat(QStringLiteral("sbtGeraPlano"), QStringLiteral("Gerar Plano de Vôo"),
                            kiv::picture(kiv::Picture::Generate), frame);
    GerPlanCancel = makeFlat(QStringLiteral("GerPlanCancel"), QStringLiteral("Gerar Plano de Vôo Cancelado"),
                             kiv::picture(kiv::Picture::GenerateCancelled), frame);
    for (kiv::TButtonFlat *b : {sbtGeraPlano, GerPlanCancel}) {
        b->setFixedSize(25, 25);
        generation->addWidget(b);
    }
    generation->addStretch(1);
    band->addLayout(generation);

    QLabel *lblVooProd = makeLabel(QStringLiteral("lblVooProd"), QStringLiteral("Planos de Vôo Gerados"), frame);
    dbgVooProd = new kiv::TDBGrid(QStringLiteral("dbgVooProd"), frame);
    setUpPanel(dbgVooProd, dtsqryVooProd);
    dbgVooProd->SetColumns({{QStringLiteral("SGCIA")},
                            {QStringLiteral("NRVOO")},
                            {QStringLiteral("SGBASEORI")},
                            {QStringLiteral("SGBASEDES")},
                            {QStringLiteral("HRDECOLVOO")}});
    dbgVooProd->setFocusPolicy(Qt::ClickFocus); // out of the tab order
    band->addLayout(makeColumn(lblVooProd, dbgVooProd, 243));
}

void GenerationController::buildServed(QWidget *frame, QHBoxLayout *band)
{
    QLabel *lblVooAtendidos = makeLabel(QStringLiteral("lblVooAtendidos"), QStringLiteral("Vôos Atendidos"), frame);
    dbgVoo_Atendidos = new kiv::TDBGrid(QStringLiteral("dbgVoo_Atendidos"), frame);
    setUpPanel(dbgVoo_Atendidos, dtsVoo_Atendidos);
    imgVazio = makeLabel(QStringLiteral("imgVazio"), QString(), dbgVoo_Atendidos);
    imgVazio->setPixmap(padlock(false));
    imgVazio->hide();
    imgFechado = makeLabel(QStringLiteral("imgFechado"), QString(), dbgVoo_Atendidos);
    imgFechado->setPixmap(padlock(true));
    imgFechado->hide();
    band->addLayout(makeColumn(lblVooAtendidos, dbgVoo_Atendidos, 249));
}

void GenerationController::bindEvents()
{
    QObject *screen = &m_screen.form;

    // Generation
    bindPartHandler(sbtGeraPlano, &QToolButton::clicked, screen, this, &GenerationController::sbtGeraPlanoClick);
    bindPartHandler(GerPlanCancel, &QToolButton::clicked, screen, this, &GenerationController::GerPlanCancelClick);
    cdsPrevPaxTempZerada->OnNewRecord = [this](kiv::TClientDataSet &) { cdsPrevPaxTempZeradaNewRecord(); };

    // Panels
    cdsVooProd->AfterScroll = [this](kiv::TClientDataSet &) { cdsVooProdAfterScroll(); };
    dbgVooProd->OnDrawColumnCell = [this](QPainter *p, const QRect &r, int column, const kiv::TDBGrid::CellState &s) {
        dbgVooProdDrawColumnCell(p, r, column, s.selected, s.focused);
    };
    dbgVoo_Atendidos->OnDrawColumnCell = [this](QPainter *p, const QRect &r, int column,
                                                const kiv::TDBGrid::CellState &s) {
        dbgVoo_AtendidosDrawColumnCell(p, r, column, s.selected, s.focused);
    };

    // Linked screens
    bindPartHandler(sbtAltPlanVoo, &QToolButton::clicked, screen, this, &GenerationController::sbtAltPlanVooClick);
    bindPartHandler(sbtEmiteDelivery, &QToolButton::clicked, screen, this,
                    &GenerationController::sbtEmiteDeliveryClick);
    bindPartHandler(btfManutDel, &QToolButton::clicked, screen, this, &GenerationController::btfManutDelClick);
    new DoubleClickHook(dbgVooProd, [this, screen] { kiv::runHandler(screen, [this] { dbgVooProdDblClick(); }); });
    new DoubleClickHook(dbgVoo_Atendidos,
                        [this, screen] { kiv::runHandler(screen, [this] { dbgVoo_AtendidosDblClick(); }); });
}

// ---- What the other parts ask

void GenerationController::loadPanels(const RefreshPackets &packets)
{
    cdsVooProd->SetData(packets.vooProd());
    cdsVooAtendidos->SetData(packets.vooAtendidos());
    btfManutDel->setEnabled(cdsVooAtendidos->RecordCount() > 0 && kiv::ModuloAtiv() == 1);
}

void GenerationController::closePanels()
{
    cdsVooProd->Close();
    cdsVooAtendidos->Close();
    for (kiv::TButtonFlat *b : {sbtAltPlanVoo, sbtEmiteDelivery, btfManutDel})
        b->setEnabled(false);
}

void GenerationController::enableLinkedScreens()
{
    sbtAltPlanVoo->setEnabled(true);
    sbtEmiteDelivery->setEnabled(true);
}

void GenerationController::showTimeOf(bool production)
{
    const QString from = production ? QStringLiteral("HRDECOLVOO") : QStringLiteral("HRPRODVOO");
    const QString to = production ? QStringLiteral("HRPRODVOO") : QStringLiteral("HRDECOLVOO");
    const QList<kiv::GridColumn> columns = dbgVooProd->Columns();
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).fieldName.compare(from, Qt::CaseInsensitive) == 0)
            dbgVooProd->SetColumnField(i, to);
    }
}

// ---- Keys

void GenerationController::shortcut(const QKeyEvent *event)
{
    // The whole table is this screen's, the help key included, so the base form's own key
    // handling is not run as well.
    const int key = event->key();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (key == Qt::Key_C && ctrl) {
        m_parts.forecast->focusGrid();
    } else if ((key == Qt::Key_Return || key == Qt::Key_Enter) && ctrl) {
        sbtGeraPlanoClick();
    } else if (key == Qt::Key_F1) {
        m_screen.form.sbtHelpClick();
    } else if (key == Qt::Key_F6) {
        m_parts.selection->refresh(); // also while the refresh button is disabled
    } else if (key == Qt::Key_F4) {
        m_parts.forecast->deleteClassIfAllowed();
    } else if (key == Qt::Key_Z && ctrl) {
        revisaVoosZerados();
    }
}

// ---- Generation: the highlighted selected flights go to the server in one call, normally
// or as already cancelled, and the whole screen is built again afterwards.

void GenerationController::sbtGeraPlanoClick()
{
    const auto atEnd = qScopeGuard(processMessagesQuietly); // on every path
    const kiv::TMessages &messages = *m_screen.form.msgPadrao;

    if (m_parts.selection->selectedLegs().isEmpty())
        kiv::MensErro(messages.Msg(QStringLiteral("No_Voo_Selec")), true);

    // A forecast cell still being edited is saved first; a refused check ends here.
    m_parts.forecast->postEdit();

    // Last entry first: the lines stand in the reverse of the display order.
    const QString flightList = branchFlightList(m_parts.selection->selectedLegs());

    if (boGeraCancelado
        && messages.ShowMsg(QStringLiteral("conf_GerCancel"), kiv::MsgType::Confirmation, kiv::mbYes | kiv::mbNo, 0)
               != kiv::mrYes)
        return;

    if (!Vd_PeriodoFaturamento())
        return;

    kiv::ProcessMessages();
    kiv::BusyScope busy(kiv::MainForm(), 1);
    try {
        m_screen.server.GeraPlanoVoo(flightList, m_parts.selection->branch(), kiv::Operador(), boGeraCancelado);
        m_parts.selection->rebuild();
        busy.hide();
    } catch (...) {
        busy.hide();
        kiv::ProcessMessages();
        TrataErroServidor(std::current_exception(), messages);
    }
}

void GenerationController::GerPlanCancelClick()
{
    // The busy animation of the generation is hidden by its own scope on every path; the flag
    // goes back on every path too.
    const QScopedValueRollback<bool> cancelled(boGeraCancelado, true);
    sbtGeraPlanoClick();
}

// The billing-period lock: plans dated on or before the branch's lock date belong to a
// closed billing period and are generated only with the password of an operator of the
// authorising group.
bool GenerationController::Vd_PeriodoFaturamento()
{
    {
        kiv::BusyScope busy(kiv::MainForm(), 6);
        cdsParamComisAux->SetData(m_screen.server.getParamComis(m_parts.selection->branch()));
    }
    const kiv::TField *lockDate = cdsParamComisAux->FieldByName(QStringLiteral("DTBLOQDEL"));
    if (kiv::EmptyString(lockDate->AsString()))
        return true;
    if (m_parts.selection->planDay() > lockDate->AsDateTime().date())
        return true;

    const QString group = cdsParamComisAux->FieldByName(QStringLiteral("CDGRUPOPALTDEL"))->AsString();
    if (group.isEmpty())
        kiv::MensErro(m_screen.form.msgPadrao->Msg(QStringLiteral("Periodo_bloq")), true);
    CriaConfOper(group);
    // Read before any further window message: the closed dialog is released by then.
    return frmConfOper && frmConfOper->boConfirmado;
}

// The zero-quantity review (Ctrl+Z): the classes without passengers in the dialog, then the
// flight of the dialog's current row becomes the current flight, its passenger cell open.
void GenerationController::revisaVoosZerados()
{
    frmVoosZerados = new TfrmVoosZerados(&m_screen.form, *cdsPrevPaxTempZerada, m_screen.server);
    const auto release = qScopeGuard([] { delete frmVoosZerados.data(); }); // whatever the result
    frmVoosZerados->setAttribute(Qt::WA_DeleteOnClose, false);
    frmVoosZerados->Initialize();

    {
        kiv::BusyScope busy(kiv::MainForm(), 6);
        cdsPrevPaxTempZerada->SetData(m_screen.server.GetPrevPaxTempZerada(m_parts.selection->branch()));
    }

    if (frmVoosZerados->exec() != kiv::mrOk)
        return;

    const QString search = searchText(*cdsPrevPaxTempZerada);
    m_parts.selection->markFlight([&](const QString &entry) { return sameFlight(entry, search); });
    m_parts.selection->showMarkedFlight();
    m_parts.forecast->openPassengerCell();
}

void GenerationController::cdsPrevPaxTempZeradaNewRecord() { throw kiv::Abort(); }

// ---- Panels: their cell drawing and the delivery-issue button that follows the current
// plan's situation.

void GenerationController::cdsVooProdAfterScroll()
{
    sbtEmiteDelivery->setEnabled(cdsVooProd->FieldByName(QStringLiteral("IDSITABASPV"))->AsString()
                                 != QLatin1String("3"));
}

void GenerationController::dbgVooProdDrawColumnCell(QPainter *painter, const QRect &rect, int column, bool selected,
                                                    bool focused)
{
    drawPanelCell(*dbgVooProd, painter, rect, column, selected, focused, QColor(0, 0, 255));
}

void GenerationController::dbgVoo_AtendidosDrawColumnCell(QPainter *painter, const QRect &rect, int column,
                                                          bool selected, bool focused)
{
    // The delivery state as a padlock: "4" closed, "1" open; other values stay as text.
    QPixmap picture;
    const kiv::TField *field = cellField(*dbgVoo_Atendidos, column);
    if (field && field->FieldName() == QLatin1String("IDSITDEL")) {
        const QString state = field->Text();
        if (state == QLatin1String("4"))
            picture = withoutOlive(imgFechado);
        else if (state == QLatin1String("1"))
            picture = withoutOlive(imgVazio);
    }
    drawPanelCell(*dbgVoo_Atendidos, painter, rect, column, selected, focused, QColor(128, 128, 128), picture);
}

// ---- Linked screens: the suite's modules opened on the current plan or served flight (plan
// change, delivery issue and delivery maintenance), each with this screen as its caller.

// Start parameters of a module opened from here: the mode and this screen's handle, as the
// module's own entry point reads them.
void GenerationController::openModule(const QString &module)
{
    kiv::LoadBPL(module, QVariantList{QStringLiteral("PROGRAMA"), kiv::FormHandles::handleOf(&m_screen.form)});
}

void GenerationController::sbtAltPlanVooClick()
{
    // The side-bar button takes no focus: it opens the module only while the grid holds it.
    if (m_screen.form.focusWidget() != dbgVooProd || !hasRows(*cdsVooProd))
        return;
    openModule(QStringLiteral("KIV01500"));
}

void GenerationController::sbtEmiteDeliveryClick()
{
    if (!hasRows(*cdsVooProd))
        return;
    openModule(QStringLiteral("KIV02200"));
}

void GenerationController::btfManutDelClick()
{
    boManutDelClick = true; // the next activation refreshes, whatever happens here
    ValidaOperador(QStringLiteral("KIV25200"));
    if (!hasRows(*cdsVooAtendidos))
        return;
    openModule(QStringLiteral("KIV25200"));
}

void GenerationController::dbgVooProdDblClick()
{
    dbgVooProd->setFocus();
    sbtAltPlanVooClick();
}

void GenerationController::dbgVoo_AtendidosDblClick() { btfManutDelClick(); }

void GenerationController::ValidaOperador(const QString &module)
{
    if (kiv::ControlaAcesso() && !kiv::ExisteAcesso(kiv::Operador(), module))
        kiv::MensErro(kiv::MsgG(QStringLiteral("Ope_N_Aces")), true);
}

} // namespace kiv21100
