// Forecasts rebuilt by the server for the highlighted selected flights: from history (kind
// 2), from the maximum capacity (kind 3) or as an average over a number of days (kind 5).
#include "kiv21100/contracts/rdmgeraplanvoo.h"
#include "kiv21100/data/ciavootrecho.h"
#include "kiv21100/forecast/forecastsend.h"
#include "kiv21100/forecast/spinedit.h"
#include "kiv21100/module/frmgeraplanvoo.h"
#include "kiv21100/module/trataerroservidor.h"
#include "kiv21100/selection/flightlistbox.h"

#include "framework/host/busyscope.h"
#include "framework/host/services.h"
#include "framework/widgets/buttonflat.h"
#include "framework/widgets/dbgrid.h"

#include <QLineEdit>
#include <functional>

namespace kiv21100 {

namespace {
// days reads the days edit and reloadCurrent loads the focused flight's forecast (the
// screen's own helpers).
void buildForecast(TfrmGeraPlanVoo &f, const QString &kind, const std::function<int()> &days,
                   const std::function<void()> &reloadCurrent)
{
    const QString list = forecastFlightList(selectedKeysLastToFirst(*f.lstSelec));
    if (!list.isEmpty()) {
        kiv::BusyScope busy(kiv::MainForm(), 1);
        try {
            // Every flight gets the aircraft of the forecast on display.
            f.server().GeraPrevPax(f.medFilial->text(), list, kind,
                                   f.cdsPrevPaxTemp->FieldByName(QStringLiteral("CDEQUIPPPT"))->AsString(),
                                   f.cdsPrevPaxTemp->FieldByName(QStringLiteral("SGPREFIXOPPT"))->AsString(),
                                   QDateTime::currentDateTime(), days());
            busy.hide();
        } catch (...) {
            busy.hide();
            TrataErroServidor(std::current_exception(), *f.msgPadrao);
        }
    }
    if (f.lstSelec->count() > 0) {
        kiv::BusyScope busy(kiv::MainForm(), 6);
        reloadCurrent();
    }
    // Ready for corrections; with the data link off no control takes the request.
    f.dbgPrevPaxTemp->SetSelectedIndex(f.dbgPrevPaxTemp->ColumnOfField(QStringLiteral("QTTOTPAXATPPT")));
    f.cdsPrevPaxTemp->FieldByName(QStringLiteral("QTTOTPAXATPPT"))->FocusControl();
}
} // namespace

void TfrmGeraPlanVoo::sbtPrevHistClick(QObject *sender)
{
    auto *button = qobject_cast<kiv::TButtonFlat *>(sender);
    if (!button)
        button = sbtPrevHist;
    if (lstSelec->itemIndex() < 0) {
        kiv::MensErro(msgPadrao->Msg(QStringLiteral("No_Voo_Selec")), true);
        return;
    }
    buildForecast(
        *this, QString::number(button->Tag), [this] { return numberOfDays(); },
        [this] { loadForecast(focusedSelectedKey()); });
}

void TfrmGeraPlanVoo::btfMediaClick()
{
    // Only the exact text "0" is refused; "00" or a negative number go as typed.
    if (speNrDias->text() == QLatin1String("0")) {
        speNrDias->setFocus();
        kiv::MensErro(msgPadrao->Msg(QStringLiteral("NRDIAS_INF")), true);
        return;
    }
    if (lstSelec->itemIndex() < 0) {
        kiv::MensErro(msgPadrao->Msg(QStringLiteral("No_Voo_Selec")), true);
        return;
    }
    buildForecast(
        *this, QStringLiteral("5"), [this] { return numberOfDays(); }, [this] { loadForecast(focusedSelectedKey()); });
}

} // namespace kiv21100
