#pragma once
// The screen "Geração do Plano de Vôo" (KIV21100). One form class; its handlers are defined
// in the subsystem folders: module/ (lifecycle), selection/ (filter panel, refresh, moves),
// forecast/ and generation/.
#include "framework/forms/rotigeral.h"
#include "framework/recordset/recordset.h"
#include "kiv21100/module/kiv21100export.h"

#include <QPointer>
#include <QTime>
#include <functional>
#include <memory>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTimer;

namespace kiv {
class TADOIBQuery;
class TBtnPesquisa;
class TButtonFlat;
class TDateEditPlus;
class TDBEdit;
class TDBGrid;
class TNetConnection;
class ILookupSource;
} // namespace kiv

namespace kiv21100 {

class OperatorFocus;
class RdmGeraPlanVoo;
class TCiaVooTrecho;
class TFlightListBox;
class TSpinEdit;

class KIV21100_EXPORT TfrmGeraPlanVoo : public kiv::TfrmRotiGeral {
    Q_OBJECT
public:
    explicit TfrmGeraPlanVoo(QWidget *parent = nullptr);
    ~TfrmGeraPlanVoo() override;

    // The design size: the window that holds the screen is made to fit it, not its contents.
    QSize sizeHint() const override { return minimumSize(); }

    // Connection and remote object (the form owns both).
    kiv::TNetConnection *netGeraPlanVoo = nullptr;
    RdmGeraPlanVoo &server() { return *m_server; }

    // Buttons of the side bar
    kiv::TButtonFlat *sbtVerificar = nullptr;
    kiv::TButtonFlat *sbtAltPlanVoo = nullptr;
    kiv::TButtonFlat *sbtEmiteDelivery = nullptr;
    kiv::TButtonFlat *btfManutDel = nullptr;

    // Filter panel
    QFrame *panFiltro = nullptr;
    QLabel *lblFilial = nullptr;
    QLineEdit *medFilial = nullptr;
    kiv::TBtnPesquisa *btpFilial = nullptr;
    QLineEdit *edtFilial = nullptr;
    QLabel *lblProxData = nullptr;
    QComboBox *cbbTipoData = nullptr;
    kiv::TDateEditPlus *depProxData = nullptr;
    QLineEdit *edtNmSemana = nullptr;
    QLabel *lblOrdena = nullptr;
    QComboBox *cbbOrdena = nullptr;

    // Flight band
    QLabel *lblDisp = nullptr;
    TFlightListBox *lstDisp = nullptr;
    kiv::TButtonFlat *sbtDireita = nullptr;
    kiv::TButtonFlat *sbtTodos = nullptr;
    kiv::TButtonFlat *sbtEsquerda = nullptr;
    kiv::TButtonFlat *sbtTodosEsq = nullptr;
    QLabel *lblSelec = nullptr;
    TFlightListBox *lstSelec = nullptr;
    kiv::TButtonFlat *sbtGeraPlano = nullptr;
    kiv::TButtonFlat *GerPlanCancel = nullptr;
    QLabel *lblVooProd = nullptr;
    kiv::TDBGrid *dbgVooProd = nullptr;

    // Caption bar
    QLabel *lblCiaVooTrecho = nullptr;

    // Lower band
    kiv::TDBGrid *dbgPrevPaxTemp = nullptr;
    kiv::TButtonFlat *sbtPrevHist = nullptr;
    kiv::TButtonFlat *sbtPrevMax = nullptr;
    kiv::TButtonFlat *btfMedia = nullptr;
    TSpinEdit *speNrDias = nullptr;
    QLabel *lblDias = nullptr;
    kiv::TButtonFlat *sbtExcluir = nullptr;
    QGroupBox *grbTrocaEquip = nullptr;
    QLabel *lblEquip = nullptr;
    kiv::TDBEdit *dbeEquip = nullptr;
    kiv::TBtnPesquisa *btpEquip = nullptr;
    kiv::TDBEdit *dbeDsEquip = nullptr;
    QLabel *lblPrefixo = nullptr;
    kiv::TDBEdit *dbePrefixo = nullptr;
    kiv::TBtnPesquisa *btpPrefixo = nullptr;
    QGroupBox *rgpBreakdown = nullptr;
    QLabel *lblVooAtendidos = nullptr;
    kiv::TDBGrid *dbgVoo_Atendidos = nullptr;
    QLabel *imgVazio = nullptr;
    QLabel *imgFechado = nullptr;

