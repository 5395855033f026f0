// The forecast grid: its keys, the drawing of its cells, the forecast buttons that follow the
// data link's state, and the refusal of new rows (classes come from the server only).
#include "kiv21100/module/frmgeraplanvoo.h"
#include "kiv21100/selection/flightlistbox.h"

#include "framework/core/kiverror.h"
#include "framework/host/dispatcher.h"
#include "framework/widgets/buttonflat.h"
#include "framework/widgets/dbgrid.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QToolTip>

namespace kiv21100 {

namespace {
// Moves the selection and the focus mark of the selected list one entry up or down and shows
// that flight; at either end nothing happens.
void stepCurrentFlight(TfrmGeraPlanVoo &f, int step)
{
    TFlightListBox &list = *f.lstSelec;
    const int from = list.itemIndex();
    const int to = from + step;
    if (from < 0 || to < 0 || to >= list.count())
        return;
    list.setSelected(to, true);
    list.setSelected(from, false);
    list.setItemIndex(to);
    kiv::runReporting([&f] { f.lstSelecClick(); });
}
} // namespace

bool TfrmGeraPlanVoo::dbgPrevPaxTempKeyDown(QKeyEvent *event)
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
        if (ctrl
            && (cdsPrevPaxTemp->State() == kiv::TClientDataSet::dsEdit
                || cdsPrevPaxTemp->State() == kiv::TClientDataSet::dsInsert))
            cdsPrevPaxTemp->Post();
        return false;
    case Qt::Key_PageUp: // the grid never scrolls by pages
    case Qt::Key_PageDown: {
        // A quantity being typed is posted and sent first, as on a click on another flight;
        // when it does not go through the screen stays on its flight.
        const int step = event->key() == Qt::Key_PageUp ? -1 : 1;
        kiv::runReporting([this, step] {
            postEditedForecast();
            stepCurrentFlight(*this, step);
        });
        return true;
    }
    default: return false;
    }
}

void TfrmGeraPlanVoo::dtsPrevPaxTempStateChange()
{
    const bool enabled = dtsPrevPaxTemp->State() == kiv::TClientDataSet::dsBrowse && cdsPrevPaxTemp->RecordCount() > 0;
    for (kiv::TButtonFlat *b : {sbtExcluir, sbtPrevHist, sbtPrevMax, btfMedia})
        b->setEnabled(enabled);
}

void TfrmGeraPlanVoo::dbgPrevPaxTempDrawColumnCell(QPainter *painter, const QRect &rect, int column, bool selected,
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

void TfrmGeraPlanVoo::cdsPrevPaxTempBeforeInsert() { throw kiv::Abort(); }

void TfrmGeraPlanVoo::cdsPrevPaxTempZeradaNewRecord() { throw kiv::Abort(); }

} // namespace kiv21100
