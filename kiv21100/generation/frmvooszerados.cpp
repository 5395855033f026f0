// The zero-quantity flights dialog.
#include "kiv21100/generation/frmvooszerados.h"
#include "kiv21100/contracts/rdmgeraplanvoo.h"

#include "framework/host/busyscope.h"
#include "framework/host/dispatcher.h"
#include "framework/host/services.h"
#include "framework/widgets/buttonflat.h"
#include "framework/widgets/dbgrid.h"
#include "framework/widgets/numberedit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>

extern "C" {
// The QPointer turns null by itself when the dialog is destroyed. revisaVoosZerados sets it before
// the modal run and deletes through it on every way out.
KIV_MODULE_VARIABLE QPointer<kiv21100::TfrmVoosZerados> frmVoosZerados;
}

namespace kiv21100 {

// Both references are kept, not copied, so the record set and the remote object must outlive the
// dialog. The record set need not be loaded yet: revisaVoosZerados fills it after construction and
// before exec.
TfrmVoosZerados::TfrmVoosZerados(QWidget *screen, kiv::TClientDataSet &zeros, RdmGeraPlanVoo &server)
    : kiv::TfrmRotiGeral(QStringLiteral("frmVoosZerados"), screen), m_zeros(zeros), m_server(server)
{
    setWindowTitle(QStringLiteral("Vôo(s) que possue(m) quantidade(s) zerada(s)"));
    lblCodTela->setText(QStringLiteral("KIV21101"));
    HelpFile = QStringLiteral("Zazedez.hlp");
    HelpContext = 10121101;

    // This link is a child of the dialog and goes with it, while the record set stays with the
    // screen.
    dtsPrevPax = new kiv::TDataSource(QStringLiteral("dtsPrevPax"), &zeros, this);

    auto *layout = new QGridLayout(grbDadosRel);
    layout->setContentsMargins(4, 4, 4, 4);
    dbgPrevPaxTemp = new kiv::TDBGrid(QStringLiteral("dbgPrevPaxTemp"), grbDadosRel);
    dbgPrevPaxTemp->SetDataSource(dtsPrevPax);
    dbgPrevPaxTemp->SetColumns({{QStringLiteral("SGCIA"), QString(), 0, true},
                                {QStringLiteral("NRVOOPPT"), QString(), 0, true},
                                {QStringLiteral("SGBASEORI"), QString(), 0, true},
                                {QStringLiteral("SGBASEDES"), QString(), 0, true},
                                {QStringLiteral("SGCLASSE"), QStringLiteral("Classe"), 0, true},
                                {QStringLiteral("QTTOTPAXATPPT"), QStringLiteral("Qtde.Pax"), 0, false},
                                {QStringLiteral("QTPAXSBYPPT"), QStringLiteral("Qtde.Standby"), 0, false}});
    dbgPrevPaxTemp->SetMultiSelect(true);
    dbgPrevPaxTemp->SetTabMovesBetweenCells(true);
    dbgPrevPaxTemp->SetShowTitles(true);
    dbgPrevPaxTemp->SetShowIndicator(true);
    layout->addWidget(dbgPrevPaxTemp, 0, 0, 1, 4);

    lblQuant1 = new QLabel(QStringLiteral("Qtde.Pax."), grbDadosRel);
    lblQuant1->setObjectName(QStringLiteral("lblQuant1"));
    nbeQtPax = new kiv::TNumberEdit(QStringLiteral("nbeQtPax"), grbDadosRel);
    lblQuant2 = new QLabel(QStringLiteral("Qtde.Standby"), grbDadosRel);
    lblQuant2->setObjectName(QStringLiteral("lblQuant2"));
    nbeQtSby = new kiv::TNumberEdit(QStringLiteral("nbeQtSby"), grbDadosRel);
    // Nothing is marked yet, so the bulk fields start disabled until dtsPrevPaxDataChange finds
    // two marked rows.
    for (QWidget *w : std::initializer_list<QWidget *>{lblQuant1, nbeQtPax, lblQuant2, nbeQtSby})
        w->setEnabled(false);
    layout->addWidget(lblQuant1, 1, 0);
    layout->addWidget(nbeQtPax, 1, 1);
    layout->addWidget(lblQuant2, 1, 2);
    layout->addWidget(nbeQtSby, 1, 3);

    dtsPrevPax->OnDataChange = [this](kiv::TDataSource &) { dtsPrevPaxDataChange(); };
    // Marking a row moves the grid to it before the mark is set; the controls follow the
    // marks as well, so that they are right once the operator has marked the rows.
    connect(dbgPrevPaxTemp->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { kiv::runHandler(this, [this] { dtsPrevPaxDataChange(); }); });
    connect(dbgPrevPaxTemp, &QAbstractItemView::doubleClicked, this,
            [this] { kiv::runHandler(this, [this] { sbtConfirmaClick(); }); });
    // The confirm button saves, then ends the modal run with OK; a failed save keeps the
    // dialog open (the base form's binding would end it without saving).
    disconnect(sbtConfirma, nullptr, this, nullptr);
    // Connected after the disconnect, which drops every connection from the button to this dialog
    // and would take this one along.
    connect(sbtConfirma, &QToolButton::clicked, this,
            [this] { kiv::runHandler(this, [this] { confirmButtonClick(); }); });

    resize(660, 300);
}

void TfrmVoosZerados::confirmButtonClick()
{
    // An exception from the save leaves before the next line, which is what keeps the dialog open.
    sbtConfirmaClick();
    // The qualified name picks the base version; a plain call would run the override again and
    // save twice.
    kiv::TfrmRotiGeral::sbtConfirmaClick();
}

void TfrmVoosZerados::dtsPrevPaxDataChange()
{
    // The limit matches the one in sbtConfirmaClick: with 0 or 1 rows marked the bulk fields are
    // ignored there, so they are disabled here.
    const bool many = dbgPrevPaxTemp->SelectedRows().size() >= 2;
    for (QWidget *w : std::initializer_list<QWidget *>{lblQuant1, lblQuant2, nbeQtPax, nbeQtSby})
        w->setEnabled(many);
}

void TfrmVoosZerados::sbtConfirmaClick()
{
    kiv::TClientDataSet &zeros = m_zeros;
    // A copy taken before the loop, since moving the record also moves the grid whose marks are
    // listed.
    const QList<int> marked = dbgPrevPaxTemp->SelectedRows();
    if (marked.size() >= 2) {
        // Each marked row gets the same pair: with 120 and 3 entered and rows 2 and 5 marked, both
        // end with 120 passengers and 3 standby. The loop also moves the current row, from which
        // revisaVoosZerados later takes the flight to show.
        for (int recNo : marked) {
            zeros.SetRecNo(recNo);
            zeros.Edit();
            zeros.FieldByName(QStringLiteral("QTTOTPAXATPPT"))->SetAsInteger(nbeQtPax->Value());
            zeros.FieldByName(QStringLiteral("QTPAXSBYPPT"))->SetAsInteger(nbeQtSby->Value());
            zeros.Post();
        }
    } else if (zeros.State() == kiv::TClientDataSet::dsEdit) {
        // Posts a grid edit still open, so that the delta sent below includes it.
        zeros.Post();
    }
    kiv::BusyScope busy(kiv::MainForm(), 1);
    m_server.SetPrevPaxTempZerada(zeros.Delta());
    // Merged only after a successful send: a failed one goes again with the next confirmation.
    zeros.MergeChangeLog();
    busy.hide();
}

} // namespace kiv21100
