/*
 * Adds closing and reopening of a delivery to the shared plan screen, which does the listing,
 * loading and display. The base calls planShown whenever a plan has been loaded or cleared, and
 * the two buttons are enabled there from the delivery state. Both clicks run through changeState,
 * which checks access, asks, calls the server and reloads the day on the same plan.
 */
#include "kiv25200/module/frmmanutdelivery.h"

#include "framework/host/busyscope.h"
#include "framework/host/dispatcher.h"
#include "framework/host/services.h"
#include "framework/widgets/buttonflat.h"

#include <QStyle>

namespace kiv25200 {

namespace {
// The part before the bar is the key passed to confirm, which puts the plan's text in place of %s.
const QStringList kMessages = {
    QStringLiteral("Conf_Fecha|Confirma o fechamento do delivery do vôo %s?"),
    QStringLiteral("Conf_Reabre|Confirma a reabertura do delivery do vôo %s?"),
};

kivplan::TfrmPlanoBase::Setup screenSetup()
{
    return {QStringLiteral("frmManutDelivery"),
            QStringLiteral("KIV25200"),
            QStringLiteral("Manutenção do Delivery"),
            kivplan::TfrmPlanoBase::DayList::ServedFlights,
            10125200,
            kMessages};
}
} // namespace

// planShown touches both buttons, so they must exist before the base first shows or clears a plan.
TfrmManutDelivery::TfrmManutDelivery(QWidget *parent) : kivplan::TfrmPlanoBase(screenSetup(), parent)
{
    btfFechaDelivery = new kiv::TButtonFlat(QStringLiteral("btfFechaDelivery"), this);
    btfFechaDelivery->SetHint(QStringLiteral("Fechar o Delivery"));
    btfFechaDelivery->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    btfReabreDelivery = new kiv::TButtonFlat(QStringLiteral("btfReabreDelivery"), this);
    btfReabreDelivery->SetHint(QStringLiteral("Reabrir o Delivery"));
    btfReabreDelivery->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    addMenuButton(btfFechaDelivery);
    addMenuButton(btfReabreDelivery);
    kiv::bindHandler(btfFechaDelivery, &QToolButton::clicked, this, &TfrmManutDelivery::btfFechaDeliveryClick);
    kiv::bindHandler(btfReabreDelivery, &QToolButton::clicked, this, &TfrmManutDelivery::btfReabreDeliveryClick);
}

// The state is empty both without a plan and for a delivery not issued, and then both buttons are
// off. State "1" allows only closing, "4" only reopening, and "2" allows both.
void TfrmManutDelivery::planShown()
{
    const QString state = deliveryState();
    btfFechaDelivery->setEnabled(!state.isEmpty() && state != QLatin1String("4"));
    btfReabreDelivery->setEnabled(!state.isEmpty() && state != QLatin1String("1"));
}

void TfrmManutDelivery::btfFechaDeliveryClick() { changeState(true); }

void TfrmManutDelivery::btfReabreDeliveryClick() { changeState(false); }

void TfrmManutDelivery::changeState(bool close)
{
    ValidaOperador();
    const std::optional<kivplan::PlanKey> plan = currentPlan();
    // The key is copied before the question, so the call below goes to the plan that was current
    // when the button was clicked.
    if (!plan || !confirm(close ? QStringLiteral("Conf_Fecha") : QStringLiteral("Conf_Reabre")))
        return;
    {
        // The state sent is the one read when the plan was loaded, not a fresh one. The scope ends
        // before the reload, which opens its own.
        kiv::BusyScope busy(kiv::MainForm(), 0);
        if (close)
            server().FechaDelivery(*plan, deliveryState());
        else
            server().ReabreDelivery(*plan, deliveryState());
    }
    // Skipped when the server call raises, so the screen then keeps the state it showed before.
    reloadOnPlan();
}

} // namespace kiv25200
