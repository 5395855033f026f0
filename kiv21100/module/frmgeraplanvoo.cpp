// Construction of the screen: every control, record set, data link and query at its place.
#include "kiv21100/module/frmgeraplanvoo.h"
#include "kiv21100/contracts/rdmgeraplanvoo.h"
#include "kiv21100/data/querytexts.h"
#include "kiv21100/data/recordsetlayouts.h"
#include "kiv21100/forecast/spinedit.h"
#include "kiv21100/module/designsize.h"
#include "kiv21100/module/messagetable.h"
#include "kiv21100/module/modulevars.h"
#include "kiv21100/module/operatorfocus.h"
#include "kiv21100/selection/flightlistbox.h"

#include "framework/database/adoibquery.h"
#include "framework/net/netconnection.h"
#include "framework/widgets/btnpesquisa.h"
#include "framework/widgets/buttonflat.h"
#include "framework/widgets/dateeditplus.h"
#include "framework/widgets/dbedit.h"
#include "framework/widgets/dbgrid.h"
#include "framework/widgets/pictures.h"
#include "framework/widgets/querylookup.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace kiv21100 {

using kiv::TButtonFlat;

namespace {

QLabel *label(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

// A width of 0 or less leaves the edit free to be sized by its layout; a positive one fixes it, as
// with the 44 pixels of medFilial.
QLineEdit *edit(const QString &name, QWidget *parent, int width)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    if (width > 0)
        e->setFixedWidth(width);
    return e;
}

// The button shows its icon alone, so the hint is the only wording it carries. The four arrow
// buttons between the flight lists pass an empty hint.
TButtonFlat *flat(const QString &name, const QString &hint, const QIcon &icon, QWidget *parent)
{
    auto *b = new TButtonFlat(name, parent);
    b->SetHint(hint);
    b->setIcon(icon);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return b;
}

// Takes the icon from the parent's style and hands over to the overload above, so parent must not
// be null here.
TButtonFlat *flat(const QString &name, const QString &hint, QStyle::StandardPixmap pixmap, QWidget *parent)
{
    return flat(name, hint, parent->style()->standardIcon(pixmap), parent);
}

// The user may type into the box, but NoInsert keeps typed text from joining the list. The index
// is cleared after addItems because the first item added to an empty box becomes current; cleared
// earlier, the box would open with a choice already made.
QComboBox *combo(const QString &name, const QStringList &items, QWidget *parent, int width)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(items);
    c->setCurrentIndex(-1);
    c->setFixedWidth(width);
    return c;
}

// Fixed-width font of the two flight panels. The style hint makes the system choose another
// typewriter face where Courier New is absent. drawPanelCell paints with the grid's own font, so
// setting this on the grid is what changes the cells.
QFont listFont()
{
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPointSize(8);
    return mono;
}

// A 16 x 16 padlock picture for the served-flights panel.
QPixmap padlock(bool closed)
{
    QPixmap pm(16, 16);
    // The olive ground of the closed lock is the colour that withoutOlive in planpanels.cpp cuts
    // away when a cell is drawn. The open lock's grey ground matches nothing there and is drawn as
    // it is.
    pm.fill(closed ? QColor(128, 128, 0) : QColor(192, 192, 192));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.5));
    // Arc angles count in sixteenths of a degree, so 180 * 16 is the upper half of the ellipse.
    // The open shackle is the same arc moved three pixels right and one up.
    if (closed)
        p.drawArc(QRect(4, 1, 8, 9), 0, 180 * 16);
    else
        p.drawArc(QRect(7, 0, 8, 9), 0, 180 * 16);
    p.setBrush(QColor(218, 165, 32));
    p.drawRect(QRect(3, 7, 10, 8));
    if (!closed) {
        p.setPen(QPen(Qt::yellow, 1.5));
        p.drawLine(1, 1, 3, 3);
        p.drawLine(0, 4, 2, 4);
    }
    return pm;
}

} // namespace

