/*
 * Drives the issuing of a delivery for the plan on screen, from the enabled button to the written
 * note. The click handler checks the operator and the billing period, asks for confirmation, and
 * lets the server record the issue. The returned plan row then goes through noteOf and writePdf,
 * after which the screen reloads and offers to print or copy the file. The steps share cdsPlano
 * and cdsClasses, so what they hold at each moment decides what a note says. The period check
 * needs a current plan and must run before the server call, which it guards.
 */
#include "kiv02200/module/frmemitedelivery.h"
#include "kiv02200/report/deliverynote.h"

#include "kiv21100/generation/frmconfoper.h"

#include "framework/core/kiverror.h"
#include "framework/host/busyscope.h"
#include "framework/host/dispatcher.h"
#include "framework/host/services.h"
#include "framework/recordset/recordset.h"
#include "framework/widgets/buttonflat.h"

#include <QFile>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QStyle>

namespace kiv02200 {

namespace {
// The text before the bar is the key given to msgPadrao->Msg. Del_Emitido stops before the path
// because offerNote appends a blank, the path and a full stop.
const QStringList kMessages = {
    QStringLiteral("Conf_Emite|Confirma a emissão do delivery do vôo %s?"),
    QStringLiteral("Periodo_bloq|Período bloqueado. Operação não permitida."),
    QStringLiteral("Del_Emitido|Delivery nº %s emitido. A nota foi gravada em"),
};

kivplan::TfrmPlanoBase::Setup screenSetup()
{
    // The values fill Setup by position, so their order must follow its members.
    return {QStringLiteral("frmEmiteDelivery"),
            QStringLiteral("KIV02200"),
            QStringLiteral("Emissão do Delivery"),
            kivplan::TfrmPlanoBase::DayList::Plans,
            10102200,
            kMessages};
}
} // namespace

TfrmEmiteDelivery::TfrmEmiteDelivery(QWidget *parent) : kivplan::TfrmPlanoBase(screenSetup(), parent)
{
    btfEmiteDelivery = new kiv::TButtonFlat(QStringLiteral("btfEmiteDelivery"), this);
    btfEmiteDelivery->SetHint(QStringLiteral("Emitir o Delivery"));
    btfEmiteDelivery->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    addMenuButton(btfEmiteDelivery);
    kiv::bindHandler(btfEmiteDelivery, &QToolButton::clicked, this, &TfrmEmiteDelivery::btfEmiteDeliveryClick);
    // The branch parameters get a set of their own, so loading them for the period check leaves
    // cdsPlano as it is.
    cdsParamComisAux = new kiv::TClientDataSet(QStringLiteral("cdsParamComisAux"), this);
}

void TfrmEmiteDelivery::planShown()
{
    // Issuing is possible only with a plan whose situation is not "3" and whose delivery state is
    // empty or "1". A state of "2", for example, disables the button.
    const QString state = deliveryState();
    btfEmiteDelivery->setEnabled(hasPlan() && planSituation() != QLatin1String("3")
                                 && (state.isEmpty() || state == QLatin1String("1")));
}

// The generation screen's rule: a plan dated on or before the branch's lock date belongs to a
// closed billing period; it is refused, or needs an operator of the authorising group.
bool TfrmEmiteDelivery::Vd_PeriodoFaturamento()
{
    {
        // The inner block ends the busy state before a message or the password dialog can appear.
        // currentPlan() is dereferenced without a test here, so callers must make sure that a plan
        // exists, as the click handler does.
        kiv::BusyScope busy(kiv::MainForm(), 6);
        cdsParamComisAux->SetData(server().GetParamComis(currentPlan()->filial));
    }
    // A branch without a parameter row has no lock, and neither has one whose DTBLOQDEL is empty;
    // both let the plan pass.
    if (cdsParamComisAux->IsEmpty())
        return true;
    const kiv::TField *lockDate = cdsParamComisAux->FieldByName(QStringLiteral("DTBLOQDEL"));
    if (kiv::EmptyString(lockDate->AsString()))
        return true;
    // Only the dates count. With a lock of 10 March at 08:00, a plan of 10 March at 23:00 is still
    // locked and one of 11 March at 00:10 passes.
    if (currentPlan()->dthrPlaVooPv.date() > lockDate->AsDateTime().date())
        return true;
    const QString group = cdsParamComisAux->FieldByName(QStringLiteral("CDGRUPOPALTDEL"))->AsString();
    if (group.isEmpty())
        kiv::MensErro(msgPadrao->Msg(QStringLiteral("Periodo_bloq")), true);
    CriaConfOper(group);
    // Read before any further window message: the closed dialog is released by then.
    return frmConfOper && frmConfOper->boConfirmado;
}

void TfrmEmiteDelivery::btfEmiteDeliveryClick()
{
    ValidaOperador();
    // The key is copied once and used for the server call and the branch name, so both refer to
    // the same plan. The tests run left to right: the period check relies on the plan test before
    // it, and the confirmation is asked last.
    const std::optional<kivplan::PlanKey> plan = currentPlan();
    if (!plan || !Vd_PeriodoFaturamento() || !confirm(QStringLiteral("Conf_Emite")))
        return;
    {
        kiv::BusyScope busy(kiv::MainForm(), 0);
        cdsPlano->SetData(server().EmiteDelivery(*plan, planVersion(), kiv::Operador()));
    }
    // Taken before reloadOnPlan, so the PDF shows the row returned by the issue. The branch name
    // is passed only when the plan belongs to the branch of FiliProc(); otherwise the note carries
    // the code alone.
    const DeliveryNote note =
        noteOf(*cdsPlano, *cdsClasses, plan->filial == kiv::FiliProc() ? kiv::NomeFiliProc() : QString());
    const QString path = notePath(note);
    // The server call is already done here. If writing raises, lastNotePath keeps its former value
    // and neither the reload nor the offer takes place.
    writePdf(note, path);
    lastNotePath = path;
    reloadOnPlan();
    offerNote(path);
}

// The note is kept where it was written; the operator may print it or save a copy elsewhere.
void TfrmEmiteDelivery::offerNote(const QString &path)
{
    const QString text = msgPadrao->Msg(QStringLiteral("Del_Emitido"))
                             .replace(QStringLiteral("%s"), QString::number(noteOf(*cdsPlano, *cdsClasses, {}).number))
                         + QLatin1Char(' ') + path + QLatin1Char('.');
    const int answer = kiv::MsgAlertEx(
        text, kiv::MsgType::Information,
        {QStringLiteral("Imprimir"), QStringLiteral("Salvar como..."), QStringLiteral("Fechar")}, 2, 12, 0);
    // Answer 10 prints and 11 saves a copy; with any other answer the file simply stays where it
    // was written.
    if (answer == 10) {
        QPrinter printer;
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() == QDialog::Accepted)
            paintNote(noteOf(*cdsPlano, *cdsClasses, {}), printer);
    } else if (answer == 11) {
        const QString target = QFileDialog::getSaveFileName(this, QStringLiteral("Salvar a nota de delivery"), path,
                                                            QStringLiteral("PDF (*.pdf)"));
        // QFile::copy does not overwrite, so an existing target is removed first; the comma makes
        // the copy's result the one tested. Choosing the note's own path must skip this step,
        // since the removal would delete the source. A cancelled dialog gives an empty target.
        if (!target.isEmpty() && target != path && !(QFile::remove(target), QFile::copy(path, target)))
            kiv::MensErro(QStringLiteral("A nota não pôde ser gravada em %1.").arg(target), true);
    }
}

} // namespace kiv02200
