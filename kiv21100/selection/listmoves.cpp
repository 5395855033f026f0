// Moving flights between the available and the selected list: the server builds or drops
// their forecasts first, then the entries move with their keys. Also the drawing of entries
// and the forecast of the focused selected flight.
#include "kiv21100/contracts/rdmgeraplanvoo.h"
#include "kiv21100/data/ciavootrecho.h"
#include "kiv21100/forecast/forecastsend.h"
#include "kiv21100/forecast/spinedit.h"
#include "kiv21100/module/frmgeraplanvoo.h"
#include "kiv21100/module/trataerroservidor.h"
#include "kiv21100/selection/flightlistbox.h"

#include "framework/core/kiverror.h"
#include "framework/database/adoibquery.h"
#include "framework/host/busyscope.h"
#include "framework/host/services.h"
#include "framework/widgets/buttonflat.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolTip>

namespace kiv21100 {

namespace {
using KeyList = QList<const TCiaVooTrecho *>;

// Keys of the list's entries from the last to the first; only selected ones when asked.
KeyList keysLastToFirst(const TFlightListBox *list, bool selectedOnly)
{
    // The pointers are borrowed from the entries and must be used before an entry is deleted. With
    // rows 0 and 2 selected the result is the key of row 2, then that of row 0.
    KeyList keys;
    for (int i = list->count() - 1; i >= 0; --i) {
        if (!selectedOnly || list->isSelected(i))
            keys.append(&list->entry(i)->key());
    }
    return keys;
}

// Moves entries last to first; the moved ones take their sorted place, unselected.
void moveEntries(TFlightListBox *from, TFlightListBox *to, bool selectedOnly)
{
    // Taking a row shifts the rows after it, so going backwards keeps the indexes still to come
    // correct; going forwards would skip the neighbour of each moved entry.
    for (int i = from->count() - 1; i >= 0; --i) {
        if (!selectedOnly || from->isSelected(i))
            to->addEntry(from->takeEntry(i));
    }
}

void drawEntry(QListWidget *list, QPainter *painter, const QRect &rect, int index, bool selected, bool focused,
               const QColor &selectionColour)
{
    painter->fillRect(rect, QToolTip::palette().color(QPalette::ToolTipBase));
    if (selected) {
        painter->fillRect(rect, selectionColour);
        painter->setPen(Qt::white);
    } else {
        painter->setPen(list->palette().color(QPalette::WindowText));
    }
    painter->setFont(list->font());
    painter->drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      list->item(index)->text());
    if (focused) {
        // A dotted rectangle in the text's colour, however the list got the focus: the style's
        // own focus frame tints the entry and shows only after a key.
        painter->setPen(QPen(painter->pen().color(), 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        // A one-pixel outline reaches one pixel past the given width and height, so the rectangle
        // is shrunk to stay inside the entry.
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
    }
}
} // namespace

// Blanks around the number are ignored, so " 3 " gives 3. Text that does not convert throws, and
// since the callers use the result as an argument of the server call, that call is then not made.
int TfrmGeraPlanVoo::numberOfDays() const
{
    bool ok = false;
    const QString text = speNrDias->text(); // as typed: an empty box does not convert
    const int days = text.trimmed().toInt(&ok);
    if (!ok)
        throw kiv::ConversionError(QStringLiteral("'%1' não é um valor inteiro válido.").arg(text));
    return days;
}

// Reads the state of the dataset as it is now, so it has to be called after the forecast was
// loaded or emptied. A closed dataset counts as having no rows.
void TfrmGeraPlanVoo::enableForecastButtons()
{
    const bool rows = cdsPrevPaxTemp->Active() && cdsPrevPaxTemp->RecordCount() > 0;
    for (kiv::TButtonFlat *b : {sbtPrevHist, sbtPrevMax, btfMedia, sbtExcluir})
        b->setEnabled(rows);
}

// Replaces the forecast on display, so an edit still open there has to be dealt with beforehand;
// postEditedForecast does that.
void TfrmGeraPlanVoo::loadForecast(const TCiaVooTrecho &key)
{
    QDateTime dtDecolVoo = key.DTDECOLVOO;
    cdsPrevPaxTemp->SetData(server().GetPrevPaxTemp(key.CDFILIAL, key.CDCIA, key.NRVOO, key.CDTRECHO, dtDecolVoo));
}

// Falls back to the first entry when there is no focus mark. On an empty list it still answers 0,
// so callers check the count before they ask for the entry.
int TfrmGeraPlanVoo::focusedSelectedIndex() const { return lstSelec->itemIndex() >= 0 ? lstSelec->itemIndex() : 0; }

// The reference points into the entry and is valid only as long as that entry exists.
const TCiaVooTrecho &TfrmGeraPlanVoo::focusedSelectedKey() const
{
    return lstSelec->entry(focusedSelectedIndex())->key();
}

// With nothing selected it ends without a message. The entries move only after the server has
// built the forecasts, so a failure leaves both lists as they were.
void TfrmGeraPlanVoo::sbtDireitaClick()
{
    const QString list = forecastFlightList(keysLastToFirst(lstDisp, true));
    if (list.isEmpty())
        return;
    kiv::BusyScope busy(kiv::MainForm(), 1);
    try {
        server().GeraPrevPax(medFilial->text(), list, QStringLiteral("1"), QString(), QString(),
                             QDateTime::currentDateTime(), numberOfDays());
        busy.hide();
        moveEntries(lstDisp, lstSelec, true);
        enableForecastButtons();
    } catch (...) {
        busy.hide();
        // The animation is already hidden, so it does not cover the message box. This call never
        // returns: either the exception goes on or the operation is abandoned.
        TrataErroServidor(std::current_exception(), *msgPadrao);
    }
}

// Works like sbtDireitaClick but takes every entry, selected or not, and asks first. With an empty
// list no request is sent, and the number of days is not read either.
void TfrmGeraPlanVoo::sbtTodosClick()
{
    if (msgPadrao->ShowMsg(QStringLiteral("Conf_Esq"), kiv::MsgType::Confirmation, kiv::mbYes | kiv::mbNo, 0)
        != kiv::mrYes)
        return;
    kiv::BusyScope busy(kiv::MainForm(), 1);
    try {
        const QString list = forecastFlightList(keysLastToFirst(lstDisp, false));
        if (!list.isEmpty())
            server().GeraPrevPax(medFilial->text(), list, QStringLiteral("1"), QString(), QString(),
                                 QDateTime::currentDateTime(), numberOfDays());
        moveEntries(lstDisp, lstSelec, false);
        enableForecastButtons();
        busy.hide();
    } catch (...) {
        busy.hide();
        TrataErroServidor(std::current_exception(), *msgPadrao);
    }
}

// The server drops the forecasts first; an exception there ends the method before any entry moves.
// Without a selection nothing is dropped or moved, but the focused forecast is still read again.
void TfrmGeraPlanVoo::sbtEsquerdaClick()
{
    kiv::BusyScope busy(kiv::MainForm(), 1);
    const QString list = branchFlightList(keysLastToFirst(lstSelec, true));
    if (!list.isEmpty())
        server().LimpaTodaPrevPaxTemp(list);
    if (lstSelec->count() > 0)
        loadForecast(focusedSelectedKey());
    busy.hide();
    moveEntries(lstSelec, lstDisp, true);
    enableForecastButtons();
    lblCiaVooTrecho->clear();
}

// The same order as in sbtEsquerdaClick, applied to every entry after a confirmation: drop on the
// server, reload, then move.
void TfrmGeraPlanVoo::sbtTodosEsqClick()
{
    if (msgPadrao->ShowMsg(QStringLiteral("Conf_Esq"), kiv::MsgType::Confirmation, kiv::mbYes | kiv::mbNo, 0)
        != kiv::mrYes)
        return;
    kiv::BusyScope busy(kiv::MainForm(), 1);
    const QString list = branchFlightList(keysLastToFirst(lstSelec, false));
    if (!list.isEmpty())
        server().LimpaTodaPrevPaxTemp(list);
    if (lstSelec->count() > 0)
        loadForecast(focusedSelectedKey());
    moveEntries(lstSelec, lstDisp, false);
    enableForecastButtons();
    lblCiaVooTrecho->clear();
    busy.hide();
}

// A quantity still being edited is posted (the capacity check included) and sent before
// another flight's forecast replaces it; when it does not go through, the list goes back to
// the flight on display and the click ends there.
void TfrmGeraPlanVoo::postEditedForecast()
{
    // Outside an edit or insert there is nothing to save, and the click may go on.
    const auto state = cdsPrevPaxTemp->State();
    if (state != kiv::TClientDataSet::dsEdit && state != kiv::TClientDataSet::dsInsert)
        return;
    try {
        cdsPrevPaxTemp->Post();
        // Posting can leave nothing changed, in which case no request is made.
        if (cdsPrevPaxTemp->ChangeCount() > 0)
            sendForecastChanges(*this);
    } catch (...) {
        focusShownFlight();
        // Passed on so that the caller's remaining steps, such as loading another forecast, do not
        // run over the unsaved quantity.
        throw;
    }
}

// Finds the flight of the current forecast row by airline, number and leg, and takes the first
// match. It becomes the sole selected entry and gets the focus mark. Without a match the selection
// and the focus stay where they are.
void TfrmGeraPlanVoo::focusShownFlight()
{
    const QString cia = cdsPrevPaxTemp->FieldByName(QStringLiteral("CDCIAPPT"))->AsString();
    const QString voo = cdsPrevPaxTemp->FieldByName(QStringLiteral("NRVOOPPT"))->AsString();
    const QString trecho = cdsPrevPaxTemp->FieldByName(QStringLiteral("CDTRECHOPPT"))->AsString();
    for (int i = 0; i < lstSelec->count(); ++i) {
        const TCiaVooTrecho &key = lstSelec->entry(i)->key();
        if (key.CDCIA == cia && key.NRVOO == voo && key.CDTRECHO == trecho) {
            lstSelec->clearSelection();
            lstSelec->setSelected(i, true);
            lstSelec->setItemIndex(i);
            return;
        }
    }
}

// The forecast follows the focus mark, not the selection: with three flights selected, the focused
// one is loaded.
void TfrmGeraPlanVoo::lstSelecClick()
{
    if (!qryEquipCia->Active())
        qryEquipCia->Open();
    if (!qryPrefixo->Active())
        qryPrefixo->Open();
    if (lstSelec->count() > 0) {
        kiv::BusyScope busy(kiv::MainForm(), 6);
        loadForecast(focusedSelectedKey());
    }
    // The data source is on for exactly one selected flight; with none or several it is off,
    // although the focused forecast has been loaded.
    dtsPrevPaxTemp->SetEnabled(lstSelec->selectedCount() == 1);
    // Comes after the load because the buttons depend on the number of rows.
    enableForecastButtons();
    lblCiaVooTrecho->setText(lstSelec->count() > 0 ? lstSelec->entry(focusedSelectedIndex())->text() : QString());
}

// Accepts a drag from another list only. A list dropped on itself is refused, and so is a drag
// from outside the application, whose source is null.
bool TfrmGeraPlanVoo::lstSelecDragOver(QObject *source, QObject *target)
{
    return qobject_cast<QListWidget *>(source) != nullptr && source != target;
}

void TfrmGeraPlanVoo::lstSelecDragDrop() { sbtDireitaClick(); }

void TfrmGeraPlanVoo::lstDispDragDrop() { sbtEsquerdaClick(); }

void TfrmGeraPlanVoo::lstDispKeyPress(QChar key)
{
    if (key == QLatin1Char('>'))
        sbtDireitaClick();
}

void TfrmGeraPlanVoo::lstSelecKeyPress(QChar key)
{
    if (key == QLatin1Char('<'))
        sbtEsquerdaClick();
}

void TfrmGeraPlanVoo::lstDispDblClick() { sbtDireitaClick(); }

void TfrmGeraPlanVoo::lstSelecDblClick() { sbtEsquerdaClick(); }

void TfrmGeraPlanVoo::lstDispDrawItem(QPainter *painter, const QRect &rect, int index, bool selected, bool focused)
{
    // Dark red marks the selection here and black in the other list, so the two can be told apart.
    drawEntry(lstDisp, painter, rect, index, selected, focused, QColor(128, 0, 0));
}

void TfrmGeraPlanVoo::lstSelecDrawItem(QPainter *painter, const QRect &rect, int index, bool selected, bool focused)
{
    drawEntry(lstSelec, painter, rect, index, selected, focused, Qt::black);
}

} // namespace kiv21100
