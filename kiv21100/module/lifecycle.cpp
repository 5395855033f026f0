// Creation, showing, activation and closing of the screen; the connection; event wiring.
#include "kiv21100/module/frmgeraplanvoo.h"
#include "kiv21100/module/modulevars.h"
#include "kiv21100/module/operatorfocus.h"
#include "kiv21100/selection/flightlistbox.h"

#include "framework/database/adoibquery.h"
#include "framework/host/busyscope.h"
#include "framework/host/dispatcher.h"
#include "framework/host/services.h"
#include "framework/net/netconnection.h"
#include "framework/widgets/btnpesquisa.h"
#include "framework/widgets/buttonflat.h"
#include "framework/widgets/dateeditplus.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace kiv21100 {

using kiv::bindHandler;
using kiv::runHandler;

// The current index alone is not enough, because typing into an editable combo can leave it on the
// item chosen before. With items A and B and index 0, typing B still gives index 0, the texts
// differ, and the search returns 1; typing X returns -1.
int TfrmGeraPlanVoo::itemIndex(const QComboBox *combo)
{
    const int index = combo->currentIndex();
    // Testing the current item first keeps the chosen one when two items share a text; the search
    // below would return the first of them.
    if (index >= 0 && combo->itemText(index) == combo->currentText())
        return index;
    return combo->findText(combo->currentText(), Qt::MatchExactly);
}

// Midnight is added because the plan is identified by day alone. An empty or invalid date gives an
// invalid QDateTime, so callers must have checked the date.
QDateTime TfrmGeraPlanVoo::planDate() const { return QDateTime(depProxData->Date(), QTime(0, 0)); }

// Wires the controls and record sets to their handlers. They are dereferenced here, so they must
// all exist before this runs. Most handlers go through runHandler or bindHandler; callbacks that
// return a value, paint or belong to a connection or record set are called directly.
void TfrmGeraPlanVoo::bindEvents()
{
    netGeraPlanVoo->BeforeConnect = [this](kiv::TNetConnection &) { netGeraPlanVooBeforeConnect(); };
    // A call whose answer was lost may have changed the database (a generation carried out,
    // say): once the operation has ended, the screen reads the day again.
    connect(netGeraPlanVoo, &kiv::TNetConnection::answerLost, this,
            [this] { kiv::runWhenIdle(this, [this] { panFiltroExit(); }); });

    // Filter panel
    connect(medFilial, &QLineEdit::textChanged, this, [this] { runHandler(this, [this] { medFilialChange(); }); });
    // textChanged also fires when the program sets the date, so the handler runs for those changes
    // as well as for typing.
    connect(depProxData, &QLineEdit::textChanged, this, [this] { runHandler(this, [this] { depProxDataChange(); }); });
    connect(cbbTipoData, &QComboBox::currentTextChanged, this,
            [this] { runHandler(this, [this] { cbbTipoDataChange(); }); });
    bindHandler(btpFilial, &QToolButton::clicked, this, &TfrmGeraPlanVoo::btpFilialClick);
    btpFilial->BeforePesq = [this] { btpFilialBeforePesq(); };
    btpFilial->AfterPesq = [this] { btpFilialAfterPesq(); };
    cdsParamComis->AfterOpen = [this](kiv::TClientDataSet &) { cdsParamComisAfterOpen(); };
    cdsParamComis->AfterClose = [this](kiv::TClientDataSet &) { cdsParamComisAfterClose(); };
    // Leaving and entering fields is handled here for the whole screen, instead of by a signal of
    // each field. The watcher is a child of the form and is destroyed with it.
    m_operatorFocus = new OperatorFocus(this, [this](QWidget *from, QWidget *to) { onFocusChanged(from, to); });

    // Refresh
    bindHandler(sbtVerificar, &QToolButton::clicked, this, &TfrmGeraPlanVoo::sbtVerificarClick);

    // Moving flights
    bindHandler(sbtDireita, &QToolButton::clicked, this, &TfrmGeraPlanVoo::sbtDireitaClick);
    bindHandler(sbtTodos, &QToolButton::clicked, this, &TfrmGeraPlanVoo::sbtTodosClick);
    bindHandler(sbtEsquerda, &QToolButton::clicked, this, &TfrmGeraPlanVoo::sbtEsquerdaClick);
    bindHandler(sbtTodosEsq, &QToolButton::clicked, this, &TfrmGeraPlanVoo::sbtTodosEsqClick);
    // A click on another flight saves the quantity being typed first.
    lstSelec->OnClick = [this] {
        runHandler(this, [this] {
            // Both calls share one handler, so if saving throws, lstSelecClick is skipped.
            postEditedForecast();
            lstSelecClick();
        });
    };
    lstDisp->OnDblClick = [this] { runHandler(this, [this] { lstDispDblClick(); }); };
    lstSelec->OnDblClick = [this] { runHandler(this, [this] { lstSelecDblClick(); }); };
    lstDisp->OnKeyPress = [this](QChar c) { runHandler(this, [this, c] { lstDispKeyPress(c); }); };
    lstSelec->OnKeyPress = [this](QChar c) { runHandler(this, [this, c] { lstSelecKeyPress(c); }); };
    // One handler answers for both lists and tells them apart by its second argument, the list
    // under the pointer. It is called directly because the drag needs the returned bool.
    lstDisp->OnDragOver = [this](QObject *source) { return lstSelecDragOver(source, lstDisp); };
    lstSelec->OnDragOver = [this](QObject *source) { return lstSelecDragOver(source, lstSelec); };
    lstDisp->OnDragDrop = [this](QObject *) { runHandler(this, [this] { lstDispDragDrop(); }); };
    lstSelec->OnDragDrop = [this](QObject *) { runHandler(this, [this] { lstSelecDragDrop(); }); };
    lstDisp->OnDrawItem = [this](QPainter *p, const QRect &r, int i, bool s, bool f) {
        lstDispDrawItem(p, r, i, s, f);
    };
    lstSelec->OnDrawItem = [this](QPainter *p, const QRect &r, int i, bool s, bool f) {
        lstSelecDrawItem(p, r, i, s, f);
    };

    connect(timPlanoVoo, &QTimer::timeout, this, [this] { runHandler(this, [this] { timPlanoVooTimer(); }); });

    // Entry texts
    cdsVooDisp->OnCalcFields = [this](kiv::TClientDataSet &) { cdsVooDispCalcFields(); };
    cdsVooSelec->OnCalcFields = [this](kiv::TClientDataSet &) { cdsVooSelecCalcFields(); };

    bindForecastEvents();
    bindGenerationEvents();
}

