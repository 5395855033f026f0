/*
 * Builds the common frame of the plan screens: a branch and day filter, the day's list of plans or
 * served flights, and the header and class quantities of the listed row. Data runs one way:
 * loadDay fills cdsPlanos, showCurrentPlan takes the key at its cursor and fetches cdsPlano and
 * cdsClasses, fillHeader writes the edits, and planShown tells the derived screen. FormCreate must
 * run before a load, because it connects netPlano and sets the starting branch and day. The state
 * questions at the end read cdsPlano, not the list, so they answer for the plan fetched last.
 */
#include "kivplan/module/frmplanobase.h"

#include "framework/core/kiverror.h"
#include "framework/host/busyscope.h"
#include "framework/host/dispatcher.h"
#include "framework/host/services.h"
#include "framework/net/netconnection.h"
#include "framework/recordset/recordset.h"
#include "framework/widgets/buttonflat.h"
#include "framework/widgets/dateeditplus.h"
#include "framework/widgets/dbgrid.h"

#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

namespace kivplan {

namespace {
// Each line is a key, a bar and the text; the part before the bar is what msgPadrao->Msg is asked
// for. The constructor appends the derived screen's own lines to these.
const QStringList kCommonMessages = {
    QStringLiteral("CDFILIAL_IsNull|Filial deve ser informada."),
    QStringLiteral("Dt_ni|Data do plano de vôo deve ser informada."),
};

QLineEdit *shown(const QString &name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

QLabel *label(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

kiv::TDBGrid *grid(const QString &name, kiv::TDataSource *source, QWidget *parent)
{
    auto *g = new kiv::TDBGrid(name, parent);
    g->SetDataSource(source);
    g->SetShowIndicator(false);
    g->SetAlwaysShowSelection(true);
    g->SetTabMovesBetweenCells(false);
    return g;
}

// A closed or empty set gives an empty string, so callers need no check of their own.
// planSituation and deliveryState rely on this when no plan is loaded.
QString field(const kiv::TClientDataSet &set, const char *name)
{
    return set.Active() && !set.IsEmpty() ? set.FieldByName(QString::fromLatin1(name))->AsString() : QString();
}

// Only "1" and "3" have a text here; another code is shown as it came, and an empty one stays
// empty.
QString situationText(const QString &idSitAbasPv)
{
    if (idSitAbasPv == QLatin1String("3"))
        return QStringLiteral("Cancelado");
    if (idSitAbasPv == QLatin1String("1"))
        return QStringLiteral("Normal");
    return idSitAbasPv;
}
} // namespace

TfrmPlanoBase::TfrmPlanoBase(const Setup &setup, QWidget *parent)
    : kiv::TfrmRotiGeral(setup.formName, parent), m_setup(setup)
{
    setWindowTitle(setup.caption);
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    lblCodTela->setText(setup.moduleCode);
    HelpFile = QStringLiteral("Zazedez.hlp");
    HelpContext = setup.helpContext;
    msgPadrao->SetLines(kCommonMessages + setup.messages);
    sbtConfirma->hide();

    netPlano = new kiv::TNetConnection(QStringLiteral("netPlano"), this);
    netPlano->ServerName = QString::fromLatin1(RdmPlanoVoo::ServerName);
    netPlano->ThrowException = false;
    // Host and port are read at the moment of connecting, not while the form is built, so
    // SetConnected in FormCreate works with the values valid then.
    netPlano->BeforeConnect = [this](kiv::TNetConnection &) {
        netPlano->Host = kiv::WebURL();
        netPlano->Port = kiv::WebPort();
    };
    // m_server keeps a reference to netPlano, so the connection has to exist first and outlive it.
    // As a child object netPlano is deleted by the QObject base, after the members of this class
    // are gone.
    m_server = std::make_unique<RdmPlanoVoo>(*netPlano);

    cdsPlanos = new kiv::TClientDataSet(QStringLiteral("cdsPlanos"), this);
    dtsPlanos = new kiv::TDataSource(QStringLiteral("dtsPlanos"), cdsPlanos, this);
    cdsPlano = new kiv::TClientDataSet(QStringLiteral("cdsPlano"), this);
    cdsClasses = new kiv::TClientDataSet(QStringLiteral("cdsClasses"), this);
    using kiv::FieldDef;
    // QTTOTPAX and QTPAXSBY are the only fields not marked read-only. The grid dbgClasses is
    // itself set read-only below, so a screen that lets them be edited has to release the grid as
    // well.
    cdsClasses->AddField(FieldDef::string("CDCLASSE", 4).withLabel(QStringLiteral("Classe")).asReadOnly());
    cdsClasses->AddField(FieldDef::string("SGCLASSE", 5).withLabel(QStringLiteral("Sigla")).asReadOnly());
    cdsClasses->AddField(FieldDef::string("ORDEM", 1).withLabel(QStringLiteral("Ordem")).asReadOnly());
    cdsClasses->AddField(FieldDef::integer("QTTOTPAX").withLabel(QStringLiteral("Pax")));
    cdsClasses->AddField(FieldDef::integer("QTPAXSBY").withLabel(QStringLiteral("Stand-by")));
    cdsClasses->AddField(FieldDef::integer("VRQTTOTAL").withLabel(QStringLiteral("Capacidade")).asReadOnly());
    dtsClasses = new kiv::TDataSource(QStringLiteral("dtsClasses"), cdsClasses, this);

    auto *frame = new QVBoxLayout(grbDadosRel);

    panFiltro = new QFrame(grbDadosRel);
    panFiltro->setObjectName(QStringLiteral("panFiltro"));
    auto *filter = new QHBoxLayout(panFiltro);
    filter->setContentsMargins(4, 4, 4, 4);
    lblFilial = label(QStringLiteral("lblFilial"), QStringLiteral("Filial"), panFiltro);
    medFilial = new QLineEdit(panFiltro);
    medFilial->setObjectName(QStringLiteral("medFilial"));
    medFilial->setMaxLength(4);
    medFilial->setFixedWidth(50);
    lblFilial->setBuddy(medFilial);
    edtFilial = shown(QStringLiteral("edtFilial"), panFiltro);
    lblData = label(QStringLiteral("lblData"), QStringLiteral("Data"), panFiltro);
    depData = new kiv::TDateEditPlus(QStringLiteral("depData"), panFiltro);
    depData->setFixedWidth(90);
    lblData->setBuddy(depData);
    sbtBuscar = new kiv::TButtonFlat(QStringLiteral("sbtBuscar"), panFiltro);
    sbtBuscar->SetHint(QStringLiteral("Buscar os planos do dia"));
    sbtBuscar->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    // The order of this list is the order from left to right on the panel.
    for (QWidget *w : std::initializer_list<QWidget *>{lblFilial, medFilial, edtFilial, lblData, depData, sbtBuscar})
        filter->addWidget(w);
    frame->addWidget(panFiltro);

    lblPlanos =
        label(QStringLiteral("lblPlanos"),
              setup.list == DayList::Plans ? QStringLiteral("Planos de Vôo Gerados") : QStringLiteral("Vôos Atendidos"),
              grbDadosRel);
    frame->addWidget(lblPlanos);
    dbgPlanos = grid(QStringLiteral("dbgPlanos"), dtsPlanos, grbDadosRel);
    dbgPlanos->SetReadOnly(true);
    dbgPlanos->SetRowSelect(true);
    dbgPlanos->setMinimumHeight(110);
    frame->addWidget(dbgPlanos, 1);

    panPlano = new QFrame(grbDadosRel);
    panPlano->setObjectName(QStringLiteral("panPlano"));
    panPlano->setFrameShape(QFrame::StyledPanel);
    auto *header = new QFormLayout(panPlano);
    // Adds one labelled, read-only line to the header form and returns its edit, which fillHeader
    // later writes by pointer.
    const auto row = [&](const char *name, const char *labelName, const QString &text) {
        QLineEdit *e = shown(QString::fromLatin1(name), panPlano);
        e->setMinimumWidth(150);
        QLabel *l = label(QString::fromLatin1(labelName), text, panPlano);
        header->addRow(l, e);
        return e;
    };
    edtCiaVoo = row("edtCiaVoo", "lblCiaVoo", QStringLiteral("Vôo"));
    edtBases = row("edtBases", "lblBases", QStringLiteral("Bases"));
    edtDecolagem = row("edtDecolagem", "lblDecolagem", QStringLiteral("Decolagem"));
    edtProducao = row("edtProducao", "lblProducao", QStringLiteral("Produção"));
    edtEquipamento = row("edtEquipamento", "lblEquipamento", QStringLiteral("Equipamento"));
    edtPrefixo = row("edtPrefixo", "lblPrefixo", QStringLiteral("Prefixo"));
    edtSituacao = row("edtSituacao", "lblSituacao", QStringLiteral("Situação"));
    edtDelivery = row("edtDelivery", "lblDelivery", QStringLiteral("Delivery"));
    auto *lower = new QHBoxLayout;
    lower->addWidget(panPlano, 1);
    dbgClasses = grid(QStringLiteral("dbgClasses"), dtsClasses, grbDadosRel);
    dbgClasses->SetColumns({{QStringLiteral("CDCLASSE"), QString(), 50},
                            {QStringLiteral("SGCLASSE"), QString(), 45},
                            {QStringLiteral("QTTOTPAX"), QString(), 50},
                            {QStringLiteral("QTPAXSBY"), QString(), 60},
                            {QStringLiteral("VRQTTOTAL"), QString(), 75}});
    dbgClasses->SetReadOnly(true);
    dbgClasses->setMinimumWidth(290);
    lower->addWidget(dbgClasses, 1);
    frame->addLayout(lower, 1);

    kiv::bindHandler(sbtBuscar, &QToolButton::clicked, this, &TfrmPlanoBase::sbtBuscarClick);
    // Moving to another row fetches that plan from the server. During loadDay the filling and
    // positioning of the set move the cursor too, so the flag holds the fetch back until the final
    // row is known.
    cdsPlanos->AfterScroll = [this](kiv::TClientDataSet &) {
        if (!m_loadingDay)
            showCurrentPlan();
    };
    resize(840, 480);
}

TfrmPlanoBase::~TfrmPlanoBase() = default;

void TfrmPlanoBase::FormCreate()
{
    kiv::TfrmRotiGeral::FormCreate();
    {
        kiv::BusyScope busy(kiv::MainForm(), 0);
        netPlano->SetConnected(true);
    }
    // The operator's own branch and today are only starting values; nothing is listed until openOn
    // or the search button calls loadDay.
    medFilial->setText(kiv::FiliProc());
    edtFilial->setText(kiv::NomeFiliProc());
    // When ModuFili answers true for this module the branch can't be typed. The edit then keeps
    // the operator's branch, or the one openOn takes from the caller.
    const bool free = !kiv::ModuFili(m_setup.moduleCode);
    medFilial->setEnabled(free);
    lblFilial->setEnabled(free);
    depData->SetDate(QDate::currentDate());
    // Brings the header and the derived screen into the state without a plan. planShown is
    // virtual, so this call belongs here and not in the constructor, where the derived override
    // would not yet be reached.
    clearPlan();
}

void TfrmPlanoBase::FormClose()
{
    netPlano->SetConnected(false);
    kiv::TfrmRotiGeral::FormClose();
}

void TfrmPlanoBase::openOn(QWidget *caller)
{
    // The record set read from the caller must match the kind of list shown here, otherwise the
    // key would be looked for among rows of the other kind.
    const QString callerSet =
        m_setup.list == DayList::Plans ? QStringLiteral("cdsVooProd") : QStringLiteral("cdsVooAtendidos");
    const std::optional<CallerRow> row = readCaller(caller, callerSet);
    // Without a usable caller the screen stays on the values of FormCreate with an empty list, and
    // the operator starts at the branch.
    if (!row) {
        medFilial->setFocus();
        return;
    }
    // The edit is set before loadDay because showCurrentPlan takes the branch of its key from this
    // text, not from a parameter.
    medFilial->setText(row->filial);
    // Only the name of the operator's own branch is at hand here; for another branch the name is
    // left blank rather than showing a wrong one.
    edtFilial->setText(row->filial == kiv::FiliProc() ? kiv::NomeFiliProc() : QString());
    // The caller's list is of its own day type; the plan's take-off day is the one listed here.
    const QDate day = row->plan ? row->plan->dthrPlaVooPv.date() : row->day;
    // If the caller lists by production day 10 a flight that takes off at 00:30 on day 11, the day
    // set here is 11, and the row can be found in that day's list.
    depData->SetDate(day);
    loadDay(row->filial, day, row->plan);
    dbgPlanos->setFocus();
}

void TfrmPlanoBase::sbtBuscarClick()
{
    const QString filial = medFilial->text().trimmed();
    if (filial.isEmpty()) {
        // The focus moves before the message so that the operator returns to the field to correct.
        // No return follows, so the check counts on MensErro, called with true, to leave the
        // handler.
        medFilial->setFocus();
        kiv::MensErro(msgPadrao->Msg(QStringLiteral("CDFILIAL_IsNull")), true);
    }
    if (!depData->Date().isValid()) {
        depData->setFocus();
        kiv::MensErro(msgPadrao->Msg(QStringLiteral("Dt_ni")), true);
    }
    // No plan is asked for, so the row the set stands on after loading is the one shown.
    loadDay(filial, depData->Date(), std::nullopt);
}

// Replaces the day's list and then shows one plan. positionOn names the row to stand on, if any.
// On a failure the list and the plan are both emptied and the exception goes on to the caller.
void TfrmPlanoBase::loadDay(const QString &filial, const QDate &day, const std::optional<PlanKey> &positionOn)
{
    {
        kiv::BusyScope busy(kiv::MainForm(), 0);
        m_loadingDay = true;
        try {
            cdsPlanos->SetData(m_setup.list == DayList::Plans ? server().GetVooProd(filial, day)
                                                              : server().GetVooAtendidos(filial, day));
        } catch (...) {
            // The flag is reset on this path too; left set, it would stop later row changes from
            // showing their plan.
            m_loadingDay = false;
            // The filter already names the new branch and day, so rows of the earlier load must
            // not stay below it.
            cdsPlanos->Close();
            clearPlan();
            throw;
        }
        // All four key parts are compared, since one flight number can occur with several legs or
        // take-off times. The result isn't checked: if the plan has left the list, the row under
        // the cursor is shown instead.
        if (positionOn)
            cdsPlanos->Locate(QStringLiteral("CDCIA;NRVOO;CDTRECHO;DTHRPLAVOOPV"),
                              {positionOn->cdCia, positionOn->nrVoo, positionOn->cdTrecho, positionOn->dthrPlaVooPv});
        m_loadingDay = false;
    }
    // The columns are set after the load because the constructor declares no fields for cdsPlanos.
    // Plans end with their situation; served flights begin with the delivery state.
    if (m_setup.list == DayList::Plans)
        dbgPlanos->SetColumns({{QStringLiteral("SGCIA"), QStringLiteral("Cia")},
                               {QStringLiteral("NRVOO"), QStringLiteral("Vôo")},
                               {QStringLiteral("CDTRECHO"), QStringLiteral("Trecho")},
                               {QStringLiteral("SGBASEORI"), QStringLiteral("Origem")},
                               {QStringLiteral("SGBASEDES"), QStringLiteral("Destino")},
                               {QStringLiteral("HRDECOLVOO"), QStringLiteral("Decolagem")},
                               {QStringLiteral("IDSITABASPV"), QStringLiteral("Sit.")}});
    else
        dbgPlanos->SetColumns({{QStringLiteral("IDSITDEL"), QStringLiteral("Del.")},
                               {QStringLiteral("SGCIA"), QStringLiteral("Cia")},
                               {QStringLiteral("NRVOO"), QStringLiteral("Vôo")},
                               {QStringLiteral("CDTRECHO"), QStringLiteral("Trecho")},
                               {QStringLiteral("SGBASEORI"), QStringLiteral("Origem")},
                               {QStringLiteral("SGBASEDES"), QStringLiteral("Destino")},
                               {QStringLiteral("HRDECOLVOO"), QStringLiteral("Decolagem")}});
    // The one fetch for the whole load, replacing those the flag held back. It also handles a day
    // without rows, where it clears the plan.
    showCurrentPlan();
}

void TfrmPlanoBase::showCurrentPlan()
{
    // The key is empty when the list is closed or has no rows, and the screen then shows no plan.
    const std::optional<PlanKey> key = planAtCursor(*cdsPlanos, medFilial->text().trimmed());
    if (!key) {
        clearPlan();
        return;
    }
    {
        kiv::BusyScope busy(kiv::MainForm(), 0);
        try {
            // Header and classes come from two calls. If either fails, both sets are closed, so
            // the header of one plan never stands beside the classes of another.
            cdsPlano->SetData(server().GetPlanoVoo(*key));
            cdsClasses->SetData(server().GetPlanoVooClasse(*key));
        } catch (...) {
            clearPlan();
            throw;
        }
    }
    fillHeader();
    // Called last, when both sets and the header edits are filled, so the derived screen can read
    // the plan's state and text. clearPlan makes the same call, so an override must also cope with
    // no plan.
    planShown();
}

void TfrmPlanoBase::clearPlan()
{
    cdsPlano->Close();
    cdsClasses->Close();
    fillHeader();
    planShown();
}

void TfrmPlanoBase::fillHeader()
{
    const kiv::TClientDataSet &p = *cdsPlano;
    if (!hasPlan()) {
        for (QLineEdit *e :
             {edtCiaVoo, edtBases, edtDecolagem, edtProducao, edtEquipamento, edtPrefixo, edtSituacao, edtDelivery})
            e->clear();
        return;
    }
    edtCiaVoo->setText(QStringLiteral("%1 %2/%3").arg(field(p, "SGCIA"), field(p, "NRVOO"), field(p, "CDTRECHO")));
    edtBases->setText(QStringLiteral("%1 - %2").arg(field(p, "SGBASEORI"), field(p, "SGBASEDES")));
    const QDateTime dthr = p.FieldByName(QStringLiteral("DTHRPLAVOOPV"))->AsDateTime();
    edtDecolagem->setText(dthr.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    edtProducao->setText(field(p, "HRPRODVOO"));
    edtEquipamento->setText(QStringLiteral("%1 %2").arg(field(p, "CDEQUIP"), field(p, "SGEQUIP")).trimmed());
    edtPrefixo->setText(field(p, "SGPREFIXO"));
    edtSituacao->setText(situationText(planSituation()));
    // An empty state means that no delivery was issued. It can't mean a missing plan here, because
    // that case returned above.
    const QString state = deliveryState();
    QString delivery;
    if (state.isEmpty())
        delivery = QStringLiteral("Não emitido");
    else {
        const QString names[] = {QStringLiteral("Aberto"), QStringLiteral("Emitido"), QString(),
                                 QStringLiteral("Fechado")};
        // State "1" gives index 0, "Aberto", and "4" gives index 3, "Fechado". State "3" meets the
        // empty name and is shown as "3"; text that is no number converts to 0, gives index -1 and
        // is also shown unchanged.
        const int index = state.toInt() - 1;
        delivery = index >= 0 && index < 4 && !names[index].isEmpty() ? names[index] : state;
        // Number, time and operator are added only once the delivery has a number, whatever its
        // state.
        if (!p.FieldByName(QStringLiteral("NRDELIVERY"))->IsNull())
            delivery += QStringLiteral(" - nº %1 em %2 por %3")
                            .arg(field(p, "NRDELIVERY"),
                                 p.FieldByName(QStringLiteral("DTHREMISDEL"))
                                     ->AsDateTime()
                                     .toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                                 field(p, "CDOPERDEL"));
    }
    edtDelivery->setText(delivery);
}

std::optional<PlanKey> TfrmPlanoBase::currentPlan() const
{
    if (!hasPlan())
        return std::nullopt;
    // The branch comes from the loaded plan, not from the edit, so text typed there since the load
    // doesn't change the key. The packet of GetPlanoVoo therefore has to carry CDFILIAL and the
    // four key fields.
    return planAtCursor(*cdsPlano, field(*cdsPlano, "CDFILIAL"));
}

bool TfrmPlanoBase::hasPlan() const { return cdsPlano->Active() && !cdsPlano->IsEmpty(); }

int TfrmPlanoBase::planVersion() const
{
    // Gives 0 when no plan is loaded, so a caller should ask hasPlan before sending the version to
    // the server.
    return hasPlan() ? cdsPlano->FieldByName(QStringLiteral("NRVERSAOPV"))->AsInteger() : 0;
}

QString TfrmPlanoBase::planSituation() const { return field(*cdsPlano, "IDSITABASPV"); }

QString TfrmPlanoBase::deliveryState() const { return field(*cdsPlano, "IDSITDEL"); }

// Built from the header edits, so it is right only after fillHeader; without a plan it is a single
// space.
QString TfrmPlanoBase::planText() const { return QStringLiteral("%1 %2").arg(edtCiaVoo->text(), edtDecolagem->text()); }

void TfrmPlanoBase::ValidaOperador()
{
    // The operator's right to this module is looked up only when access control is on.
    if (kiv::ControlaAcesso() && !kiv::ExisteAcesso(kiv::Operador(), m_setup.moduleCode))
        kiv::MensErro(kiv::MsgG(QStringLiteral("Ope_N_Aces")), true);
}

bool TfrmPlanoBase::confirm(const QString &key)
{
    // Each "%s" in the message is replaced by the plan's text, such as "XX 123/1" followed by its
    // take-off time.
    const QString text = msgPadrao->Msg(key).replace(QStringLiteral("%s"), planText());
    // Only an explicit yes counts; any other result of the box is a refusal.
    return kiv::host().messageBox(text, kiv::MsgType::Confirmation, kiv::mbYes | kiv::mbNo, 0) == kiv::mrYes;
}

void TfrmPlanoBase::reloadOnPlan()
{
    // The key is taken before loadDay, which replaces or closes the sets it is read from. The list
    // is then read again for the branch and day now in the filter, and the cursor is put back on
    // the same plan.
    const std::optional<PlanKey> key = currentPlan();
    loadDay(medFilial->text().trimmed(), depData->Date(), key);
}

} // namespace kivplan