    QTimer *timPlanoVoo = nullptr;

    // Record sets and data links
    kiv::TClientDataSet *cdsVooDisp = nullptr;
    kiv::TClientDataSet *cdsVooSelec = nullptr;
    kiv::TClientDataSet *cdsVooProd = nullptr;
    kiv::TClientDataSet *cdsVooAtendidos = nullptr;
    kiv::TClientDataSet *cdsPrevPaxTemp = nullptr;
    kiv::TClientDataSet *cdsPrevPaxTempZerada = nullptr;
    kiv::TClientDataSet *cdsParamComis = nullptr;
    kiv::TClientDataSet *cdsParamComisAux = nullptr;
    kiv::TDataSource *dtsQryVooDisp = nullptr;
    kiv::TDataSource *dtsqryVooProd = nullptr;
    kiv::TDataSource *dtsVoo_Atendidos = nullptr;
    kiv::TDataSource *dtsPrevPaxTemp = nullptr;
    kiv::TDataSource *dtsPrevPaxTempZerada = nullptr;
    kiv::TDataSource *dtsParamComis = nullptr;

    // Direct queries
    kiv::TADOIBQuery *qryFilial = nullptr;
    kiv::TADOIBQuery *qryEquipCia = nullptr;
    kiv::TADOIBQuery *qryPrefixo = nullptr;
    kiv::TADOIBQuery *qryCiafili = nullptr;
    kiv::TADOIBQuery *qryConfigVoo = nullptr;
    kiv::TADOIBQuery *qryVerifVoo = nullptr;
    kiv::TADOIBQuery *qryConfigPref = nullptr;
    kiv::TADOIBQuery *qryConfigEqui = nullptr;

    bool boGeraCancelado = false;

    // The workstation's time of day, as the automatic selection reads it (tests set a clock).
    std::function<QTime()> timeOfDay = [] { return QTime::currentTime(); };

    // Item number of an editable combo box: -1 when its text is none of its items.
    static int itemIndex(const QComboBox *combo);

public slots:
    // Lifecycle
    void FormCreate() override;
    void FormShow() override;
    void FormActivate() override;
    void FormClose() override;
    void netGeraPlanVooBeforeConnect();

    // Filter panel
    void medFilialChange();
    void medFilialExit();
    void vd_Filial(bool required);
    void btpFilialBeforePesq();
    void btpFilialAfterPesq();
    void depProxDataChange();
    void depProxDataExit();
    void cbbTipoDataChange();
    void cdsParamComisAfterOpen();
    void cdsParamComisAfterClose();
    void panFiltroEnter();
    void panFiltroExit();
    void btpFilialClick();

    // Refresh
    void sbtVerificarClick();

    // Moving flights
    void sbtDireitaClick();
    void sbtTodosClick();
    void sbtEsquerdaClick();
    void sbtTodosEsqClick();
    void lstSelecClick();
    bool lstSelecDragOver(QObject *source, QObject *target);
    void lstSelecDragDrop();
    void lstDispDragDrop();
    void lstDispKeyPress(QChar key);
    void lstSelecKeyPress(QChar key);
    void lstDispDblClick();
    void lstSelecDblClick();
    void lstDispDrawItem(QPainter *painter, const QRect &rect, int index, bool selected, bool focused);
    void lstSelecDrawItem(QPainter *painter, const QRect &rect, int index, bool selected, bool focused);

    // Automatic selection
    void timPlanoVooTimer();