void TfrmGeraPlanVoo::netGeraPlanVooBeforeConnect()
{
    // Address and port are read again at each connect, so a changed setting takes effect at the
    // next connection.
    netGeraPlanVoo->Host = kiv::WebURL();
    netGeraPlanVoo->Port = kiv::WebPort();
}

void TfrmGeraPlanVoo::FormCreate()
{
    kiv::TfrmRotiGeral::FormCreate();
    {
        // The inner block ends the busy state as soon as the connection attempt is over, also when
        // it throws.
        kiv::BusyScope busy(kiv::MainForm(), 0);
        netGeraPlanVoo->SetConnected(true);
    }
    depProxData->DefaultToday = QDate(); // the date edit's own default date setting, cleared
    lblCiaVooTrecho->clear();
    // An unchanged text emits no signal: if the field is already empty and FiliProc gives an empty
    // code, medFilialChange does not run.
    medFilial->setText(kiv::FiliProc()); // runs medFilialChange
    edtFilial->setText(kiv::NomeFiliProc());
    const bool free = !kiv::ModuFili(QStringLiteral("KIV21100"));
    medFilial->setEnabled(free);
    lblFilial->setEnabled(free);
    btpFilial->setEnabled(free);
    cbbOrdena->setCurrentIndex(0);
}

void TfrmGeraPlanVoo::FormShow()
{
    // The comparison is case-sensitive and relies on the mode having been stored in upper case.
    // Under another mode the screen is not positioned on its caller.
    if (StLocalCriacao != QLatin1String("KIV21100"))
        return;
    positionOnCaller();
}

void TfrmGeraPlanVoo::FormActivate()
{
    update();
    if (isSmallDisplay())
        frameWindow()->showMaximized();
    // Back from delivery maintenance, the day is read again as if the filter panel had been left.
    // The flag is cleared only afterwards, so if the reading throws, the next activation tries
    // again.
    if (boManutDelClick) {
        panFiltroExit();
        boManutDelClick = false;
    }
}

void TfrmGeraPlanVoo::FormClose()
{
    // The queries are closed while the connection is still up, and the base class finishes last,
    // once the form has released its own resources.
    qryEquipCia->Close();
    qryPrefixo->Close();
    boStCriado = false;
    netGeraPlanVoo->SetConnected(false);
    kiv::TfrmRotiGeral::FormClose();
}

} // namespace kiv21100
