/*
 * Drives a screen's flight selection: a filter panel for branch, day and date type, and two lists
 * between which flights move. The build methods create the controls, bindEvents wires them and
 * start fills them, in that order. Leaving the panel checks the criteria and runs the refresh:
 * server packets go into the data sets, whose calculated entry texts and keys then become list
 * entries. Moves call the server first and shift the entries afterwards. The forecast part shows
 * the flight carrying the focus mark in the selected list, and a timer can offer flights whose
 * time is near.
 */
#include "kiv21100/selection/selectioncontroller.h"
#include "kiv21100/contracts/rdmgeraplanvoo.h"
#include "kiv21100/data/ciavootrecho.h"
#include "kiv21100/data/querytexts.h"
#include "kiv21100/data/recordsetlayouts.h"
#include "kiv21100/module/controlmakers.h"
#include "kiv21100/module/handlerbinding.h"
#include "kiv21100/module/modulevars.h"
#include "kiv21100/module/operatorfocus.h"
#include "kiv21100/module/trataerroservidor.h"
#include "kiv21100/selection/flightlistbox.h"

#include "framework/core/kiverror.h"
#include "framework/database/adoibquery.h"
#include "framework/forms/rotigeral.h"
#include "framework/host/busyscope.h"
#include "framework/host/dispatcher.h"
#include "framework/host/services.h"
#include "framework/widgets/btnpesquisa.h"
#include "framework/widgets/buttonflat.h"
#include "framework/widgets/dateeditplus.h"
#include "framework/widgets/pictures.h"
#include "framework/widgets/querylookup.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScopedValueRollback>
#include <QSet>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <vector>

