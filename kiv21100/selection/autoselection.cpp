// Automatic selection: on each tick, the available flights whose time lies a little ahead of
// the clock, for airlines that ask for it, are marked and offered for selection.
#include "kiv21100/data/ciavootrecho.h"
#include "kiv21100/module/frmgeraplanvoo.h"
#include "kiv21100/selection/flightlistbox.h"

#include "framework/database/adoibquery.h"
#include "framework/host/services.h"

#include <QTime>
#include <QTimer>

namespace kiv21100 {

// The timer is on or off as the filter panel says, and ticks only with an interval above 0:
// an interval of 0 never fires.
void TfrmGeraPlanVoo::switchTimer(bool on)
{
    m_timerOn = on;
    if (m_timerOn && timPlanoVoo->interval() > 0)
        timPlanoVoo->start();
    else
        timPlanoVoo->stop();
}

void TfrmGeraPlanVoo::setTimerInterval(int milliseconds)
{
    timPlanoVoo->setInterval(milliseconds);
    switchTimer(m_timerOn);
}

void TfrmGeraPlanVoo::timPlanoVooTimer()
{
    bool marked = false;
    const auto now = [this] { return timeOfDay().toString(QStringLiteral("HH:mm:ss")).left(5); };
    for (int i = lstDisp->count() - 1; i >= 0; --i) {
        const TCiaVooTrecho &key = lstDisp->entry(i)->key();
        qryCiafili->Close();
        qryCiafili->ParamByName(QStringLiteral("P_CDFILIAL")).SetAsString(key.CDFILIAL);
        qryCiafili->ParamByName(QStringLiteral("P_CDCIA")).SetAsString(key.CDCIA);
        qryCiafili->Open();

        const int mode = integrationMode(cdsParamComis->FieldByName(QStringLiteral("IDINTKIVPCP"))->AsString());
        QString flightTime;
        if (mode == 1)
            flightTime = key.HRDECOLVOO;
        else if (mode == 2)
            flightTime = key.HRPRODVOO;
        else
            continue;
        if (!(now() < flightTime))
            continue; // not ahead of the current minute (earlier, equal or empty)
        if (qryCiafili->FieldByName(QStringLiteral("IDBREAKCIA")).AsString() != QLatin1String("S"))
            continue;
        const QString diff = kiv::SubtHtoH(flightTime, now());
        const int minutes = kiv::Minutos(diff.mid(0, 2) + diff.mid(3, 2));
        const int window = cdsParamComis->FieldByName(QStringLiteral("QTMINBREAK"))->AsInteger();
        if (window >= minutes) {
            lstDisp->setSelected(i, true);
            marked = true;
        }
    }
    if (!marked)
        return;
    const int answer =
        kiv::MsgAlertEx(msgPadrao->Msg(QStringLiteral("Conf_Tempo")), kiv::MsgType::Confirmation,
                        {msgPadrao->Msg(QStringLiteral("yes")), msgPadrao->Msg(QStringLiteral("No"))}, 2, 12, 0);
    if (answer == 10)
        sbtDireitaClick();
}

} // namespace kiv21100
