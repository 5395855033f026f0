// The filter panel: branch, date type, date and ordering; entering it tears the screen down,
// leaving it validates the criteria and builds everything again.
#include "kiv21100/contracts/rdmgeraplanvoo.h"
#include "kiv21100/data/ciavootrecho.h"
#include "kiv21100/module/frmgeraplanvoo.h"
#include "kiv21100/selection/flightlistbox.h"

#include "framework/core/kiverror.h"
#include "framework/database/adoibquery.h"
#include "framework/host/busyscope.h"
#include "framework/host/dispatcher.h"
#include "framework/host/services.h"
#include "framework/widgets/btnpesquisa.h"
#include "framework/widgets/buttonflat.h"
#include "framework/widgets/dateeditplus.h"
#include "framework/widgets/dbedit.h"
#include "framework/widgets/dbgrid.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>

namespace kiv21100 {

// The panel counts as inside itself, and a null widget, as when focus leaves the application,
// counts as outside.
bool TfrmGeraPlanVoo::inFilterPanel(const QWidget *w) const
{
    return w && (w == panFiltro || panFiltro->isAncestorOf(w));
}

// One focus change can leave a field and the panel at once. The field exits run first, so the
// branch is checked and its parameters are loaded before panFiltroExit reads them. An exception
// from a field exit skips the panel step.
void TfrmGeraPlanVoo::onFocusChanged(QWidget *old, QWidget *now)
{
    const bool wasIn = inFilterPanel(old);
    const bool isIn = inFilterPanel(now);
    kiv::runHandler(this, [&] {
        if (old == medFilial && now != medFilial)
            medFilialExit();
        if (old == depProxData && now != depProxData)
            depProxDataExit();
        if (wasIn && !isIn)
            panFiltroExit();
        else if (!wasIn && isIn)
            panFiltroEnter();
    });
}

// The name and the parameters belong to the previous code, so both are dropped as soon as the code
// is edited; medFilialExit fetches the parameters again.
void TfrmGeraPlanVoo::medFilialChange()
{
    edtFilial->clear();
    cdsParamComis->Close();
}

// An empty code is accepted here, so the user can move about inside the panel; panFiltroExit is
// the place that insists on one. Parameters are requested only after vd_Filial has let the code
// through.
void TfrmGeraPlanVoo::medFilialExit()
{
    vd_Filial(false);
    if (medFilial->text().isEmpty())
        return;
    kiv::BusyScope busy(kiv::MainForm(), 6);
    cdsParamComis->SetData(server().GetParamComis(medFilial->text()));
}

// Checks the branch code and shows its name. On failure the focus goes back to the code field and
// the exception continues, so a caller's later steps do not run.
void TfrmGeraPlanVoo::vd_Filial(bool required)
{
    try {
        if (medFilial->text().isEmpty()) {
            if (required)
                kiv::MensErro(msgPadrao->Msg(QStringLiteral("CDFILIAL_IsNull")), true);
            return;
        }
        const QString code = kiv::Ajusta(medFilial->text(), 4);
        if (medFilial->text() != code)
            medFilial->setText(code);
        qryFilial->Close();
        qryFilial->ParamByName(QStringLiteral("P_CDFILIAL")).SetAsString(code);
        qryFilial->Open();
        if (qryFilial->IsEmpty())
            kiv::MensErro(msgPadrao->Msg(QStringLiteral("CDFILIAL_NotFound")), true);
        edtFilial->setText(qryFilial->FieldByName(QStringLiteral("NMFILIAL")).AsString());
    } catch (...) {
        medFilial->setFocus();
        throw;
    }
}

void TfrmGeraPlanVoo::btpFilialClick() { btpFilial->Pesquisa(); }

void TfrmGeraPlanVoo::btpFilialBeforePesq()
{
    qryFilial->Close();
    qryFilial->ParamByName(QStringLiteral("P_CDFILIAL")).SetAsString(QString());
    qryFilial->Open();
}

// The name is written after the code because medFilialChange empties the name field.
void TfrmGeraPlanVoo::btpFilialAfterPesq()
{
    medFilial->setText(qryFilial->FieldByName(QStringLiteral("CDFILIAL")).AsString());
    edtFilial->setText(qryFilial->FieldByName(QStringLiteral("NMFILIAL")).AsString());
}

void TfrmGeraPlanVoo::depProxDataChange()
{
    if (depProxData->IsEmpty())
        edtNmSemana->clear();
}

void TfrmGeraPlanVoo::depProxDataExit() { edtNmSemana->setText(kiv::NomeSemana(depProxData->Date())); }

// Index 1 shows HRPRODVOO and every other index shows HRDECOLVOO. Running it twice does no harm:
// the second run finds no column left with the old field.
void TfrmGeraPlanVoo::cbbTipoDataChange()
{
    // The plans grid shows the time that goes with the date type.
    const bool production = itemIndex(cbbTipoData) == 1;
    const QString from = production ? QStringLiteral("HRDECOLVOO") : QStringLiteral("HRPRODVOO");
    const QString to = production ? QStringLiteral("HRPRODVOO") : QStringLiteral("HRDECOLVOO");
    const QList<kiv::GridColumn> columns = dbgVooProd->Columns();
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).fieldName.compare(from, Qt::CaseInsensitive) == 0)
            dbgVooProd->SetColumnField(i, to);
    }
}

