/*
 * Sets up a flat tool button and paints it through the style, changing only the icon of a disabled
 * one.
 */
#include "framework/widgets/buttonflat.h"
#include "framework/widgets/pictures.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace kiv {

TButtonFlat::TButtonFlat(const QString &name, QWidget *parent) : QToolButton(parent)
{
    setObjectName(name);
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus); // flat buttons never take the focus from the field being edited
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

void TButtonFlat::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The faded icon lives in this paint's option; the button's own icon stays as set.
    if (!isEnabled())
        option.icon = withFadedDisabled(option.icon, option.iconSize);
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

} // namespace kiv
