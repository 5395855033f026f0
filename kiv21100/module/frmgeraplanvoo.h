#pragma once
// The screen "Geração do Plano de Vôo" (KIV21100): the module frame. It owns the connection
// and the remote object, creates the three parts of the screen (selection, forecast and
// generation), lays their controls out in the screen's bands, and routes the focus moves and
// the keys to them. Its public slots are the screen's named handlers, each forwarded to the
// part that holds it and run through the handler dispatcher, so that no failure leaves a
// slot whoever reaches it (by name, from automation, or by a direct call).
#include "framework/forms/rotigeral.h"
#include "kiv21100/module/kiv21100export.h"
#include "kiv21100/module/screenparts.h"

#include <QTime>
#include <functional>
#include <memory>

class QPainter;
class QRect;

namespace kiv {
class TField;
class TNetConnection;
} // namespace kiv

namespace kiv21100 {

class ForecastController;
class GenerationController;
class OperatorFocus;
class RdmGeraPlanVoo;
class SelectionController;

class KIV21100_EXPORT TfrmGeraPlanVoo : public kiv::TfrmRotiGeral {
    Q_OBJECT
    // True while a generation makes its plans as cancelled.
    Q_PROPERTY(bool boGeraCancelado READ generatesCancelled)
public:
    explicit TfrmGeraPlanVoo(QWidget *parent = nullptr);
    ~TfrmGeraPlanVoo() override;

    // The design size: the window that holds the screen is made to fit it, not its contents.
    QSize sizeHint() const override { return minimumSize(); }

    // The workstation's time of day as the automatic selection reads it (tests set a clock).
    void setClock(std::function<QTime()> clock);
    bool generatesCancelled() const;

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

    // Forecast grid and capacity check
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

    // Forecast sources; sender is the pressed button, sbtPrevHist when none
    void sbtPrevHistClick(QObject *sender = nullptr);
    void btfMediaClick();

    // Equipment and prefix change
    void btpEquipClick();
    void btpPrefixoClick();
    void btpEquipBeforePesq();
    void btpEquipAfterPesq();
    void btpPrefixoBeforePesq();
    void btpPrefixoAfterPesq();
    void qryEquipCiaBeforeOpen();
    void qryPrefixoBeforeOpen();
    void AtualizaPrefEqui(const QString &CDEQUIP, const QString &SGPREFIXO);

    // Generation
    void sbtGeraPlanoClick();
    void GerPlanCancelClick();
    bool Vd_PeriodoFaturamento();
    void revisaVoosZerados(); // Ctrl+Z: the zero-quantity review

    // Plans and served flights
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
    void handle(const std::function<void()> &handler);

    kiv::TNetConnection *m_connection; // netGeraPlanVoo, a child of the form
    std::unique_ptr<RdmGeraPlanVoo> m_server;
    ScreenParts m_parts;
    // The parts are children of the form: they go after its controls, with their data.
    SelectionController *m_selection;
    ForecastController *m_forecast;
    GenerationController *m_generation;
    OperatorFocus *m_operatorFocus = nullptr; // child of the form
};

} // namespace kiv21100
