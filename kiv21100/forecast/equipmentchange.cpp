// Applying a picked equipment or prefix: either the server rebuilds the classes of every
// highlighted flight for the new aircraft, or the forecast on display keeps its classes and
// only records the aircraft on each of its rows.
#include "kiv21100/contracts/rdmgeraplanvoo.h"
#include "kiv21100/data/ciavootrecho.h"
#include "kiv21100/forecast/forecastsend.h"
#include "kiv21100/module/frmgeraplanvoo.h"
#include "kiv21100/module/trataerroservidor.h"
#include "kiv21100/selection/flightlistbox.h"

#include "framework/database/adoibquery.h"
#include "framework/host/busyscope.h"
#include "framework/host/services.h"

#include <QLineEdit>
#include <functional>

namespace kiv21100 {

namespace {
using RowWriter = std::function<void(kiv::TClientDataSet &)>;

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
void writeEveryRow(kiv::TClientDataSet &forecast, const RowWriter &write)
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

void changeAircraft(TfrmGeraPlanVoo &f, const char *questionKey, const std::function<void()> &rebuildOnServer,
                    const RowWriter &write)
{
    kiv::TClientDataSet &forecast = *f.cdsPrevPaxTemp;
    ControlsHeld held(forecast);
    try {
        if (kiv::host().messageBox(f.msgPadrao->Msg(QString::fromLatin1(questionKey)), kiv::MsgType::Confirmation,
                                   kiv::mbYes | kiv::mbNo, 0)
            == kiv::mrYes) {
            rebuildOnServer();
            return;
        }
        writeEveryRow(forecast, write);
        // Posts made while the grid was not the active control are still pending.
        if (forecast.ChangeCount() > 0)
            sendForecastChanges(f);
    } catch (...) {
        // A refused capacity question or a failed send: what was not sent goes back.
        if (forecast.ChangeCount() > 0)
            forecast.CancelUpdates();
        throw;
    }
}

QString text(const kiv::TADOIBQuery &query, const char *field)
{
    return query.FieldByName(QString::fromLatin1(field)).AsString();
}
} // namespace

void TfrmGeraPlanVoo::btpEquipAfterPesq()
{
    const QString cdEquip = text(*qryEquipCia, "CDEQUIP");
    const QString sgEquip = text(*qryEquipCia, "SGEQUIP");
    const QString dsEquip = text(*qryEquipCia, "DSEQUIP");
    changeAircraft(
        *this, "Conf_AtuaCla_Eq", [&] { AtualizaPrefEqui(cdEquip, QString()); },
        [&](kiv::TClientDataSet &row) {
            row.FieldByName(QStringLiteral("SGEQUIP"))->SetAsString(sgEquip);
            row.FieldByName(QStringLiteral("DSEQUIP"))->SetAsString(dsEquip);
            row.FieldByName(QStringLiteral("CDEQUIPPPT"))->SetAsString(cdEquip);
            // the old prefix belonged to the old aircraft
            row.FieldByName(QStringLiteral("SGPREFIXOPPT"))->SetAsString(QString());
        });
}

void TfrmGeraPlanVoo::btpPrefixoAfterPesq()
{
    const QString sgPrefixo = text(*qryPrefixo, "SGPREFIXO");
    changeAircraft(
        *this, "Conf_AtuaCla_Pr",
        [&] { AtualizaPrefEqui(cdsPrevPaxTemp->FieldByName(QStringLiteral("CDEQUIPPPT"))->AsString(), sgPrefixo); },
        [&](kiv::TClientDataSet &row) { row.FieldByName(QStringLiteral("SGPREFIXOPPT"))->SetAsString(sgPrefixo); });
}

void TfrmGeraPlanVoo::AtualizaPrefEqui(const QString &CDEQUIP, const QString &SGPREFIXO)
{
    kiv::BusyScope busy;
    try {
        const QString list = branchFlightList(selectedKeysLastToFirst(*lstSelec));
        if (!list.isEmpty()) {
            busy.show(kiv::MainForm(), 1);
            // The server may write into these; the screen does not read them back.
            QString equip = CDEQUIP;
            QString prefix = SGPREFIXO;
            server().AtualizaPrefEqui(medFilial->text(), list, equip, prefix, numberOfDays());
            busy.hide();
        }
        if (lstSelec->count() > 0) {
            busy.show(kiv::MainForm(), 6);
            loadForecast(focusedSelectedKey());
            busy.hide();
        }
    } catch (...) {
        busy.hide();
        TrataErroServidor(std::current_exception(), *msgPadrao);
    }
}

} // namespace kiv21100
