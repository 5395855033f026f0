#pragma once
// The screen "Alteração do Plano de Vôo" (KIV01500): the passengers and stand-by of a
// generated plan's classes, changed with the forecast grid's capacity check and saved while the
// plan's delivery is not issued; the plan cancelled (with a confirmation) or reinstated.
#include "kivplan/kivplanexport.h"
#include "kivplan/module/frmplanobase.h"

namespace kiv01500 {

class KIV_PLAN_SCREEN TfrmAltPlanVoo : public kivplan::TfrmPlanoBase {
    Q_OBJECT
public:
    explicit TfrmAltPlanVoo(QWidget *parent = nullptr);

    kiv::TButtonFlat *btfGravar = nullptr;
    kiv::TButtonFlat *btfCancelaPlano = nullptr;
    kiv::TButtonFlat *btfReativaPlano = nullptr;

public slots:
    void btfGravarClick();
    void btfCancelaPlanoClick();
    void btfReativaPlanoClick();
    void cdsClassesBeforePost();

protected:
    void planShown() override;

private:
    void changeSituation(bool cancel);
};

} // namespace kiv01500
