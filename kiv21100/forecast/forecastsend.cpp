// The forecast's change log on its way to the server: after a post made in the grid, after
// every deletion, and what the equipment change leaves pending.
#include "kiv21100/forecast/forecastsend.h"
#include "kiv21100/contracts/rdmgeraplanvoo.h"
#include "kiv21100/module/frmgeraplanvoo.h"
#include "kiv21100/selection/flightlistbox.h"

#include "framework/host/busyscope.h"
#include "framework/widgets/dbgrid.h"

namespace kiv21100 {

void sendForecastChanges(TfrmGeraPlanVoo &form)
{
    kiv::TClientDataSet &forecast = *form.cdsPrevPaxTemp;
    kiv::BusyScope busy(kiv::MainForm(), 1);
    try {
        form.server().SetPrevPaxTemp(forecast.Delta());
        busy.hide();
        forecast.MergeChangeLog();
    } catch (...) {
        busy.hide();
        // The server kept nothing of the call: the rows go back to what it holds.
        forecast.CancelUpdates();
        throw;
    }
}

QList<const TCiaVooTrecho *> selectedKeysLastToFirst(const TFlightListBox &list)
{
    QList<const TCiaVooTrecho *> keys;
    for (int i = list.count() - 1; i >= 0; --i)
        if (list.isSelected(i))
            keys.append(&list.entry(i)->key());
    return keys;
}

void TfrmGeraPlanVoo::cdsPrevPaxTempAfterPost()
{
    // Only a post made in the grid goes at once; one made elsewhere waits for the next send.
    QWidget *active = focusWidget();
    const bool inGrid = active && (active == dbgPrevPaxTemp || dbgPrevPaxTemp->isAncestorOf(active));
    if (cdsPrevPaxTemp->ChangeCount() > 0 && inGrid)
        sendForecastChanges(*this);
}

void TfrmGeraPlanVoo::cdsPrevPaxTempAfterDelete()
{
    if (cdsPrevPaxTemp->ChangeCount() > 0)
        sendForecastChanges(*this);
}

} // namespace kiv21100
