#pragma once
// The screen "Emissão do Delivery" (KIV02200): issues the delivery of a generated plan that is
// not cancelled and not delivered. The server records it (state, number, operator, moment); the
// note is written as a PDF in the operator's documents and may be printed or saved elsewhere.
// A plan dated inside a closed billing period needs, as on the generation screen, the
// password of an operator of the authorising group (dialog KIV21102 of the generation module).
#include "kivplan/kivplanexport.h"
#include "kivplan/module/frmplanobase.h"

namespace kiv02200 {

class KIV_PLAN_SCREEN TfrmEmiteDelivery : public kivplan::TfrmPlanoBase {
    Q_OBJECT
public:
    explicit TfrmEmiteDelivery(QWidget *parent = nullptr);

    kiv::TButtonFlat *btfEmiteDelivery = nullptr;
    kiv::TClientDataSet *cdsParamComisAux = nullptr;
    // The note of the last issue, for the operator to find it again.
    QString lastNotePath;

public slots:
    void btfEmiteDeliveryClick();
    bool Vd_PeriodoFaturamento();

protected:
    void planShown() override;

private:
    void offerNote(const QString &path);
};

} // namespace kiv02200
