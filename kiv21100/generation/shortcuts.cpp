// The screen's keyboard shortcuts. Every key is looked at here before the focused control
// gets it; none is consumed, so the control receives it as well.
#include "kiv21100/module/frmgeraplanvoo.h"

#include "framework/widgets/buttonflat.h"
#include "framework/widgets/dbgrid.h"

#include <QKeyEvent>

namespace kiv21100 {

void TfrmGeraPlanVoo::FormKeyDown(QKeyEvent *event)
{
    // The whole table is this screen's, the help key included, so the base form's own key
    // handling is not run as well.
    const int key = event->key();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (key == Qt::Key_C && ctrl) {
        dbgPrevPaxTemp->setFocus();
    } else if ((key == Qt::Key_Return || key == Qt::Key_Enter) && ctrl) {
        sbtGeraPlanoClick();
    } else if (key == Qt::Key_F1) {
        sbtHelpClick();
    } else if (key == Qt::Key_F6) {
        sbtVerificarClick(); // also while the refresh button is disabled
    } else if (key == Qt::Key_F4) {
        if (sbtExcluir->isEnabled())
            sbtExcluirClick();
    } else if (key == Qt::Key_Z && ctrl) {
        revisaVoosZerados();
    }
}

} // namespace kiv21100