// Builds the screen in order of dependency: connection and server object, record sets, data
// sources and queries, then the controls that bind to them, and the event links at the end. Moving
// buildLayout up would hand null pointers to the grids and edits.
TfrmGeraPlanVoo::TfrmGeraPlanVoo(QWidget *parent) : kiv::TfrmRotiGeral(QStringLiteral("frmGeraPlanVoo"), parent)
{
    setWindowTitle(QStringLiteral("Geração do Plano de Vôo"));
    // Replaces the whole set of window flags instead of adding to it, so every button the title
    // bar needs has to be named here.
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint
                   | Qt::WindowCloseButtonHint);
    lblCodTela->setText(QStringLiteral("KIV21100"));
    HelpFile = QStringLiteral("Zazedez.hlp");
    HelpContext = 10121100;
    msgPadrao->SetLines(messageTableLines());
    sbtConfirma->SetHint(QStringLiteral("Gerar Plano de Vôo"));
    // Hidden because generation has its own button, sbtGeraPlano, in the flight band with the same
    // hint.
    sbtConfirma->hide();
    // The design assumes a small user-interface font: at 8 points every text fits its band.
    QFont small = font();
    small.setPointSize(8);
    setFont(small);

    netGeraPlanVoo = new kiv::TNetConnection(QStringLiteral("netGeraPlanVoo"), this);
    netGeraPlanVoo->ServerName = QString::fromLatin1(RdmGeraPlanVoo::ServerName);
    netGeraPlanVoo->ThrowException = false;
    // The server object is built from the connection, so the connection must be created and given
    // its server name before this line.
    m_server = std::make_unique<RdmGeraPlanVoo>(*netGeraPlanVoo);

    // Record sets, data links and queries
    auto dataSet = [this](const char *name, void (*define)(kiv::TClientDataSet &)) {
        // Each record set is a child of the form and is destroyed with it. Its layout is defined
        // at once, before any data source or grid refers to its fields.
        auto *ds = new kiv::TClientDataSet(QString::fromLatin1(name), this);
        define(*ds);
        return ds;
    };
    cdsVooDisp = dataSet("cdsVooDisp", defineVooDisp);
    cdsVooSelec = dataSet("cdsVooSelec", defineVooSelec);
    cdsVooProd = dataSet("cdsVooProd", defineVooProd);
    cdsVooAtendidos = dataSet("cdsVooAtendidos", defineVooAtendidos);
    cdsPrevPaxTemp = dataSet("cdsPrevPaxTemp", definePrevPaxTemp);
    cdsPrevPaxTempZerada = dataSet("cdsPrevPaxTempZerada", definePrevPaxTempZerada);
    cdsParamComis = dataSet("cdsParamComis", defineParamComis);
    // Uses the same layout routine as cdsParamComis, so the two sets have identical fields; a
    // field added in defineParamComis reaches both.
    cdsParamComisAux = dataSet("cdsParamComisAux", defineParamComis);
    // Data sources come after the sets they are given. cdsVooSelec and cdsParamComisAux get none
    // here, so no bound control can be attached to them through this block.
    dtsQryVooDisp = new kiv::TDataSource(QStringLiteral("dtsQryVooDisp"), cdsVooDisp, this);
    dtsqryVooProd = new kiv::TDataSource(QStringLiteral("dtsqryVooProd"), cdsVooProd, this);
    dtsVoo_Atendidos = new kiv::TDataSource(QStringLiteral("dtsVoo_Atendidos"), cdsVooAtendidos, this);
    dtsPrevPaxTemp = new kiv::TDataSource(QStringLiteral("dtsPrevPaxTemp"), cdsPrevPaxTemp, this);
    dtsPrevPaxTempZerada = new kiv::TDataSource(QStringLiteral("dtsPrevPaxTempZerada"), cdsPrevPaxTempZerada, this);
    dtsParamComis = new kiv::TDataSource(QStringLiteral("dtsParamComis"), cdsParamComis, this);

    auto query = [this](const char *name, void (*setup)(kiv::TADOIBQuery &)) {
        // Same pattern as the record sets: the form owns the query, and the setup routine prepares
        // it before the pointer is stored.
        auto *q = new kiv::TADOIBQuery(QString::fromLatin1(name), this);
        setup(*q);
        return q;
    };
    // Has to exist before buildLayout, which dereferences it to make the lookup behind btpFilial.
    qryFilial = query("qryFilial", setupQryFilial);
    qryEquipCia = query("qryEquipCia", setupQryEquipCia);
    qryPrefixo = query("qryPrefixo", setupQryPrefixo);
    qryCiafili = query("qryCiafili", setupQryCiafili);
    qryConfigVoo = query("qryConfigVoo", setupQryConfigVoo);
    qryVerifVoo = query("qryVerifVoo", setupQryVerifVoo);
    qryConfigPref = query("qryConfigPref", setupQryConfigPref);
    qryConfigEqui = query("qryConfigEqui", setupQryConfigEqui);

    timPlanoVoo = new QTimer(this);
    timPlanoVoo->setObjectName(QStringLiteral("timPlanoVoo"));
    // The interval is in milliseconds, so the timer fires once a minute when running. It is not
    // started here.
    timPlanoVoo->setInterval(60000);

    buildLayout();
    // Comes last so that every control exists when the handlers are linked, and so that the values
    // set while building, such as the cleared combo index, do not reach them.
    bindEvents();
}

