// The panels of generated plans and served flights: their cell drawing and the delivery-issue
// button that follows the current plan's situation.
#include "kiv21100/module/frmgeraplanvoo.h"

#include "framework/widgets/buttonflat.h"
#include "framework/widgets/dbgrid.h"

#include <QBitmap>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QToolTip>

namespace kiv21100 {

namespace {
// Must stay equal to the fill colour of the closed padlock in frmgeraplanvoo.cpp. The mask
// compares exact colours, so changing one shade alone would leave an olive square around the lock.
const QColor kTransparentOlive(128, 128, 0);

kiv::TField *cellField(const kiv::TDBGrid &grid, int column) { return grid.Model()->ColumnField(column); }

// Paints one cell in layers: background, selection, then picture or text, and the focus frame last
// so that nothing covers it. A column without a field gets its background but no text. The default
// null picture means the field's text is drawn.
void drawPanelCell(kiv::TDBGrid &grid, QPainter *painter, const QRect &rect, int column, bool selected, bool focused,
                   const QColor &selectionColour, const QPixmap &picture = QPixmap())
{
    painter->fillRect(rect, QToolTip::palette().color(QPalette::ToolTipBase));
    if (selected) {
        painter->fillRect(rect, selectionColour);
        painter->setPen(Qt::white);
    } else {
        painter->setPen(grid.palette().color(QPalette::Text));
    }
    painter->setFont(grid.font());
    if (!picture.isNull())
        painter->drawPixmap(QPoint(rect.left() + 4, rect.top()), picture); // in place of the text
    else if (const kiv::TField *field = cellField(grid, column))
        painter->drawText(rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, field->Text());
    if (focused) {
        QStyleOptionFocusRect option;
        option.initFrom(&grid);
        option.rect = rect;
        grid.style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, painter, &grid);
    }
}

// The picture of a holder with its olive pixels left out.
QPixmap withoutOlive(const QLabel *holder)
{
    // A copy: the mask set below stays out of the hidden label, which keeps its full picture for
    // the next cell.
    QPixmap picture = holder->pixmap();
    // MaskInColor makes the matching pixels transparent, so the cell's background or selection
    // colour shows through there. The open padlock has a grey ground, so that square stays
    // visible.
    picture.setMask(picture.createMaskFromColor(kTransparentOlive, Qt::MaskInColor));
    return picture;
}
} // namespace

void TfrmGeraPlanVoo::cdsVooProdAfterScroll()
{
    // State "3" on the current generated plan blocks the issue. Any other text, an empty one
    // included, enables the button. This runs on each scroll, so the button follows the row.
    sbtEmiteDelivery->setEnabled(cdsVooProd->FieldByName(QStringLiteral("IDSITABASPV"))->AsString()
                                 != QLatin1String("3"));
}

void TfrmGeraPlanVoo::dbgVooProdDrawColumnCell(QPainter *painter, const QRect &rect, int column, bool selected,
                                               bool focused)
{
    drawPanelCell(*dbgVooProd, painter, rect, column, selected, focused, QColor(0, 0, 255));
}

void TfrmGeraPlanVoo::dbgVoo_AtendidosDrawColumnCell(QPainter *painter, const QRect &rect, int column, bool selected,
                                                     bool focused)
{
    // The delivery state as a padlock: "4" closed, "1" open; other values stay as text.
    QPixmap padlock;
    const kiv::TField *field = cellField(*dbgVoo_Atendidos, column);
    // Matched by field name and not by position, so the panel's columns may be reordered without
    // losing the padlock.
    if (field && field->FieldName() == QLatin1String("IDSITDEL")) {
        const QString state = field->Text();
        if (state == QLatin1String("4"))
            padlock = withoutOlive(imgFechado);
        else if (state == QLatin1String("1"))
            padlock = withoutOlive(imgVazio);
    }
    drawPanelCell(*dbgVoo_Atendidos, painter, rect, column, selected, focused, QColor(128, 128, 128), padlock);
}

} // namespace kiv21100
