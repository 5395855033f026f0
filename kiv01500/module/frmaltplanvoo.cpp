/*
 * Changes the passenger quantities of a plan's classes and cancels or reinstates the plan, on top
 * of a base form that supplies the current plan, its state and the class set. The constructor adds
 * the buttons and hooks the class set, and planShown() sets what the operator may do with the
 * plan. Saving and changing the situation take the same path: ValidaOperador, current plan,
 * version, server call under a busy scope, then a reload.
 */
#include "kiv01500/module/frmaltplanvoo.h"

#include "framework/core/kiverror.h"
#include "framework/core/quantitytext.h"
#include "framework/host/busyscope.h"
#include "framework/host/dispatcher.h"
#include "framework/host/services.h"
#include "framework/recordset/recordset.h"
#include "framework/widgets/buttonflat.h"
#include "framework/widgets/dbgrid.h"

#include <QStyle>

namespace kiv01500 {

namespace {
// The part before the bar is the key that the ShowMsg and confirm calls below use, so the two must
// change together.
const QStringList kMessages = {
    QStringLiteral("Qtde_Maior_Suportada|A quantidade de passageiros informada é superior à capacidade da configuração "
                   "da classe. Confirma a alteração?"),
    QStringLiteral("Conf_Cancel|Confirma o cancelamento do plano de vôo %s?"),
    QStringLiteral("Conf_Reativa|Confirma a reativação do plano de vôo %s?"),
    QStringLiteral("Plano_Alterado|O plano de vôo foi alterado com sucesso!"),
};

kivplan::TfrmPlanoBase::Setup screenSetup()
{
    return {QStringLiteral("frmAltPlanVoo"),
            QStringLiteral("KIV01500"),
            QStringLiteral("Alteração do Plano de Vôo"),
            kivplan::TfrmPlanoBase::DayList::Plans,
            10101500,
            kMessages};
}

kiv::TButtonFlat *action(const QString &name, const QString &hint, QStyle::StandardPixmap icon, QWidget *form)
{
    auto *b = new kiv::TButtonFlat(name, form);
    b->SetHint(hint);
    b->setIcon(form->style()->standardIcon(icon));
    return b;
}
} // namespace

TfrmAltPlanVoo::TfrmAltPlanVoo(QWidget *parent) : kivplan::TfrmPlanoBase(screenSetup(), parent)
{
    btfGravar =
        action(QStringLiteral("btfGravar"), QStringLiteral("Gravar as quantidades"), QStyle::SP_DialogSaveButton, this);
    btfCancelaPlano = action(QStringLiteral("btfCancelaPlano"), QStringLiteral("Cancelar o Plano de Vôo"),
                             QStyle::SP_TrashIcon, this);
    btfReativaPlano = action(QStringLiteral("btfReativaPlano"), QStringLiteral("Reativar o Plano de Vôo"),
                             QStyle::SP_BrowserReload, this);
    for (kiv::TButtonFlat *b : {btfGravar, btfCancelaPlano, btfReativaPlano})
        addMenuButton(b);
    kiv::bindHandler(btfGravar, &QToolButton::clicked, this, &TfrmAltPlanVoo::btfGravarClick);
    kiv::bindHandler(btfCancelaPlano, &QToolButton::clicked, this, &TfrmAltPlanVoo::btfCancelaPlanoClick);
    kiv::bindHandler(btfReativaPlano, &QToolButton::clicked, this, &TfrmAltPlanVoo::btfReativaPlanoClick);

    // Both quantities share one handler, which turns the typed text into an int through
    // QuantidadeDigitada before it is stored.
    for (const char *name : {"QTTOTPAX", "QTPAXSBY"})
        cdsClasses->FieldByName(QString::fromLatin1(name))->OnSetText = [](kiv::TField &f, const QString &text) {
            f.SetValue(int(kiv::QuantidadeDigitada(text)));
        };
    // The check hangs on the set's post, so it also runs when the operator leaves a changed row in
    // the grid, not just on saving.
    cdsClasses->BeforePost = [this](kiv::TClientDataSet &) { cdsClassesBeforePost(); };
}

void TfrmAltPlanVoo::planShown()
{
    const bool plan = hasPlan();
    // An empty delivery state or "1" leaves the plan open to change; any other value disables all
    // three buttons. Among open plans, situation "3" enables only btfReativaPlano, and other
    // situations enable the other two.
    const bool delivered = plan && !deliveryState().isEmpty() && deliveryState() != QLatin1String("1");
    const bool cancelled = planSituation() == QLatin1String("3");
    btfGravar->setEnabled(plan && !delivered && !cancelled);
    btfCancelaPlano->setEnabled(plan && !delivered && !cancelled);
    btfReativaPlano->setEnabled(plan && !delivered && cancelled);
    // The grid follows the save button, so quantities can't be typed when they could not be saved.
    dbgClasses->SetReadOnly(!btfGravar->isEnabled());
}

// The forecast grid's rule: the class's capacity (passengers plus stand-by of its
// configuration, 0 when none gives one) may be exceeded only with the operator's word.
void TfrmAltPlanVoo::cdsClassesBeforePost()
{
    // Widening the first operand makes the whole sum 64-bit, so two large quantities cannot
    // overflow. With a capacity of 160, 150 plus 10 passes silently and 150 plus 11 asks.
    const qint64 total = qint64(cdsClasses->FieldByName(QStringLiteral("QTTOTPAX"))->AsInteger())
                         + cdsClasses->FieldByName(QStringLiteral("QTPAXSBY"))->AsInteger();
    const int capacity = cdsClasses->FieldByName(QStringLiteral("VRQTTOTAL"))->AsInteger();
    if (total <= capacity)
        return;
    if (msgPadrao->ShowMsg(QStringLiteral("Qtde_Maior_Suportada"), kiv::MsgType::Confirmation, kiv::mbYes | kiv::mbNo,
                           0)
        == kiv::mrYes)
        return;
    // Any answer but Yes drops the row's changes. The exception is then needed because a normal
    // return from this hook lets the post go ahead.
    cdsClasses->Cancel();
    throw kiv::Abort();
}

void TfrmAltPlanVoo::btfGravarClick()
{
    ValidaOperador();
    const std::optional<kivplan::PlanKey> plan = currentPlan();
    if (!plan)
        return;
    // A row still in edit is posted before Data() is taken, which puts its last quantities through
    // the capacity check as well.
    if (cdsClasses->State() == kiv::TClientDataSet::dsEdit)
        cdsClasses->Post();
    int version = planVersion();
    {
        // The inner block ends the busy scope before the reload and the message box. If the server
        // call throws, neither of them is reached, so success is reported only after the call has
        // returned.
        kiv::BusyScope busy(kiv::MainForm(), 0);
        server().AlteraPlanoVoo(*plan, version, cdsClasses->Data());
    }
    reloadOnPlan();
    msgPadrao->ShowMsg(QStringLiteral("Plano_Alterado"), kiv::MsgType::Information, kiv::mbOK, 0);
}

void TfrmAltPlanVoo::btfCancelaPlanoClick() { changeSituation(true); }

void TfrmAltPlanVoo::btfReativaPlanoClick() { changeSituation(false); }

void TfrmAltPlanVoo::changeSituation(bool cancel)
{
    ValidaOperador();
    const std::optional<kivplan::PlanKey> plan = currentPlan();
    // Without a current plan the test stops before confirm(), so no question appears. The flag
    // picks the question here and the server call below, and the two must agree.
    if (!plan || !confirm(cancel ? QStringLiteral("Conf_Cancel") : QStringLiteral("Conf_Reativa")))
        return;
    int version = planVersion();
    {
        kiv::BusyScope busy(kiv::MainForm(), 0);
        if (cancel)
            server().CancelaPlanoVoo(*plan, version);
        else
            server().ReativaPlanoVoo(*plan, version);
    }
    reloadOnPlan();
}

} // namespace kiv01500