// The child controls still exist while this body runs; QObject deletes them afterwards. That is
// why whatever could call back into the screen is cut off here: first the focus listener, then the
// open editors, then the module variables.
TfrmGeraPlanVoo::~TfrmGeraPlanVoo()
{
    // Hiding while destroyed moves the focus; this screen must not hear of it any more.
    delete m_operatorFocus;
    // Cleared because the teardown that follows can still run code of this screen, which would
    // otherwise see a dangling pointer.
    m_operatorFocus = nullptr;
    // An open cell editor would commit its text when the hiding takes its focus, into the
    // handlers of a screen already half destroyed: it is dropped unsaved here instead.
    for (QAbstractItemView *view : findChildren<QAbstractItemView *>())
        view->reset();
    // A screen destroyed without being closed (its window torn down by the host) must not
    // leave the module believing it still exists.
    if (frmGeraPlanVoo == this) {
        // Done only if the variable still names this screen. When Initialize fails,
        // CriaGeraPlanVoo has already set it to null before deleting the form. Clearing both makes
        // the next opening build a new screen instead of raising a deleted one.
        frmGeraPlanVoo = nullptr;
        boStCriado = false;
    }
}

// Builds the side bar and then four bands from top to bottom: filter, flights, caption and lower
// band. Only the flight band stretches, so extra height on a maximized screen goes to the lists.
// Needs the data sources and qryFilial to exist already.
void TfrmGeraPlanVoo::buildLayout()
{
    // Side bar buttons, one under the other
    sbtVerificar =
        flat(QStringLiteral("sbtVerificar"), QStringLiteral("Atualizar"), kiv::picture(kiv::Picture::Refresh), this);
    sbtAltPlanVoo = flat(QStringLiteral("sbtAltPlanVoo"), QStringLiteral("Alteração do Plano de Vôo"),
                         kiv::picture(kiv::Picture::PlanChange), this);
    sbtEmiteDelivery = flat(QStringLiteral("sbtEmiteDelivery"), QStringLiteral("Emissão do Delivery "),
                            kiv::picture(kiv::Picture::DeliveryIssue), this);
    btfManutDel = flat(QStringLiteral("btfManutDel"), QStringLiteral("Manutenção do Delivery"),
                       kiv::picture(kiv::Picture::DeliveryMaintenance), this);
    // All four start disabled. cdsVooProdAfterScroll later sets sbtEmiteDelivery from the current
    // plan, while F6 calls the refresh handler whatever the state of sbtVerificar.
    for (TButtonFlat *b : {sbtVerificar, sbtAltPlanVoo, sbtEmiteDelivery, btfManutDel}) {
        b->setFixedSize(44, 36);
        b->setEnabled(false);
        addMenuButton(b);
    }

    QWidget *frame = grbDadosRel;
    frame->setMinimumWidth(785);
    auto *bands = new QVBoxLayout(frame);
    bands->setContentsMargins(4, 2, 4, 2);
    bands->setSpacing(2);

    // Filter panel (26)
    panFiltro = new QFrame(frame);
    panFiltro->setObjectName(QStringLiteral("panFiltro"));
    panFiltro->setFixedHeight(26);
    auto *filter = new QHBoxLayout(panFiltro);
    filter->setContentsMargins(2, 1, 2, 1);
    filter->setSpacing(4);
    lblFilial = label(QStringLiteral("lblFilial"), QStringLiteral("Filial"), panFiltro);
    medFilial = edit(QStringLiteral("medFilial"), panFiltro, 44);
    // In the mask, > turns letters to capitals, each n takes an optional letter or digit, and the
    // blank after the semicolon fills unused places. Typing ab1 gives AB1: a short code is
    // accepted, and text() returns it without the filler.
    medFilial->setInputMask(QStringLiteral(">nnnn; "));
    medFilial->setMaxLength(4);
    btpFilial = new kiv::TBtnPesquisa(QStringLiteral("btpFilial"), panFiltro);
    btpFilial->Title = QStringLiteral("Filial");
    btpFilial->SetHint(QStringLiteral("Pesquisar"));
    btpFilial->EmptyError = QStringLiteral("Não há filial cadastrada.");
    btpFilial->Edit = medFilial;
    // The member owns the lookup; btpFilial gets a bare pointer to it. Replacing the lookup
    // therefore means giving the button the new pointer as well.
    m_filialLookup = std::make_unique<kiv::QueryLookup>(*qryFilial);
    btpFilial->DataSource = m_filialLookup.get();
    edtFilial = edit(QStringLiteral("edtFilial"), panFiltro, 170);
    // Shows text but takes no input: disabled against editing and without focus, so that Tab
    // passes over it. edtNmSemana is set up the same way.
    edtFilial->setEnabled(false);
    edtFilial->setFocusPolicy(Qt::NoFocus);
    lblProxData = label(QStringLiteral("lblProxData"), QStringLiteral("Data"), panFiltro);
    cbbTipoData =
        combo(QStringLiteral("cbbTipoData"), {QStringLiteral("Decolagem"), QStringLiteral("Produção")}, panFiltro, 92);
    cbbTipoData->setEnabled(false);
    depProxData = new kiv::TDateEditPlus(QStringLiteral("depProxData"), panFiltro);
    depProxData->setFixedWidth(82);
    depProxData->SaveTime = false;
    depProxData->ValidDateColor = Qt::blue;
    edtNmSemana = edit(QStringLiteral("edtNmSemana"), panFiltro, 70);
    edtNmSemana->setEnabled(false);
    edtNmSemana->setFocusPolicy(Qt::NoFocus);
    lblOrdena = label(QStringLiteral("lblOrdena"), QStringLiteral("Ordenar por"), panFiltro);
    // These two orders decide where the time stands in an entry's text. sameFlight in
    // zeroreview.cpp relies on it being last for Cia or first for Hora Vôo, so a further order
    // needs a matching case there.
    cbbOrdena = combo(QStringLiteral("cbbOrdena"), {QStringLiteral("Cia"), QStringLiteral("Hora Vôo")}, panFiltro, 84);
    // The element type is spelled out because the controls are of different classes and a plain
    // braced list could not deduce one. The order of the list is the order on screen, left to
    // right.
    for (QWidget *w : std::initializer_list<QWidget *>{lblFilial, medFilial, btpFilial, edtFilial, lblProxData,
                                                       cbbTipoData, depProxData, edtNmSemana, lblOrdena, cbbOrdena})
        filter->addWidget(w);
    filter->addStretch(1);
    // Each call continues from the control that ended the one before, giving medFilial,
    // cbbTipoData, depProxData, cbbOrdena. Swapping the calls or skipping one breaks the chain.
    setTabOrder(medFilial, cbbTipoData);
    setTabOrder(cbbTipoData, depProxData);
    setTabOrder(depProxData, cbbOrdena);
    bands->addWidget(panFiltro);

    // Flight band (176, takes the rest)
    auto *flights = new QHBoxLayout;
    flights->setSpacing(2);
    // Puts a title above a body that takes all the remaining height. A positive width is fixed on
    // both so their edges line up; 0 leaves the column elastic. lstDisp passes 0 and so absorbs
    // the width left by the 234 and 243 pixel columns.
    auto column = [](QWidget *title, QWidget *body, int width) {
        auto *v = new QVBoxLayout;
        v->setSpacing(0);
        v->addWidget(title);
        v->addWidget(body, 1);
        if (width > 0) {
            title->setFixedWidth(width);
            body->setFixedWidth(width);
        }
        return v;
    };
    lblDisp = label(QStringLiteral("lblDisp"), QStringLiteral("Vôos Disponíveis"), frame);
    lstDisp = new TFlightListBox(QStringLiteral("lstDisp"), frame);
    flights->addLayout(column(lblDisp, lstDisp, 0), 1);

    auto *moves = new QVBoxLayout;
    moves->setSpacing(2);
    // This stretch and the equal one after the buttons keep the four of them centred at any height
    // of the band.
    moves->addStretch(1);
    sbtDireita = flat(QStringLiteral("sbtDireita"), QString(), QStyle::SP_ArrowRight, frame);
    sbtTodos = flat(QStringLiteral("sbtTodos"), QString(), QStyle::SP_MediaSeekForward, frame);
    sbtEsquerda = flat(QStringLiteral("sbtEsquerda"), QString(), QStyle::SP_ArrowLeft, frame);
    sbtTodosEsq = flat(QStringLiteral("sbtTodosEsq"), QString(), QStyle::SP_MediaSeekBackward, frame);
    for (TButtonFlat *b : {sbtDireita, sbtTodos, sbtEsquerda, sbtTodosEsq}) {
        b->setFixedSize(26, 26);
        moves->addWidget(b);
    }
    moves->addStretch(1);
    flights->addLayout(moves);

    lblSelec = label(QStringLiteral("lblSelec"), QStringLiteral("&Vôos Selecionados"), frame);
    lstSelec = new TFlightListBox(QStringLiteral("lstSelec"), frame);
    // The ampersand in the caption makes V the mnemonic, and the buddy link sends its focus to the
    // list. Without the link the shortcut would do nothing.
    lblSelec->setBuddy(lstSelec);
    flights->addLayout(column(lblSelec, lstSelec, 234));

    auto *generation = new QVBoxLayout;
    generation->setSpacing(2);
    generation->addStretch(1);
    sbtGeraPlano = flat(QStringLiteral("sbtGeraPlano"), QStringLiteral("Gerar Plano de Vôo"),
                        kiv::picture(kiv::Picture::Generate), frame);
    GerPlanCancel = flat(QStringLiteral("GerPlanCancel"), QStringLiteral("Gerar Plano de Vôo Cancelado"),
                         kiv::picture(kiv::Picture::GenerateCancelled), frame);
    for (TButtonFlat *b : {sbtGeraPlano, GerPlanCancel}) {
        b->setFixedSize(25, 25);
        generation->addWidget(b);
    }
    generation->addStretch(1);
    flights->addLayout(generation);

    lblVooProd = label(QStringLiteral("lblVooProd"), QStringLiteral("Planos de Vôo Gerados"), frame);
    dbgVooProd = new kiv::TDBGrid(QStringLiteral("dbgVooProd"), frame);
    dbgVooProd->setFont(listFont());
    dbgVooProd->SetShowTitles(false);
    dbgVooProd->SetDataSource(dtsqryVooProd);
    dbgVooProd->SetColumns({{QStringLiteral("SGCIA")},
                            {QStringLiteral("NRVOO")},
                            {QStringLiteral("SGBASEORI")},
                            {QStringLiteral("SGBASEDES")},
                            {QStringLiteral("HRDECOLVOO")}});
    dbgVooProd->setFocusPolicy(Qt::ClickFocus); // out of the tab order
    for (kiv::TDBGrid *panel : {dbgVooProd}) {
        panel->SetReadOnly(true);
        panel->SetRowSelect(true);
        panel->SetAlwaysShowSelection(true);
        panel->SetShowTitles(false);
        panel->SetShowIndicator(false);
        panel->SetGridLines(false);
        panel->setFont(listFont());
    }
    flights->addLayout(column(lblVooProd, dbgVooProd, 243));
    bands->addLayout(flights, 1);

    // Caption bar (22)
    lblCiaVooTrecho = label(QStringLiteral("lblCiaVooTrecho"), QString(), frame);
    lblCiaVooTrecho->setFixedHeight(22);
    lblCiaVooTrecho->setAlignment(Qt::AlignCenter);
    // A copy of the label's font, so only this caption turns bold and the rest of the screen keeps
    // the small font.
    QFont bold = lblCiaVooTrecho->font();
    bold.setBold(true);
    lblCiaVooTrecho->setFont(bold);
    lblCiaVooTrecho->setFrameShape(QFrame::Panel);
    lblCiaVooTrecho->setFrameShadow(QFrame::Sunken);
    bands->addWidget(lblCiaVooTrecho);

    // Lower band (142)
    auto *lower = new QHBoxLayout;
    lower->setContentsMargins(0, 0, 0, 0); // the band's whole height goes to its controls
    lower->setSpacing(2);
    dbgPrevPaxTemp = new kiv::TDBGrid(QStringLiteral("dbgPrevPaxTemp"), frame);
    dbgPrevPaxTemp->SetDataSource(dtsPrevPaxTemp);
    // openPassengerCell in zeroreview.cpp finds QTTOTPAXATPPT by its field name. The columns may
    // change places, but dropping or renaming that one would leave the review without a cell to
    // open.
    dbgPrevPaxTemp->SetColumns({{QStringLiteral("SGCLASSE"), QString(), 58, true},
                                {QStringLiteral("QTTOTPAXATPPT"), QString(), 52, false},
                                {QStringLiteral("QTPAXSBYPPT"), QStringLiteral("Stand-by"), 52, false}});
    dbgPrevPaxTemp->SetShowTitles(true);
    dbgPrevPaxTemp->SetShowIndicator(true);
    dbgPrevPaxTemp->SetColumnsResizable(true);
    dbgPrevPaxTemp->SetGridLines(true);
    dbgPrevPaxTemp->SetAlwaysShowSelection(true);
    dbgPrevPaxTemp->SetTabMovesBetweenCells(false);
    lower->addWidget(dbgPrevPaxTemp, 1);

    auto *sources = new QFrame(frame);
    sources->setObjectName(QStringLiteral("panPrevisao"));
    sources->setFixedWidth(96);
    auto *src = new QVBoxLayout(sources);
    src->setContentsMargins(2, 0, 2, 0);
    src->setSpacing(1);
    // Appends to the panel on each call, so the order of the calls is the order on screen, and the
    // row with the number of days falls between btfMedia and sbtExcluir. The button is returned
    // disabled so that the caller can still set its Tag.
    auto sourceButton = [&](const char *name, const QString &caption, const QString &hint) {
        auto *b = new TButtonFlat(QString::fromLatin1(name), sources);
        b->SetCaption(caption);
        b->SetHint(hint);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setFixedHeight(22);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setEnabled(false);
        src->addWidget(b);
        return b;
    };
    sbtPrevHist = sourceButton("sbtPrevHist", QStringLiteral(" -  &Histórico"),
                               QStringLiteral("Gerar previsão pax pelo histórico"));
    sbtPrevHist->Tag = 2;
    sbtPrevMax = sourceButton("sbtPrevMax", QStringLiteral(" -   &Máxima"),
                              QStringLiteral("Gerar previsão pax pela capacidade máxima"));
    sbtPrevMax->Tag = 3;
    btfMedia = sourceButton("btfMedia", QStringLiteral("-  Mé&dia"), QString());
    auto *days = new QHBoxLayout;
    speNrDias = new TSpinEdit(QStringLiteral("speNrDias"), sources); // no limits of its own, starts at 0
    lblDias = label(QStringLiteral("lblDias"), QStringLiteral("dias"), sources);
    days->addWidget(speNrDias);
    days->addWidget(lblDias);
    src->addLayout(days);
    // Starts disabled like the others, and that state also guards the keyboard: F4 deletes only
    // while this button is enabled.
    sbtExcluir = sourceButton("sbtExcluir", QStringLiteral("Exclui Classe"), QStringLiteral("Excluir classe"));
    lower->addWidget(sources);

    auto *equipment = new QVBoxLayout;
    equipment->setSpacing(2);
    grbTrocaEquip = new QGroupBox(QStringLiteral("Troca de Equipamento"), frame);
    grbTrocaEquip->setObjectName(QStringLiteral("grbTrocaEquip"));
    grbTrocaEquip->setFixedWidth(213);
    auto *eq = new QGridLayout(grbTrocaEquip);
    eq->setHorizontalSpacing(2);
    lblEquip = label(QStringLiteral("lblEquip"), QStringLiteral("Equipamento"), grbTrocaEquip);
    // Bound to the same data source as the class grid, so equipment and prefix follow the grid's
    // current row. The edit is read-only for typing, but it is also the Edit of btpEquip.
    dbeEquip = new kiv::TDBEdit(QStringLiteral("dbeEquip"), dtsPrevPaxTemp, QStringLiteral("SGEQUIP"), grbTrocaEquip);
    dbeEquip->setReadOnly(true);
    btpEquip = new kiv::TBtnPesquisa(QStringLiteral("btpEquip"), grbTrocaEquip);
    btpEquip->Title = QStringLiteral("Equipamento");
    btpEquip->EmptyError = QStringLiteral("Não há equipamento cadastrado.");
    btpEquip->Edit = dbeEquip;
    dbeDsEquip =
        new kiv::TDBEdit(QStringLiteral("dbeDsEquip"), dtsPrevPaxTemp, QStringLiteral("DSEQUIP"), grbTrocaEquip);
    dbeDsEquip->setEnabled(false);
    lblPrefixo = label(QStringLiteral("lblPrefixo"), QStringLiteral("Prefixo"), grbTrocaEquip);
    dbePrefixo =
        new kiv::TDBEdit(QStringLiteral("dbePrefixo"), dtsPrevPaxTemp, QStringLiteral("SGPREFIXOPPT"), grbTrocaEquip);
    dbePrefixo->setReadOnly(true);
    btpPrefixo = new kiv::TBtnPesquisa(QStringLiteral("btpPrefixo"), grbTrocaEquip);
    btpPrefixo->Title = QStringLiteral("Prefixo");
    btpPrefixo->EmptyError = QStringLiteral("Não há prefixo cadastrado.");
    btpPrefixo->Edit = dbePrefixo;
    for (QLineEdit *e : std::initializer_list<QLineEdit *>{dbeEquip, dbeDsEquip, dbePrefixo}) {
        e->setMinimumHeight(20);
        // The palette is changed in a copy, so nothing shows until setPalette hands it back at the
        // end of the loop.
        QPalette p = e->palette();
        p.setColor(QPalette::Base, QColor(192, 192, 192));
        // The description is disabled but must be read: the text keeps its normal colour.
        p.setColor(QPalette::Disabled, QPalette::Text, p.color(QPalette::Active, QPalette::Text));
        e->setPalette(p);
    }
    // A description longer than the edit shows its start.
    connect(dbeDsEquip, &QLineEdit::textChanged, dbeDsEquip, [edit = dbeDsEquip] { edit->setCursorPosition(0); });
    eq->setVerticalSpacing(2);
    eq->setContentsMargins(4, 0, 4, 1);
    lblEquip->setFixedHeight(14);
    lblPrefixo->setFixedHeight(14);
    // The code edit and the description share the free width two to three. Column 1 has no
    // stretch, so the search buttons keep their own width.
    eq->setColumnStretch(0, 2);
    eq->setColumnStretch(2, 3);
    eq->addWidget(lblEquip, 0, 0, 1, 3);
    eq->addWidget(dbeEquip, 1, 0);
    eq->addWidget(btpEquip, 1, 1);
    eq->addWidget(dbeDsEquip, 1, 2);
    eq->addWidget(lblPrefixo, 2, 0, 1, 3);
    eq->addWidget(dbePrefixo, 3, 0);
    eq->addWidget(btpPrefixo, 3, 1);
    equipment->addWidget(grbTrocaEquip);
    rgpBreakdown = new QGroupBox(QStringLiteral("Breakdown"), frame);
    rgpBreakdown->setObjectName(QStringLiteral("rgpBreakdown"));
    rgpBreakdown->setFixedWidth(213);
    rgpBreakdown->setFixedHeight(38);
    auto *bd = new QHBoxLayout(rgpBreakdown);
    bd->setContentsMargins(4, 0, 4, 0);
    // The two radio buttons exclude each other because they share a parent. They are kept in
    // locals, so later code has to find them as children of rgpBreakdown by object name. Neither
    // is checked here.
    auto *automatic = new QRadioButton(QStringLiteral("Automática"), rgpBreakdown);
    automatic->setObjectName(QStringLiteral("rbtBreakAutomatica"));
    auto *manual = new QRadioButton(QStringLiteral("Manual"), rgpBreakdown);
    manual->setObjectName(QStringLiteral("rbtBreakManual"));
    bd->addWidget(automatic);
    bd->addWidget(manual);
    // Disabling the box disables both choices inside it, and enabling the box brings both back.
    rgpBreakdown->setEnabled(false);
    equipment->addWidget(rgpBreakdown);
    lower->addLayout(equipment);

    lblVooAtendidos = label(QStringLiteral("lblVooAtendidos"), QStringLiteral("Vôos Atendidos"), frame);
    dbgVoo_Atendidos = new kiv::TDBGrid(QStringLiteral("dbgVoo_Atendidos"), frame);
    dbgVoo_Atendidos->setFont(listFont());
    dbgVoo_Atendidos->SetShowTitles(false);
    dbgVoo_Atendidos->SetDataSource(dtsVoo_Atendidos);
    dbgVoo_Atendidos->SetReadOnly(true);
    dbgVoo_Atendidos->SetRowSelect(true);
    dbgVoo_Atendidos->SetAlwaysShowSelection(true);
    dbgVoo_Atendidos->SetShowTitles(false);
    dbgVoo_Atendidos->SetShowIndicator(false);
    dbgVoo_Atendidos->SetGridLines(false);
    dbgVoo_Atendidos->setFont(listFont());
    // A store for a picture, not a visible control: dbgVoo_AtendidosDrawColumnCell copies the
    // pixmap for state "1" from here, and from imgFechado for state "4". Both labels are hidden,
    // or they would lie over the grid's cells.
    imgVazio = label(QStringLiteral("imgVazio"), QString(), dbgVoo_Atendidos);
    imgVazio->setPixmap(padlock(false));
    imgVazio->hide();
    imgFechado = label(QStringLiteral("imgFechado"), QString(), dbgVoo_Atendidos);
    imgFechado->setPixmap(padlock(true));
    imgFechado->hide();
    lower->addLayout(column(lblVooAtendidos, dbgVoo_Atendidos, 249));

    auto *lowerBand = new QWidget(frame);
    lowerBand->setObjectName(QStringLiteral("panInferior"));
    lowerBand->setFixedHeight(142);
    // Until now the layout had no widget of its own. This call makes lowerBand the parent of every
    // control placed in it, although they were created on frame, so the fixed height of 142 bounds
    // them all.
    lowerBand->setLayout(lower);
    bands->addWidget(lowerBand);

    // Not stored, because the object becomes a child of the form and is deleted with it. The 835
    // pixels leave 50 beside the frame's minimum width of 785.
    new DesignSize(this, QSize(835, 383));
}

} // namespace kiv21100
