// Event wiring of the forecast subsystem: grid, record-set events, sources, equipment change.
#include "kiv21100/module/frmgeraplanvoo.h"

#include "framework/database/adoibquery.h"
#include "framework/host/dispatcher.h"
#include "framework/widgets/btnpesquisa.h"
#include "framework/widgets/buttonflat.h"
#include "framework/widgets/dbgrid.h"
#include "framework/widgets/querylookup.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QToolTip>

namespace kiv21100 {

using kiv::bindHandler;
using kiv::runHandler;

namespace {
// Keys the screen takes from the grid even when their handler could not run.
bool screenOwnsKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown
           || (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier));
}
} // namespace

void TfrmGeraPlanVoo::bindForecastEvents()
{
    // Grid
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
    dbgPrevPaxTemp->OnKeyDown = [this](QKeyEvent *event) {
        bool consumed = false;
        if (!runHandler(this, [&] { consumed = dbgPrevPaxTempKeyDown(event); }))
            consumed = screenOwnsKey(event);
        return consumed;
    };
    dbgPrevPaxTemp->OnDrawColumnCell = [this](QPainter *painter, const QRect &rect, int column,
                                              const kiv::TDBGrid::CellState &state) {
        dbgPrevPaxTempDrawColumnCell(painter, rect, column, state.selected, state.focused);
    };
    bindHandler(sbtExcluir, &QToolButton::clicked, this, &TfrmGeraPlanVoo::sbtExcluirClick);
    // While the screen is destroyed the record set outlives the buttons and still tells the
    // link it closes.
    dtsPrevPaxTemp->OnStateChange = [this, buttons = QPointer<QWidget>(sbtExcluir)](kiv::TDataSource &) {
        if (buttons)
            dtsPrevPaxTempStateChange();
    };

    // Record sets and fields; their failures reach the operation that posted or typed
    cdsPrevPaxTemp->BeforeInsert = [this](kiv::TClientDataSet &) { cdsPrevPaxTempBeforeInsert(); };
    cdsPrevPaxTemp->BeforePost = [this](kiv::TClientDataSet &) { cdsPrevPaxTempBeforePost(); };
    cdsPrevPaxTemp->AfterPost = [this](kiv::TClientDataSet &) { cdsPrevPaxTempAfterPost(); };
    cdsPrevPaxTemp->AfterDelete = [this](kiv::TClientDataSet &) { cdsPrevPaxTempAfterDelete(); };
    kiv::TField *pax = cdsPrevPaxTemp->FieldByName(QStringLiteral("QTTOTPAXATPPT"));
    pax->OnSetText = [this](kiv::TField &field, const QString &text) {
        cdsPrevPaxTempQTTOTPAXATPPTSetText(field, text);
    };
    pax->OnChange = [this](kiv::TField &) { cdsPrevPaxTempQTTOTPAXATPPTChange(); };
    cdsPrevPaxTemp->FieldByName(QStringLiteral("QTPAXSBYPPT"))->OnSetText =
        [this](kiv::TField &field, const QString &text) { cdsPrevPaxTempQTPAXSBYPPTSetText(field, text); };
    cdsPrevPaxTempZerada->OnNewRecord = [this](kiv::TClientDataSet &) { cdsPrevPaxTempZeradaNewRecord(); };

    // Sources: history and maximum share one handler and tell it which button was pressed
    connect(sbtPrevHist, &QToolButton::clicked, this,
            [this] { runHandler(this, [this] { sbtPrevHistClick(sbtPrevHist); }); });
    connect(sbtPrevMax, &QToolButton::clicked, this,
            [this] { runHandler(this, [this] { sbtPrevHistClick(sbtPrevMax); }); });
    bindHandler(btfMedia, &QToolButton::clicked, this, &TfrmGeraPlanVoo::btfMediaClick);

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
    bindHandler(btpEquip, &QToolButton::clicked, this, &TfrmGeraPlanVoo::btpEquipClick);
    bindHandler(btpPrefixo, &QToolButton::clicked, this, &TfrmGeraPlanVoo::btpPrefixoClick);
}

} // namespace kiv21100