namespace kiv21100 {

using kiv::runHandler;

namespace {
using KeyList = QList<const TCiaVooTrecho *>;

// Item number of an editable combo box: -1 when its text is none of its items.
int itemIndex(const QComboBox *combo)
{
    // An editable combo keeps its current index while other text is typed over it, so the index
    // counts only when its item still reads the same as the edit. Otherwise the typed text is
    // searched as a whole, and findText gives -1 when nothing matches.
    const int index = combo->currentIndex();
    if (index >= 0 && combo->itemText(index) == combo->currentText())
        return index;
    return combo->findText(combo->currentText(), Qt::MatchExactly);
}

QString fieldText(const kiv::TClientDataSet &ds, const char *name)
{
    return ds.FieldByName(QString::fromLatin1(name))->AsString();
}

// Identity of a leg for a hash: the fields the same-leg test compares.
struct LegIdentity {
    // The key's fields are copied, so a set of identities stays usable after the entries it was
    // built from are gone. Times and dates are left out: two entries of one leg with different
    // hours count as the same leg.
    explicit LegIdentity(const TCiaVooTrecho &k) : filial(k.CDFILIAL), cia(k.CDCIA), voo(k.NRVOO), trecho(k.CDTRECHO) {}
    bool operator==(const LegIdentity &o) const
    {
        return filial == o.filial && cia == o.cia && voo == o.voo && trecho == o.trecho;
    }
    QString filial, cia, voo, trecho;
};

// Must hash the same four fields as operator==, or fewer: legs that compare equal have to give
// equal hashes, or a QSet lookup misses them. A field added to the comparison can be added here,
// but not the other way round.
size_t qHash(const LegIdentity &leg, size_t seed = 0)
{
    return qHashMulti(seed, leg.filial, leg.cia, leg.voo, leg.trecho);
}

// Keys of the list's entries from the last to the first; only selected ones when asked.
KeyList keysLastToFirst(const TFlightListBox *list, bool selectedOnly)
{
    // The pointers are borrowed from the entries and stay good only while those entries exist.
    // Callers turn them into the server's text list before anything is moved or rebuilt.
    KeyList keys;
    for (int i = list->count() - 1; i >= 0; --i) {
        if (!selectedOnly || list->isSelected(i))
            keys.append(&list->entry(i)->key());
    }
    return keys;
}

// Moves entries last to first; the moved ones take their sorted place, unselected.
void moveEntries(TFlightListBox *from, TFlightListBox *to, bool selectedOnly)
{
    // Going down keeps the remaining indexes right, since taking entry i shifts only the ones
    // after it, already visited. With 1 and 3 selected, 3 goes first and 1 is still at 1; going
    // up, taking 1 would slide the old 3 to 2. Ownership passes straight from takeEntry to
    // addEntry.
    for (int i = from->count() - 1; i >= 0; --i) {
        if (!selectedOnly || from->isSelected(i))
            to->addEntry(from->takeEntry(i));
    }
}

// Paints in layers: tooltip background, selection colour over it, text, then the focus rectangle.
// The pen is set before the text because the rectangle later takes its colour from that same pen.
// Pen, font and brush are left changed on the painter.
void drawEntry(const TFlightListBox *list, QPainter *painter, const QRect &rect, int index, bool selected, bool focused,
               const QColor &selectionColour)
{
    painter->fillRect(rect, QToolTip::palette().color(QPalette::ToolTipBase));
    if (selected) {
        painter->fillRect(rect, selectionColour);
        painter->setPen(Qt::white);
    } else {
        painter->setPen(list->palette().color(QPalette::WindowText));
    }
    painter->setFont(list->font());
    painter->drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      list->entry(index)->text());
    if (focused) {
        // A dotted rectangle in the text's colour, however the list got the focus: the style's
        // own focus frame tints the entry and shows only after a key.
        painter->setPen(QPen(painter->pen().color(), 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        // A one-pixel outline covers one pixel more than the rectangle's width and height, so the
        // size is cut by 1: an entry 100 by 20 is drawn as 99 by 19 and stays clear of its
        // neighbours.
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
    }
}

// Focus on the first entry with that text (letter case ignored); the list gets the focus
// even when none has it, and the selection never changes.
void focusEntry(TFlightListBox *list, const QString &text)
{
    list->setFocus();
    for (int i = 0; i < list->count(); ++i) {
        if (list->entry(i)->text().compare(text, Qt::CaseInsensitive) == 0) {
            list->setItemIndex(i);
            return;
        }
    }
}

// Any answer other than Yes counts as a refusal, so callers can simply return on false.
bool confirmedAll(const kiv::TMessages &messages)
{
    return messages.ShowMsg(QStringLiteral("Conf_Esq"), kiv::MsgType::Confirmation, kiv::mbYes | kiv::mbNo, 0)
           == kiv::mrYes;
}
} // namespace

// Looks up the fields by name once, so that the per-row work needs no name search. The pointers
// are tied to this data set and give the values of whichever row it is reading; the set has to
// outlive them.
SelectionController::FlightFields::FlightFields(const kiv::TClientDataSet &ds)
    : cdFilial(ds.FieldByName(QStringLiteral("CDFILIAL"))), cdCia(ds.FieldByName(QStringLiteral("CDCIA"))),
      nrVoo(ds.FieldByName(QStringLiteral("NRVOO"))), cdTrecho(ds.FieldByName(QStringLiteral("CDTRECHO"))),
      sgCia(ds.FieldByName(QStringLiteral("SGCIA"))), sgBaseOri(ds.FieldByName(QStringLiteral("SGBASEORI"))),
      sgBaseDes(ds.FieldByName(QStringLiteral("SGBASEDES"))), hrDecolVoo(ds.FieldByName(QStringLiteral("HRDECOLVOO"))),
      hrProdVoo(ds.FieldByName(QStringLiteral("HRPRODVOO"))), dtDecolVoo(ds.FieldByName(QStringLiteral("DTDECOLVOO"))),
      entryText(ds.FieldByName(QStringLiteral("CIAVOOTRECHO")))
{
}

// The form is the QObject parent, so it deletes the controller along with itself. No control
// exists yet after this: the pointers to edits, lists and buttons are filled by the build methods,
// which have to run before bindEvents and start.
SelectionController::SelectionController(const ScreenContext &screen, const ScreenParts &parts)
    : QObject(&screen.form), m_screen(screen), m_parts(parts)
{
    setObjectName(QStringLiteral("selection"));
    cdsVooDisp = makeDataSet("cdsVooDisp", defineVooDisp, this);
    cdsVooSelec = makeDataSet("cdsVooSelec", defineVooSelec, this);
    cdsParamComis = makeDataSet("cdsParamComis", defineParamComis, this);
    // Has to follow the creation of the sets, because it resolves their fields by name; the
    // calculated texts and the list rebuild both read through these pointers.
    m_dispFields = FlightFields(*cdsVooDisp);
    m_selecFields = FlightFields(*cdsVooSelec);
    m_integrationMode = cdsParamComis->FieldByName(QStringLiteral("IDINTKIVPCP"));
    dtsQryVooDisp = new kiv::TDataSource(QStringLiteral("dtsQryVooDisp"), cdsVooDisp, this);
    dtsParamComis = new kiv::TDataSource(QStringLiteral("dtsParamComis"), cdsParamComis, this);
    qryFilial = makeQuery("qryFilial", setupQryFilial, this);
    qryCiafili = makeQuery("qryCiafili", setupQryCiafili, this);
    timPlanoVoo = new QTimer(this);
    timPlanoVoo->setObjectName(QStringLiteral("timPlanoVoo"));
    // One minute, until the parameters are opened and bring their own interval. The timer is not
    // started here; switchTimer decides that.
    timPlanoVoo->setInterval(60000);
}

SelectionController::~SelectionController() = default;

void SelectionController::buildSideButton()
{
    sbtVerificar = makeFlat(QStringLiteral("sbtVerificar"), QStringLiteral("Atualizar"),
                            kiv::picture(kiv::Picture::Refresh), &m_screen.form);
    sbtVerificar->setFixedSize(44, 36);
    // Starts off because there are no checked criteria yet: panFiltroExit turns the button on once
    // the checks pass, and panFiltroEnter turns it off again.
    sbtVerificar->setEnabled(false);
    m_screen.form.addMenuButton(sbtVerificar);
}

QFrame *SelectionController::buildFilterPanel(QWidget *frame)
{
    panFiltro = new QFrame(frame);
    panFiltro->setObjectName(QStringLiteral("panFiltro"));
    panFiltro->setFixedHeight(26);
    auto *filter = new QHBoxLayout(panFiltro);
    filter->setContentsMargins(2, 1, 2, 1);
    filter->setSpacing(4);
    lblFilial = makeLabel(QStringLiteral("lblFilial"), QStringLiteral("Filial"), panFiltro);
    medFilial = makeEdit(QStringLiteral("medFilial"), panFiltro, 44);
    // The mask turns letters into capitals and takes up to four letters or digits, none of them
    // required. Blank positions are not part of text(), so an untouched edit reads as empty, which
    // the branch checks rely on.
    medFilial->setInputMask(QStringLiteral(">nnnn; "));
    medFilial->setMaxLength(4);
    btpFilial = new kiv::TBtnPesquisa(QStringLiteral("btpFilial"), panFiltro);
    btpFilial->Title = QStringLiteral("Filial");
    btpFilial->SetHint(QStringLiteral("Pesquisar"));
    btpFilial->EmptyError = QStringLiteral("Não há filial cadastrada.");
    btpFilial->Edit = medFilial;
    // The button gets a bare pointer, so the controller keeps the lookup alive. The lookup works
    // on qryFilial itself, the query vd_Filial also uses, which is why the search prepares it anew
    // each time.
    m_filialLookup = std::make_unique<kiv::QueryLookup>(*qryFilial);
    btpFilial->DataSource = m_filialLookup.get();
    edtFilial = makeEdit(QStringLiteral("edtFilial"), panFiltro, 170);
    edtFilial->setEnabled(false);
    edtFilial->setFocusPolicy(Qt::NoFocus);
    QLabel *lblProxData = makeLabel(QStringLiteral("lblProxData"), QStringLiteral("Data"), panFiltro);
    cbbTipoData = makeCombo(QStringLiteral("cbbTipoData"), {QStringLiteral("Decolagem"), QStringLiteral("Produção")},
                            panFiltro, 92);
    // Stays locked until a branch's parameters are open and their integration mode leaves the date
    // type free.
    cbbTipoData->setEnabled(false);
    depProxData = new kiv::TDateEditPlus(QStringLiteral("depProxData"), panFiltro);
    depProxData->setFixedWidth(82);
    depProxData->SaveTime = false;
    depProxData->ValidDateColor = Qt::blue;
    edtNmSemana = makeEdit(QStringLiteral("edtNmSemana"), panFiltro, 70);
    edtNmSemana->setEnabled(false);
    edtNmSemana->setFocusPolicy(Qt::NoFocus);
    QLabel *lblOrdena = makeLabel(QStringLiteral("lblOrdena"), QStringLiteral("Ordenar por"), panFiltro);
    cbbOrdena =
        makeCombo(QStringLiteral("cbbOrdena"), {QStringLiteral("Cia"), QStringLiteral("Hora Vôo")}, panFiltro, 84);
    for (QWidget *w : std::initializer_list<QWidget *>{lblFilial, medFilial, btpFilial, edtFilial, lblProxData,
                                                       cbbTipoData, depProxData, edtNmSemana, lblOrdena, cbbOrdena})
        filter->addWidget(w);
    filter->addStretch(1);
    // Each call links one pair, so the calls follow the order of the chain: branch, date type,
    // date, sort order. The search button and the two read-only edits are left out of it.
    QWidget::setTabOrder(medFilial, cbbTipoData);
    QWidget::setTabOrder(cbbTipoData, depProxData);
    QWidget::setTabOrder(depProxData, cbbOrdena);
    return panFiltro;
}

void SelectionController::buildLists(QWidget *frame, QHBoxLayout *band)
{
    QLabel *lblDisp = makeLabel(QStringLiteral("lblDisp"), QStringLiteral("Vôos Disponíveis"), frame);
    lstDisp = new TFlightListBox(QStringLiteral("lstDisp"), frame);
    // Only this column is added with a stretch factor, so it takes the extra width when the window
    // grows.
    band->addLayout(makeColumn(lblDisp, lstDisp, 0), 1);

    auto *moves = new QVBoxLayout;
    moves->setSpacing(2);
    moves->addStretch(1);
    sbtDireita = makeFlat(QStringLiteral("sbtDireita"), QString(), QStyle::SP_ArrowRight, frame);
    sbtTodos = makeFlat(QStringLiteral("sbtTodos"), QString(), QStyle::SP_MediaSeekForward, frame);
    sbtEsquerda = makeFlat(QStringLiteral("sbtEsquerda"), QString(), QStyle::SP_ArrowLeft, frame);
    sbtTodosEsq = makeFlat(QStringLiteral("sbtTodosEsq"), QString(), QStyle::SP_MediaSeekBackward, frame);
    for (kiv::TButtonFlat *b : {sbtDireita, sbtTodos, sbtEsquerda, sbtTodosEsq}) {
        b->setFixedSize(26, 26);
        moves->addWidget(b);
    }
    moves->addStretch(1);
    band->addLayout(moves);

    QLabel *lblSelec = makeLabel(QStringLiteral("lblSelec"), QStringLiteral("&Vôos Selecionados"), frame);
    lstSelec = new TFlightListBox(QStringLiteral("lstSelec"), frame);
    // The label's "&V" gives the list a keyboard shortcut: with a buddy set, Alt+V moves the focus
    // to it.
    lblSelec->setBuddy(lstSelec);
    band->addLayout(makeColumn(lblSelec, lstSelec, 234));
}

QLabel *SelectionController::buildCaption(QWidget *frame)
{
    lblCiaVooTrecho = makeLabel(QStringLiteral("lblCiaVooTrecho"), QString(), frame);
    lblCiaVooTrecho->setFixedHeight(22);
    lblCiaVooTrecho->setAlignment(Qt::AlignCenter);
    QFont bold = lblCiaVooTrecho->font();
    bold.setBold(true);
    lblCiaVooTrecho->setFont(bold);
    lblCiaVooTrecho->setFrameShape(QFrame::Panel);
    lblCiaVooTrecho->setFrameShadow(QFrame::Sunken);
    return lblCiaVooTrecho;
}

// Connects the controls to the handlers, so all the build methods must have run. It also has to
// come before start, whose setText on the branch edit relies on medFilialChange being connected,
// and before the first load, because the entry texts are calculated by callbacks set here.
void SelectionController::bindEvents()
{
    QObject *screen = &m_screen.form;
    // Holds the form's pointer by value, so the lambdas that copy it remain valid after this
    // method returns. Passing handlers through it puts their exceptions in the hands of runHandler
    // instead of letting them escape into Qt's event code.
    auto handle = [screen](const auto &fn) { runHandler(screen, fn); };

    // Filter panel
    connect(medFilial, &QLineEdit::textChanged, this, [=] { handle([this] { medFilialChange(); }); });
    connect(depProxData, &QLineEdit::textChanged, this, [=] { handle([this] { depProxDataChange(); }); });
    connect(cbbTipoData, &QComboBox::currentTextChanged, this, [=] { handle([this] { cbbTipoDataChange(); }); });
    bindPartHandler(btpFilial, &QToolButton::clicked, screen, this, &SelectionController::btpFilialClick);
    // These callbacks are not wrapped in handle, so an error thrown in them goes to the code that
    // raised the event.
    btpFilial->BeforePesq = [this] { btpFilialBeforePesq(); };
    btpFilial->AfterPesq = [this] { btpFilialAfterPesq(); };
    cdsParamComis->AfterOpen = [this](kiv::TClientDataSet &) { cdsParamComisAfterOpen(); };
    cdsParamComis->AfterClose = [this](kiv::TClientDataSet &) { cdsParamComisAfterClose(); };

    // Refresh
    bindPartHandler(sbtVerificar, &QToolButton::clicked, screen, this, &SelectionController::sbtVerificarClick);

    // Moves
    bindPartHandler(sbtDireita, &QToolButton::clicked, screen, this, &SelectionController::sbtDireitaClick);
    bindPartHandler(sbtTodos, &QToolButton::clicked, screen, this, &SelectionController::sbtTodosClick);
    bindPartHandler(sbtEsquerda, &QToolButton::clicked, screen, this, &SelectionController::sbtEsquerdaClick);
    bindPartHandler(sbtTodosEsq, &QToolButton::clicked, screen, this, &SelectionController::sbtTodosEsqClick);
    // A click on another flight saves the quantity being typed first.
    lstSelec->OnClick = [=] {
        // Both steps share one handler, so an exception from the save also skips the click: the
        // forecast on display is not replaced.
        handle([this] {
            saveEditedForecast();
            lstSelecClick();
        });
    };
    lstDisp->OnDblClick = [=] { handle([this] { lstDispDblClick(); }); };
    lstSelec->OnDblClick = [=] { handle([this] { lstSelecDblClick(); }); };
    lstDisp->OnKeyPress = [=](QChar c) { handle([this, c] { lstDispKeyPress(c); }); };
    lstSelec->OnKeyPress = [=](QChar c) { handle([this, c] { lstSelecKeyPress(c); }); };
    // Both lists use the same test, each passing itself as the target. The answer has to go back
    // to the drag event, so the call returns it directly.
    lstDisp->OnDragOver = [this](QObject *source) { return lstSelecDragOver(source, lstDisp); };
    lstSelec->OnDragOver = [this](QObject *source) { return lstSelecDragOver(source, lstSelec); };
    lstDisp->OnDragDrop = [=](QObject *) { handle([this] { lstDispDragDrop(); }); };
    lstSelec->OnDragDrop = [=](QObject *) { handle([this] { lstSelecDragDrop(); }); };
    lstDisp->OnDrawItem = [this](QPainter *p, const QRect &r, int i, bool s, bool f) {
        lstDispDrawItem(p, r, i, s, f);
    };
    lstSelec->OnDrawItem = [this](QPainter *p, const QRect &r, int i, bool s, bool f) {
        lstSelecDrawItem(p, r, i, s, f);
    };

    // Automatic selection
    connect(timPlanoVoo, &QTimer::timeout, this, [=] { handle([this] { timPlanoVooTimer(); }); });

    // Entry texts
    cdsVooDisp->OnCalcFields = [this](kiv::TClientDataSet &) { cdsVooDispCalcFields(); };
    cdsVooSelec->OnCalcFields = [this](kiv::TClientDataSet &) { cdsVooSelecCalcFields(); };
}

void SelectionController::start()
{
    depProxData->DefaultToday = QDate(); // the date edit's own default date setting, cleared
    lblCiaVooTrecho->clear();
    medFilial->setText(kiv::FiliProc()); // runs medFilialChange
    // Comes after the branch code on purpose: the change handler run by the line above clears this
    // edit, and in the reverse order the name would be lost.
    edtFilial->setText(kiv::NomeFiliProc());
    // When ModuFili answers true for this module, the branch is fixed to the one set above, and
    // its label, edit and search button are locked together.
    const bool free = !kiv::ModuFili(QStringLiteral("KIV21100"));
    medFilial->setEnabled(free);
    lblFilial->setEnabled(free);
    btpFilial->setEnabled(free);
    cbbOrdena->setCurrentIndex(0);
}

// ---- What the other parts read and ask

QString SelectionController::branch() const { return medFilial->text(); }

QDate SelectionController::planDay() const { return depProxData->Date(); }

// Midnight at the start of the chosen day, the form in which the refresh passes the day to the
// server.
QDateTime SelectionController::planDate() const { return QDateTime(depProxData->Date(), QTime(0, 0)); }

KeyList SelectionController::selectedLegs() const { return keysLastToFirst(lstSelec, true); }

// Gives the key of the marked entry, or of the first one when none is marked; nullptr for an empty
// list. The key belongs to the entry, so the pointer must not be kept across a refresh or any
// other removal of entries.
const TCiaVooTrecho *SelectionController::currentLeg() const
{
    if (lstSelec->count() == 0)
        return nullptr;
    return &lstSelec->entry(currentRow())->key();
}

// Falls back to 0 when no entry has the focus mark, and does so for an empty list too. Check the
// count before using the result as an index.
int SelectionController::currentRow() const { return hasMarkedFlight() ? lstSelec->itemIndex() : 0; }

bool SelectionController::hasMarkedFlight() const { return lstSelec->itemIndex() >= 0; }

void SelectionController::stepCurrentFlight(int step)
{
    // A quantity being typed is posted and sent first, as on a click on another flight; when
    // it does not go through the screen stays on its flight.
    kiv::runReporting([this, step] {
        saveEditedForecast();
        TFlightListBox &list = *lstSelec;
        const int from = list.itemIndex();
        const int to = from + step;
        // At either end of the list, or without a marked flight, the step does nothing. With 5
        // flights and the mark on 4, a step of +1 gives 5, which is not below the count, so the
        // last flight stays.
        if (from < 0 || to < 0 || to >= list.count())
            return;
        // The new flight is selected before the old one is released, so the selection is not empty
        // in between. Only the old marked entry is released; others stay selected. The mark must
        // move before lstSelecClick, which loads the forecast of the marked row.
        list.setSelected(to, true);
        list.setSelected(from, false);
        list.setItemIndex(to);
        lstSelecClick();
    });
}

// Puts the focus mark on the first entry whose text satisfies the test. The selection and the
// forecast on display are not touched here, and without a match the mark stays where it was.
void SelectionController::markFlight(const std::function<bool(const QString &)> &matches)
{
    for (int i = 0; i < lstSelec->count(); ++i) {
        if (matches(lstSelec->entry(i)->text())) {
            lstSelec->setItemIndex(i);
            return;
        }
    }
}

// ---- Filter panel: entering it tears the screen down, leaving it validates the criteria
// and builds everything again.

bool SelectionController::inFilterPanel(const QWidget *w) const
{
    // A null widget, as when the focus goes to no widget at all, counts as outside the panel.
    return w && (w == panFiltro || panFiltro->isAncestorOf(w));
}

// Compares where the focus was and is. The field exits come before the panel exit, so the branch
// is checked and its parameters loaded before the refresh needs them. Tabbing from branch to date
// type runs medFilialExit alone; going from branch to a list runs medFilialExit and then
// panFiltroExit. An exception in a field exit skips the panel exit, as all share one handler.
void SelectionController::focusMoved(QWidget *old, QWidget *now)
{
    const bool wasIn = inFilterPanel(old);
    const bool isIn = inFilterPanel(now);
    runHandler(&m_screen.form, [&] {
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

// Any edit of the code makes the name and the parameters stale. Closing the set locks the date
// type through its AfterClose, and tells the next refresh to fetch the parameters before it reads
// the day.
void SelectionController::medFilialChange()
{
    edtFilial->clear();
    cdsParamComis->Close();
}

// An empty branch is accepted here and simply loads nothing; panFiltroExit is the one to insist on
// it. A failed check throws before the server is asked for parameters.
void SelectionController::medFilialExit()
{
    vd_Filial(false);
    if (medFilial->text().isEmpty())
        return;
    kiv::BusyScope busy(kiv::MainForm(), 6);
    cdsParamComis->SetData(m_screen.server.GetParamComis(medFilial->text()));
}

// Adjusts the branch code, looks it up and shows its name. On any exception the focus returns to
// the branch edit and the same exception goes on to the caller, so the steps after the check do
// not run.
void SelectionController::vd_Filial(bool required)
{
    const kiv::TMessages &messages = *m_screen.form.msgPadrao;
    try {
        if (medFilial->text().isEmpty()) {
            if (required)
                kiv::MensErro(messages.Msg(QStringLiteral("CDFILIAL_IsNull")), true);
            return;
        }
        // Writing an adjusted code back runs medFilialChange, which clears the name and closes the
        // parameters; the name is therefore set last. A code already in its final form leaves the
        // parameters open, so the second check in panFiltroExit does not discard what
        // medFilialExit loaded.
        const QString code = kiv::Ajusta(medFilial->text(), 4);
        if (medFilial->text() != code)
            medFilial->setText(code);
        qryFilial->Close();
        qryFilial->ParamByName(QStringLiteral("P_CDFILIAL")).SetAsString(code);
        qryFilial->Open();
        if (qryFilial->IsEmpty())
            kiv::MensErro(messages.Msg(QStringLiteral("CDFILIAL_NotFound")), true);
        edtFilial->setText(qryFilial->FieldByName(QStringLiteral("NMFILIAL")).AsString());
    } catch (...) {
        medFilial->setFocus();
        throw;
    }
}

void SelectionController::btpFilialClick() { btpFilial->Pesquisa(); }

void SelectionController::btpFilialBeforePesq()
{
    // The query may still hold the parameter and row of the last branch check, so it is closed and
    // opened again with the search's own parameter.
    qryFilial->Close();
    qryFilial->ParamByName(QStringLiteral("P_CDFILIAL")).SetAsString(QString());
    qryFilial->Open();
}

void SelectionController::btpFilialAfterPesq()
{
    // Code first, then name: changing the code clears the name edit. Both values come from the row
    // on which the search left the query.
    medFilial->setText(qryFilial->FieldByName(QStringLiteral("CDFILIAL")).AsString());
    edtFilial->setText(qryFilial->FieldByName(QStringLiteral("NMFILIAL")).AsString());
}

void SelectionController::depProxDataChange()
{
    if (depProxData->IsEmpty())
        edtNmSemana->clear();
}

void SelectionController::depProxDataExit() { edtNmSemana->setText(kiv::NomeSemana(depProxData->Date())); }

// True only for the second item, "Produção". The first item and a text that is no item (-1) both
// ask for the takeoff time.
void SelectionController::cbbTipoDataChange() { m_parts.generation->showTimeOf(itemIndex(cbbTipoData) == 1); }

void SelectionController::cdsParamComisAfterClose() { cbbTipoData->setEnabled(false); }

// Fits the date type to the parameters just loaded. Integration mode 1 forces "Decolagem" and
// locks the combo; in other modes the operator's choice is kept, and "Produção" is filled in only
// when the text is none of the items.
void SelectionController::cdsParamComisAfterOpen()
{
    if (integrationMode(fieldText(*cdsParamComis, "IDINTKIVPCP")) == 1) {
        if (itemIndex(cbbTipoData) == 1) {
            cbbTipoData->setCurrentIndex(0);
            cbbTipoDataChange();
        } else {
            // The item here was 0 or none, and cbbTipoDataChange treats both alike, so settling on
            // 0 changes nothing it would have to announce.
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
    setTimerInterval(cdsParamComis->FieldByName(QStringLiteral("QTMININTBD"))->AsInteger());
}

// Clears what was built from the old criteria while they are being edited. The flight data sets
// stay loaded; only the lists and panels are emptied. Stopping the timer keeps a tick from
// offering flights in the meantime.
void SelectionController::panFiltroEnter()
{
    m_parts.generation->closePanels();
    m_parts.forecast->clear();
    lstSelec->clear();
    lstDisp->clear();
    sbtVerificar->setEnabled(false);
    lblCiaVooTrecho->clear();
    switchTimer(false);
}

// Checks branch and date before anything is rebuilt. An exception from a check leaves the refresh
// button off and the lists as panFiltroEnter emptied them.
void SelectionController::panFiltroExit()
{
    const kiv::TMessages &messages = *m_screen.form.msgPadrao;
    vd_Filial(true);
    if (depProxData->IsEmpty()) {
        // With the focus back inside the panel, leaving it again runs the checks once more.
        depProxData->setFocus();
        kiv::MensErro(messages.Msg(QStringLiteral("Dt_ni")), true);
    }
    if (!depProxData->Date().isValid()) {
        depProxData->setFocus();
        kiv::MensErro(messages.Msg(QStringLiteral("Dt_Inv")), true);
    }
    sbtVerificar->setEnabled(true);
    m_parts.generation->enableLinkedScreens();
    m_parts.forecast->openLookups();
    sbtVerificarClick();
    edtNmSemana->setText(kiv::NomeSemana(depProxData->Date()));
    // loadCurrentForecast dereferences the current leg, which exists only when the list has
    // entries.
    if (lstSelec->count() > 0) {
        loadCurrentForecast();
    } else {
        // No selected flight behind it (a generation may just have planned the last one): the
        // grid and the caption show nothing of an earlier flight.
        m_parts.forecast->showNone();
        lblCiaVooTrecho->clear();
    }
    if (cdsParamComis->Active() && fieldText(*cdsParamComis, "IDINTKIVPCP") == QLatin1String("2")) {
        // Runs one pass at once instead of waiting out the first interval. It comes after the
        // refresh, because the pass walks the available list.
        switchTimer(true);
        timPlanoVooTimer();
    }
}

// ---- The refresh: parameters, plans, served, available and selected flights from the
// server, and the two flight lists rebuilt with a key per entry.

QString SelectionController::integrationModeText() const
{
    return cdsParamComis->Active() && !cdsParamComis->IsEmpty() ? m_integrationMode->AsString() : QString();
}

// Gathers what an entry's text depends on besides its row. Sorting by company is true only for the
// first item, "Cia"; a typed text that is no item counts as sorting by time.
SelectionController::EntryTextSettings SelectionController::entryTextSettings() const
{
    return {integrationMode(integrationModeText()), itemIndex(cbbOrdena) == 0};
}

void SelectionController::calcEntryText(const FlightFields &fields)
{
    EntryTextParts parts;
    parts.sgCia = fields.sgCia->AsString();
    parts.nrVoo = fields.nrVoo->AsString();
    parts.sgBaseOri = fields.sgBaseOri->AsString();
    parts.sgBaseDes = fields.sgBaseDes->AsString();
    parts.hrDecolVoo = fields.hrDecolVoo->AsString();
    parts.hrProdVoo = fields.hrProdVoo->AsString();
    // During a load the settings were stored by loadFlights and are reused for each row; a
    // calculation at any other time reads the current controls and parameters.
    const EntryTextSettings settings = m_loadSettings ? *m_loadSettings : entryTextSettings();
    fields.entryText->SetValue(entryText(parts, settings.integrationMode, settings.byCompany));
}

// Nothing changes the filter or the parameters while a set loads: the entry texts of its rows
// take the settings read once.
void SelectionController::loadFlights(kiv::TClientDataSet &ds, const kiv::DataPacket &packet)
{
    // The rollback restores the earlier value on leaving the method, also when SetData throws, so
    // stored settings cannot linger and be applied to a later calculation.
    const QScopedValueRollback<std::optional<EntryTextSettings>> once(m_loadSettings, entryTextSettings());
    ds.SetData(packet);
}

void SelectionController::cdsVooDispCalcFields() { calcEntryText(m_dispFields); }

void SelectionController::cdsVooSelecCalcFields() { calcEntryText(m_selecFields); }

// The rows are read where they stand, through the fields resolved once; the entry text is the
// one computed when the rows arrived.
void SelectionController::rebuildList(TFlightListBox *list, kiv::TClientDataSet &ds, const FlightFields &fields)
{
    std::vector<FlightEntry *> entries;
    entries.reserve(static_cast<size_t>(ds.RecordCount()));
    for (int row = 0; row < ds.RecordCount(); ++row) {
        // While this scope object lives, the field pointers read the given row; it must stay alive
        // until both key and entry text have been taken, or they would come from different rows.
        const kiv::TClientDataSet::DisplayRowScope at(ds, row);
        // Production time goes before takeoff time in this argument list. Both are passed as text,
        // so swapping them would go unnoticed by the compiler.
        auto key = std::make_unique<TCiaVooTrecho>(fields.cdFilial->AsString(), fields.cdCia->AsString(),
                                                   fields.nrVoo->AsString(), fields.cdTrecho->AsString(),
                                                   fields.hrProdVoo->AsString(), fields.hrDecolVoo->AsString(),
                                                   fields.dtDecolVoo->AsDateTime());
        entries.push_back(new FlightEntry(fields.entryText->AsString(), std::move(key)));
    }
    list->replaceEntries(entries);
}

void SelectionController::removeSelectedLegsFromAvailable()
{
    // Every available entry whose leg is selected goes, duplicates included; one pass over
    // each list instead of comparing every pair.
    QSet<LegIdentity> selected;
    selected.reserve(lstSelec->count());
    for (int i = lstSelec->count() - 1; i >= 0; --i)
        selected.insert(LegIdentity(lstSelec->entry(i)->key()));
    // Works on the list alone: the rows stay in cdsVooDisp. A flight with the same branch,
    // airline, number and leg goes even when its times differ.
    lstDisp->removeEntriesIf([&](const FlightEntry &e) { return selected.contains(LegIdentity(e.key())); });
}

void SelectionController::sbtVerificarClick()
{
    kiv::BusyScope busy(kiv::MainForm(), 6);
    RdmGeraPlanVoo &server = m_screen.server;
    const auto readDay = [&](bool withParameters) {
        return server.readRefresh(withParameters, itemIndex(cbbTipoData), itemIndex(cbbOrdena), medFilial->text(),
                                  planDate());
    };
    // The day is read for the date type the parameters leave. Parameters already loaded for
    // this branch have set it, so they travel with the day's reads; otherwise they come first.
    const bool dateTypeSettled = cdsParamComis->Active();
    // The line above must come first, since closing the set loses the answer. Closing also locks
    // the date type combo through AfterClose, but leaves its item as it is.
    cdsParamComis->Close();
    std::optional<RefreshPackets> packets;
    if (dateTypeSettled) {
        packets = readDay(true);
        cdsParamComis->SetData(packets->paramComis());
    } else {
        cdsParamComis->SetData(server.GetParamComis(medFilial->text()));
    }
    // Loading the parameters can change the date type. If the day was read for item 1 and the new
    // parameters force item 0, the packets no longer match the combo and the day is read again,
    // this time without parameters. When they agree, the first read is used.
    if (!packets || packets->tipoData() != itemIndex(cbbTipoData))
        packets = readDay(false);
    m_parts.generation->loadPanels(*packets);
    loadFlights(*cdsVooDisp, packets->vooDisp());
    rebuildList(lstDisp, *cdsVooDisp, m_dispFields);
    loadFlights(*cdsVooSelec, packets->vooSelec());
    rebuildList(lstSelec, *cdsVooSelec, m_selecFields);
    // Needs both lists rebuilt: it takes the legs from the selected list and removes them from the
    // available one.
    removeSelectedLegsFromAvailable();
}

// ---- Moves: the server builds or drops the forecasts first, then the entries move with
// their keys.

void SelectionController::sbtDireitaClick()
{
    // The server's list is built while the keys still sit in the available list. With nothing
    // selected it is empty, and neither list nor server is touched.
    const QString list = forecastFlightList(keysLastToFirst(lstDisp, true));
    if (list.isEmpty())
        return;
    kiv::BusyScope busy(kiv::MainForm(), 1);
    try {
        m_screen.server.GeraPrevPax(medFilial->text(), list, QStringLiteral("1"), QString(), QString(),
                                    QDateTime::currentDateTime(), m_parts.forecast->numberOfDays());
        busy.hide();
        // Reached only when the server call returned. If it threw, the entries stay in the
        // available list, so no flight appears as selected without its forecast having been
        // generated.
        moveEntries(lstDisp, lstSelec, true);
        m_parts.forecast->enableButtons();
    } catch (...) {
        busy.hide();
        TrataErroServidor(std::current_exception(), *m_screen.form.msgPadrao);
    }
}

void SelectionController::sbtTodosClick()
{
    if (!confirmedAll(*m_screen.form.msgPadrao))
        return;
    kiv::BusyScope busy(kiv::MainForm(), 1);
    try {
        // An empty list skips the server call only; the move then finds nothing to do and the
        // forecast buttons are still brought up to date.
        const QString list = forecastFlightList(keysLastToFirst(lstDisp, false));
        if (!list.isEmpty())
            m_screen.server.GeraPrevPax(medFilial->text(), list, QStringLiteral("1"), QString(), QString(),
                                        QDateTime::currentDateTime(), m_parts.forecast->numberOfDays());
        moveEntries(lstDisp, lstSelec, false);
        m_parts.forecast->enableButtons();
        busy.hide();
    } catch (...) {
        busy.hide();
        TrataErroServidor(std::current_exception(), *m_screen.form.msgPadrao);
    }
}

// The server drops the forecasts of the flights that go back; the grid then shows what the
// server holds for the current flight.
void SelectionController::dropForecasts(bool selectedOnly)
{
    // Runs before the entries move, since it reads their keys from the selected list and reloads
    // the forecast of a flight still in it. An exception from the server leaves through the caller
    // before its moveEntries, so the flights stay selected.
    const QString list = branchFlightList(keysLastToFirst(lstSelec, selectedOnly));
    if (!list.isEmpty())
        m_screen.server.LimpaTodaPrevPaxTemp(list);
    if (const TCiaVooTrecho *leg = currentLeg())
        m_parts.forecast->load(*leg);
}

void SelectionController::sbtEsquerdaClick()
{
    kiv::BusyScope busy(kiv::MainForm(), 1);
    dropForecasts(true);
    busy.hide();
    moveEntries(lstSelec, lstDisp, true);
    m_parts.forecast->enableButtons();
    lblCiaVooTrecho->clear();
}

void SelectionController::sbtTodosEsqClick()
{
    if (!confirmedAll(*m_screen.form.msgPadrao))
        return;
    kiv::BusyScope busy(kiv::MainForm(), 1);
    dropForecasts(false);
    moveEntries(lstSelec, lstDisp, false);
    m_parts.forecast->enableButtons();
    lblCiaVooTrecho->clear();
    busy.hide();
}

// Precondition: the selected list has at least one entry, as currentLeg gives nullptr for an empty
// one. Callers test the count first.
void SelectionController::loadCurrentForecast()
{
    kiv::BusyScope busy(kiv::MainForm(), 6);
    m_parts.forecast->load(*currentLeg());
}

// A quantity still being edited is posted (the capacity check included) and sent before
// another flight's forecast replaces it; when it does not go through, the list goes back to
// the flight on display and the click ends there.
void SelectionController::saveEditedForecast()
{
    try {
        m_parts.forecast->saveEdit();
    } catch (...) {
        markShownFlight();
        // Passing the error on is what stops the callers: the click and stepCurrentFlight reach
        // lstSelecClick only after a normal return.
        throw;
    }
}

void SelectionController::markShownFlight()
{
    for (int i = 0; i < lstSelec->count(); ++i) {
        if (m_parts.forecast->shows(lstSelec->entry(i)->key())) {
            // The refused click may already have changed the selection, so it is cleared and set
            // to the shown flight alone, then the mark follows. If the shown flight is not in the
            // list, nothing changes.
            lstSelec->clearSelection();
            lstSelec->setSelected(i, true);
            lstSelec->setItemIndex(i);
            return;
        }
    }
}

// Brings the forecast part in line with the current flight. Forecast and caption both use
// currentRow, so they show the same flight even when none is marked. Linking is on for exactly one
// selected entry: with two selected it is off. An empty list only blanks the caption and updates
// the buttons.
void SelectionController::lstSelecClick()
{
    m_parts.forecast->openLookups();
    if (lstSelec->count() > 0)
        loadCurrentForecast();
    m_parts.forecast->setLinked(lstSelec->selectedCount() == 1);
    m_parts.forecast->enableButtons();
    lblCiaVooTrecho->setText(lstSelec->count() > 0 ? lstSelec->entry(currentRow())->text() : QString());
}

bool SelectionController::lstSelecDragOver(QObject *source, QObject *target) const
{
    // qobject_cast gives null for anything that is not a flight list, so drags from other widgets
    // are refused, as is dropping a list on itself.
    return qobject_cast<TFlightListBox *>(source) != nullptr && source != target;
}

void SelectionController::lstDispKeyPress(QChar key)
{
    // The key does the same as the arrow button, acting on the selected entries without a
    // confirmation.
    if (key == QLatin1Char('>'))
        sbtDireitaClick();
}

void SelectionController::lstSelecKeyPress(QChar key)
{
    if (key == QLatin1Char('<'))
        sbtEsquerdaClick();
}

void SelectionController::lstDispDrawItem(QPainter *painter, const QRect &rect, int index, bool selected, bool focused)
{
    drawEntry(lstDisp, painter, rect, index, selected, focused, QColor(128, 0, 0));
}

void SelectionController::lstSelecDrawItem(QPainter *painter, const QRect &rect, int index, bool selected, bool focused)
{
    drawEntry(lstSelec, painter, rect, index, selected, focused, Qt::black);
}

// ---- Automatic selection: on each tick, the available flights whose time lies a little
// ahead of the clock, for airlines that ask for it, are marked and offered for selection.

// The timer is on or off as the filter panel says, and ticks only with an interval above 0:
// an interval of 0 never fires.
void SelectionController::switchTimer(bool on)
{
    // The wish is remembered even when the interval does not allow ticking, so setTimerInterval
    // can start the timer later. The test matters because a QTimer with interval 0 would fire on
    // every pass of the event loop. Starting a timer that already runs begins its interval anew.
    m_timerOn = on;
    if (m_timerOn && timPlanoVoo->interval() > 0)
        timPlanoVoo->start();
    else
        timPlanoVoo->stop();
}

void SelectionController::setTimerInterval(int milliseconds)
{
    timPlanoVoo->setInterval(milliseconds);
    // Applies the new interval to the state last asked for: a timer waiting with interval 0 can
    // start now, one set to 0 stops, and one switched off stays off.
    switchTimer(m_timerOn);
}

// Walks the available list, marks the flights that are due and then asks once for all of them.
// Each flight must pass four tests in turn: an integration mode that names a time, a time still
// ahead, an airline that asks for it, and a distance within the allowed window.
void SelectionController::timPlanoVooTimer()
{
    const kiv::TMessages &messages = *m_screen.form.msgPadrao;
    bool marked = false;
    // Cuts the clock to hours and minutes, 14:05:37 becoming "14:05", so it can be compared as
    // text with a flight time. Such a comparison follows the time only when both sides are written
    // with two digits for the hour.
    const auto now = [this] { return m_clock().toString(QStringLiteral("HH:mm:ss")).left(5); };
    for (int i = lstDisp->count() - 1; i >= 0; --i) {
        const TCiaVooTrecho &key = lstDisp->entry(i)->key();
        qryCiafili->Close();
        qryCiafili->ParamByName(QStringLiteral("P_CDFILIAL")).SetAsString(key.CDFILIAL);
        qryCiafili->ParamByName(QStringLiteral("P_CDCIA")).SetAsString(key.CDCIA);
        qryCiafili->Open();

        const int mode = integrationMode(fieldText(*cdsParamComis, "IDINTKIVPCP"));
        QString flightTime;
        if (mode == 1)
            flightTime = key.HRDECOLVOO;
        else if (mode == 2)
            flightTime = key.HRPRODVOO;
        else
            continue;
        if (!(now() < flightTime))
            continue; // not ahead of the current minute (earlier, equal or empty)
        if (qryCiafili->FieldByName(QStringLiteral("IDBREAKCIA")).AsString() != QLatin1String("S"))
            continue;
        // The difference is cut at fixed positions to drop its separator. For a flight at 14:30
        // and a clock of 14:05 it is "00:25", passed on as "0025", which stands for 25 minutes. A
        // window of 30 marks the flight, one of 20 does not, and one of exactly 25 does.
        const QString diff = kiv::SubtHtoH(flightTime, now());
        const int minutes = kiv::Minutos(diff.mid(0, 2) + diff.mid(3, 2));
        const int window = cdsParamComis->FieldByName(QStringLiteral("QTMINBREAK"))->AsInteger();
        if (window >= minutes) {
            // Adds to the selection without clearing it, so entries the operator had already
            // selected move along when the offer is accepted.
            lstDisp->setSelected(i, true);
            marked = true;
        }
    }
    if (!marked)
        return;
    const int answer =
        kiv::MsgAlertEx(messages.Msg(QStringLiteral("Conf_Tempo")), kiv::MsgType::Confirmation,
                        {messages.Msg(QStringLiteral("yes")), messages.Msg(QStringLiteral("No"))}, 2, 12, 0);
    // With any other answer the flights stay in the available list, still marked.
    if (answer == 10)
        sbtDireitaClick();
}

// ---- Opening from another screen: take its date, build everything, and put the focus on
// the caller's flight in the available list, else in the selected list.

void SelectionController::positionOnCaller(OperatorFocus &focus)
{
    // The caller's controls are found by object name, so a calling screen must have a date edit
    // and a data set with exactly these names. A missing caller and a missing control end in the
    // same error, before this screen is changed.
    QWidget *caller = frmOrig.data();
    auto *callerDate = caller ? caller->findChild<kiv::TDateEditPlus *>(QStringLiteral("depProxData")) : nullptr;
    auto *pending = caller ? caller->findChild<kiv::TClientDataSet *>(QStringLiteral("cdsVoo_Pendentes")) : nullptr;
    if (!callerDate || !pending)
        throw kiv::Error(QStringLiteral("A tela chamadora não informou a data e o vôo a posicionar."));

    // The date must be in place first, as the exit validates it and loads the flights of that day.
    // The exit is called directly here, not through a focus change.
    depProxData->SetDate(callerDate->Date());
    panFiltroExit();

    // The order of the values must match the field names listed below, because Locate pairs them
    // by position.
    const QVariantList leg{pending->FieldByName(QStringLiteral("CDCIA"))->AsString(),
                           pending->FieldByName(QStringLiteral("NRVOO"))->AsString(),
                           pending->FieldByName(QStringLiteral("CDTRECHO"))->AsString()};
    const QString fields = QStringLiteral("CDCIA;NRVOO;CDTRECHO");
    // The panel's exit has just run: putting the focus on the flight is no second exit.
    focus.placeWithout([&] {
        // Locate leaves the data set on the row it found, and the entry text is read from there.
        // The lists are sorted on their own, so the row number is no use as an index and the entry
        // is looked up by its text.
        if (cdsVooDisp->Active() && cdsVooDisp->Locate(fields, leg, true)) {
            focusEntry(lstDisp, fieldText(*cdsVooDisp, "CIAVOOTRECHO"));
        } else if (cdsVooSelec->Active() && cdsVooSelec->Locate(fields, leg, true)) {
            focusEntry(lstSelec, fieldText(*cdsVooSelec, "CIAVOOTRECHO"));
        }
    });
}

} // namespace kiv21100
