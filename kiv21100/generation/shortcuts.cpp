// The screen's keyboard shortcuts; the key also reaches the focused control.
#include "kiv21100/module/frmgeraplanvoo.h"

#include <QKeyEvent>

namespace kiv21100 {

void TfrmGeraPlanVoo::FormKeyDown(QKeyEvent *event)
{
    kiv::TfrmRotiGeral::FormKeyDown(event);
    if (event->key() == Qt::Key_F6)
        sbtVerificarClick();
}

} // namespace kiv21100