    // Forecast grid and capacity check (forecast/)
    bool dbgPrevPaxTempKeyDown(QKeyEvent *event); // true: the key is consumed
    void sbtExcluirClick();
    void dtsPrevPaxTempStateChange();
    void dbgPrevPaxTempDrawColumnCell(QPainter *painter, const QRect &rect, int column, bool selected, bool focused);
    void cdsPrevPaxTempBeforeInsert();
    void cdsPrevPaxTempBeforePost();
    void cdsPrevPaxTempAfterPost();
    void cdsPrevPaxTempAfterDelete();
    void cdsPrevPaxTempQTTOTPAXATPPTSetText(kiv::TField &field, const QString &text);
    void cdsPrevPaxTempQTPAXSBYPPTSetText(kiv::TField &field, const QString &text);
    void cdsPrevPaxTempQTTOTPAXATPPTChange();
    void cdsPrevPaxTempZeradaNewRecord();

    // Forecast sources (forecast/); sender is the pressed button, sbtPrevHist when none
    void sbtPrevHistClick(QObject *sender = nullptr);
    void btfMediaClick();

    // Equipment and prefix change (forecast/)
    void btpEquipClick();
    void btpPrefixoClick();
    void btpEquipBeforePesq();
    void btpEquipAfterPesq();
    void btpPrefixoBeforePesq();
    void btpPrefixoAfterPesq();
    void qryEquipCiaBeforeOpen();
    void qryPrefixoBeforeOpen();
    void AtualizaPrefEqui(const QString &CDEQUIP, const QString &SGPREFIXO);

    // Generation (generation/)
    void sbtGeraPlanoClick();
    void GerPlanCancelClick();
    bool Vd_PeriodoFaturamento();
    void revisaVoosZerados(); // Ctrl+Z: the zero-quantity review

    // Plans and served flights (generation/)
    void cdsVooProdAfterScroll();
    void dbgVooProdDrawColumnCell(QPainter *painter, const QRect &rect, int column, bool selected, bool focused);
    void dbgVoo_AtendidosDrawColumnCell(QPainter *painter, const QRect &rect, int column, bool selected, bool focused);
    void sbtAltPlanVooClick();
    void sbtEmiteDeliveryClick();
    void btfManutDelClick();
    void dbgVooProdDblClick();
    void dbgVoo_AtendidosDblClick();
    void ValidaOperador(const QString &module);

    // Calculated fields
    void cdsVooDispCalcFields();
    void cdsVooSelecCalcFields();

protected:
    void FormKeyDown(QKeyEvent *event) override;

private:
    void buildLayout();
    void bindEvents();
    void bindForecastEvents();   // forecast/forecastbindings.cpp
    void bindGenerationEvents(); // generation/generationbindings.cpp
    void onFocusChanged(QWidget *old, QWidget *now);
    bool inFilterPanel(const QWidget *w) const;
    void calcEntryText(kiv::TClientDataSet &ds);
    void rebuildList(TFlightListBox *list, kiv::TClientDataSet &ds);
    void removeSelectedLegsFromAvailable();
    void loadForecastOfFocused();
    void postEditedForecast();
    void focusShownFlight();
    void loadForecast(const TCiaVooTrecho &key);
    // The focused entry of lstSelec, its first one when none carries the focus mark.
    int focusedSelectedIndex() const;
    const TCiaVooTrecho &focusedSelectedKey() const;
    int numberOfDays() const;
    void enableForecastButtons();
    void positionOnCaller();
    void switchTimer(bool on);
    void setTimerInterval(int milliseconds);
    QDateTime planDate() const;

    std::unique_ptr<RdmGeraPlanVoo> m_server;
    OperatorFocus *m_operatorFocus = nullptr; // child of the form
    bool m_timerOn = false;                   // the automatic selection is switched on
    std::unique_ptr<kiv::ILookupSource> m_filialLookup;

public:
    // Lookup sources of the equipment and prefix buttons (set up by the forecast bindings).
    std::unique_ptr<kiv::ILookupSource> m_equipLookup;
    std::unique_ptr<kiv::ILookupSource> m_prefixoLookup;
};

} // namespace kiv21100
