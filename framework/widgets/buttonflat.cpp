#include "framework/widgets/buttonflat.h"

namespace kiv {

TButtonFlat::TButtonFlat(const QString &name, QWidget *parent) : QToolButton(parent)
{
    setObjectName(name);
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus); // flat buttons never take the focus from the field being edited
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

} // namespace kiv
