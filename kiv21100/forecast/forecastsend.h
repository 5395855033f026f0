#pragma once
// Sending the forecast's pending changes to the server, shared by the grid's posts and
// deletions and by the equipment change.
#include <QList>

namespace kiv21100 {

class TCiaVooTrecho;
class TFlightListBox;
class TfrmGeraPlanVoo;

// Sends the change log of cdsPrevPaxTemp as one delta and merges it. On any failure the
// busy animation is hidden, every pending change is undone and the error goes on unchanged.
void sendForecastChanges(TfrmGeraPlanVoo &form);

// Keys of the highlighted entries, from the last entry of the list to the first.
QList<const TCiaVooTrecho *> selectedKeysLastToFirst(const TFlightListBox &list);

} // namespace kiv21100