void TfrmGeraPlanVoo::cdsParamComisAfterClose() { cbbTipoData->setEnabled(false); }

// Mode 1 forces the first date type and locks the box. In the other modes the user's choice is
// kept, and index 1 is filled in only when nothing was chosen.
void TfrmGeraPlanVoo::cdsParamComisAfterOpen()
{
    const int mode = integrationMode(cdsParamComis->FieldByName(QStringLiteral("IDINTKIVPCP"))->AsString());
    if (mode == 1) {
        if (itemIndex(cbbTipoData) == 1) {
            cbbTipoData->setCurrentIndex(0);
            cbbTipoDataChange();
        } else {
            // The index was 0 or -1 here, for which the grid already counts as showing HRDECOLVOO,
            // so the change is made without a signal.
            const QSignalBlocker quiet(cbbTipoData);
            cbbTipoData->setCurrentIndex(0);
        }
        cbbTipoData->setEnabled(false);
    } else {
        if (itemIndex(cbbTipoData) == -1) {
            cbbTipoData->setCurrentIndex(1);
            cbbTipoDataChange();
        }
        cbbTipoData->setEnabled(true);
    }
    // While the timer is switched off this only stores the interval; panFiltroExit starts the
    // ticking later.
    setTimerInterval(cdsParamComis->FieldByName(QStringLiteral("QTMININTBD"))->AsInteger());
}

// Clearing the lists deletes their entries together with the keys, so no reference to a key may be
// kept across this call. The timer is stopped as well, so no tick works on the emptied screen.
void TfrmGeraPlanVoo::panFiltroEnter()
{
    cdsVooProd->Close();
    cdsVooAtendidos->Close();
    qryEquipCia->Close();
    qryPrefixo->Close();
    cdsPrevPaxTemp->Close();
    lstSelec->clear();
    lstDisp->clear();
    for (kiv::TButtonFlat *b : {sbtVerificar, sbtAltPlanVoo, sbtEmiteDelivery, btfManutDel})
        b->setEnabled(false);
    lblCiaVooTrecho->clear();
    dbeEquip->clear();
    dbeDsEquip->clear();
    dbePrefixo->clear();
    switchTimer(false);
}

// The checks come first and leave by exception, so with a missing branch or a bad date no button
// is enabled and no query opened. Focus is moved before each message because MensErro with its
// abort flag does not return.
void TfrmGeraPlanVoo::panFiltroExit()
{
    vd_Filial(true);
    if (depProxData->IsEmpty()) {
        depProxData->setFocus();
        kiv::MensErro(msgPadrao->Msg(QStringLiteral("Dt_ni")), true);
    }
    if (!depProxData->Date().isValid()) {
        depProxData->setFocus();
        kiv::MensErro(msgPadrao->Msg(QStringLiteral("Dt_Inv")), true);
    }
    for (kiv::TButtonFlat *b : {sbtVerificar, sbtAltPlanVoo, sbtEmiteDelivery})
        b->setEnabled(true);
    qryEquipCia->Open();
    qryPrefixo->Open();
    // Has to run before lstSelec is counted, since the count decides whether a forecast is loaded
    // or the grid is emptied.
    sbtVerificarClick();
    edtNmSemana->setText(kiv::NomeSemana(depProxData->Date()));
    if (lstSelec->count() > 0) {
        loadForecastOfFocused();
    } else {
        // No selected flight behind it (a generation may just have planned the last one): the
        // grid and the caption show nothing of an earlier flight.
        cdsPrevPaxTemp->Close();
        // Recreated empty rather than left closed, so the grid has an open dataset with no rows;
        // enableForecastButtons then switches its buttons off.
        cdsPrevPaxTemp->CreateDataSet();
        lblCiaVooTrecho->clear();
        enableForecastButtons();
    }
    if (cdsParamComis->Active()
        && cdsParamComis->FieldByName(QStringLiteral("IDINTKIVPCP"))->AsString() == QLatin1String("2")) {
        // The first check is made at once instead of after a full interval. With an interval of 0
        // the timer stays stopped, and this single check is the one that still happens.
        switchTimer(true);
        timPlanoVooTimer();
    }
}

// Needs at least one entry in lstSelec, because the focused key is read without a check.
void TfrmGeraPlanVoo::loadForecastOfFocused()
{
    kiv::BusyScope busy(kiv::MainForm(), 6);
    loadForecast(focusedSelectedKey());
}

} // namespace kiv21100
