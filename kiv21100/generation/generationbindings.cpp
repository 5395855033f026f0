// Event wiring of the generation subsystem: generation buttons, panels, linked screens.
#include "kiv21100/module/frmgeraplanvoo.h"

#include "framework/host/dispatcher.h"
#include "framework/widgets/buttonflat.h"
#include "framework/widgets/dbgrid.h"

#include <QEvent>
#include <functional>

namespace kiv21100 {

namespace {
// A double click anywhere on a grid, also where it has no rows (the view's own signal comes
// only from a cell).
class DoubleClickHook final : public QObject {
public:
    DoubleClickHook(kiv::TDBGrid *grid, std::function<void()> action) : QObject(grid), m_action(std::move(action))
    {
        grid->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick)
            m_action();
        return false;
    }

private:
    std::function<void()> m_action;
};
} // namespace

void TfrmGeraPlanVoo::bindGenerationEvents()
{
    using kiv::bindHandler;
    using kiv::runHandler;

    // Generation
    bindHandler(sbtGeraPlano, &QToolButton::clicked, this, &TfrmGeraPlanVoo::sbtGeraPlanoClick);
    bindHandler(GerPlanCancel, &QToolButton::clicked, this, &TfrmGeraPlanVoo::GerPlanCancelClick);

    // Plans and served flights
    cdsVooProd->AfterScroll = [this](kiv::TClientDataSet &) { cdsVooProdAfterScroll(); };
    dbgVooProd->OnDrawColumnCell = [this](QPainter *p, const QRect &r, int column, const kiv::TDBGrid::CellState &s) {
        dbgVooProdDrawColumnCell(p, r, column, s.selected, s.focused);
    };
    dbgVoo_Atendidos->OnDrawColumnCell = [this](QPainter *p, const QRect &r, int column,
                                                const kiv::TDBGrid::CellState &s) {
        dbgVoo_AtendidosDrawColumnCell(p, r, column, s.selected, s.focused);
    };

    // Linked screens
    bindHandler(sbtAltPlanVoo, &QToolButton::clicked, this, &TfrmGeraPlanVoo::sbtAltPlanVooClick);
    bindHandler(sbtEmiteDelivery, &QToolButton::clicked, this, &TfrmGeraPlanVoo::sbtEmiteDeliveryClick);
    bindHandler(btfManutDel, &QToolButton::clicked, this, &TfrmGeraPlanVoo::btfManutDelClick);
    new DoubleClickHook(dbgVooProd, [this] { runHandler(this, [this] { dbgVooProdDblClick(); }); });
    new DoubleClickHook(dbgVoo_Atendidos, [this] { runHandler(this, [this] { dbgVoo_AtendidosDblClick(); }); });
}

} // namespace kiv21100
