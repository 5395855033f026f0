#pragma once
// The generation part of the screen: the generation of plans for the highlighted selected
// flights (normal or cancelled) with the billing-period lock, the panels of generated plans
// and served flights, the modules opened from them, the zero-quantity review and the screen's
// keyboard shortcuts. It builds those controls and owns their record sets.
#include "kiv21100/module/screencontext.h"
#include "kiv21100/module/screenparts.h"

#include <QObject>

class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QPainter;
class QRect;

namespace kiv {
class TButtonFlat;
class TClientDataSet;
class TDataSource;
class TDBGrid;
} // namespace kiv

namespace kiv21100 {

class GenerationController final : public QObject, public GenerationPart {
    Q_OBJECT
public:
    // A child of the screen's form; parts is filled before any handler runs.
    GenerationController(const ScreenContext &screen, const ScreenParts &parts);
    ~GenerationController() override;

    // The controls, in the screen's order: the linked-screen buttons of the side bar, the
    // generation buttons with the plans panel, and the served-flights panel.
    void buildSideButtons();
    void buildPlans(QWidget *frame, QHBoxLayout *band);
    void buildServed(QWidget *frame, QHBoxLayout *band);
    void bindEvents();

    // GenerationPart
    void loadPanels(const RefreshPackets &packets) override;
    void closePanels() override;
    void enableLinkedScreens() override;
    void showTimeOf(bool production) override;

    // The screen's keys, looked at before the focused control gets them; none is consumed.
    void shortcut(const QKeyEvent *event);

    // Generation
    bool boGeraCancelado = false; // the generation under way makes its plans as cancelled
    void sbtGeraPlanoClick();
    void GerPlanCancelClick();
    bool Vd_PeriodoFaturamento();
    void revisaVoosZerados();
    void cdsPrevPaxTempZeradaNewRecord();

    // Panels and linked screens
    void cdsVooProdAfterScroll();
    void dbgVooProdDrawColumnCell(QPainter *painter, const QRect &rect, int column, bool selected, bool focused);
    void dbgVoo_AtendidosDrawColumnCell(QPainter *painter, const QRect &rect, int column, bool selected, bool focused);
    void sbtAltPlanVooClick();
    void sbtEmiteDeliveryClick();
    void btfManutDelClick();
    void dbgVooProdDblClick();
    void dbgVoo_AtendidosDblClick();
    void ValidaOperador(const QString &module);

private:
    void openModule(const QString &module);

    ScreenContext m_screen;
    const ScreenParts &m_parts;

    kiv::TClientDataSet *cdsVooProd;
    kiv::TClientDataSet *cdsVooAtendidos;
    kiv::TClientDataSet *cdsPrevPaxTempZerada;
    kiv::TClientDataSet *cdsParamComisAux;
    kiv::TDataSource *dtsqryVooProd;
    kiv::TDataSource *dtsVoo_Atendidos;
    kiv::TDataSource *dtsPrevPaxTempZerada;

    kiv::TButtonFlat *sbtAltPlanVoo = nullptr;
    kiv::TButtonFlat *sbtEmiteDelivery = nullptr;
    kiv::TButtonFlat *btfManutDel = nullptr;
    kiv::TButtonFlat *sbtGeraPlano = nullptr;
    kiv::TButtonFlat *GerPlanCancel = nullptr;
    kiv::TDBGrid *dbgVooProd = nullptr;
    kiv::TDBGrid *dbgVoo_Atendidos = nullptr;
    QLabel *imgVazio = nullptr;
    QLabel *imgFechado = nullptr;
};

} // namespace kiv21100
