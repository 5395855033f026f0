#pragma once
// The screen "Manutenção do Delivery" (KIV25200): the delivery of a served flight with its
// state; closing it (state "4", the closed padlock) or reopening it (state "1"), each with a
// confirmation. A reopened delivery may be issued again; back on the generation screen its
// next activation refreshes the panels once.
#include "kivplan/kivplanexport.h"
#include "kivplan/module/frmplanobase.h"

namespace kiv25200 {

class KIV_PLAN_SCREEN TfrmManutDelivery : public kivplan::TfrmPlanoBase {
    Q_OBJECT
public:
    explicit TfrmManutDelivery(QWidget *parent = nullptr);

    kiv::TButtonFlat *btfFechaDelivery = nullptr;
    kiv::TButtonFlat *btfReabreDelivery = nullptr;

public slots:
    void btfFechaDeliveryClick();
    void btfReabreDeliveryClick();

protected:
    void planShown() override;

private:
    void changeState(bool close);
};

} // namespace kiv25200
