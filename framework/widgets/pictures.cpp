/*
 * Paints each picture with vector calls on a transparent pixmap and pairs it with a copy at 30 %
 * opacity for the disabled state. picture() prepares the painter, draw() chooses the shapes, and
 * small helpers supply the sheet, tick, cross and arrow head. Pen and brush stay on the painter
 * from one call to the next, so a shape must set what it needs first. Later shapes cover earlier
 * ones, which makes the order of calls part of the picture.
 */
#include "framework/widgets/pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kiv {

namespace {

// The coordinates in draw() are absolute positions in this square, so another size would crop or
// pad the pictures, not scale them.
constexpr int kSize = 32;

const QColor kInk(40, 40, 40);
const QColor kPaper(255, 255, 250);
const QColor kGreen(0, 140, 60);
const QColor kRed(200, 30, 30);
const QColor kBlue(30, 90, 180);

void sheet(QPainter &p)
{
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(kPaper);
    p.drawRect(QRectF(6.5, 3.5, 17, 23));
    p.setPen(QPen(kInk, 1));
    // The lines fall at 9.5, 13.5 and 17.5. The half keeps a pen of width 1 on a single pixel row,
    // sharp under antialiasing.
    for (int y = 9; y <= 19; y += 4)
        p.drawLine(QPointF(9.5, y + 0.5), QPointF(20.5, y + 0.5));
}

void tick(QPainter &p, const QRectF &r, const QColor &color)
{
    QPainterPath path;
    path.moveTo(r.left(), r.center().y());
    path.lineTo(r.left() + r.width() * 0.4, r.bottom());
    path.lineTo(r.right(), r.top());
    p.setPen(QPen(color, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // drawPath would otherwise fill the open path with whatever brush the previous shape left,
    // such as the sheet's paper colour.
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void cross(QPainter &p, const QRectF &r, const QColor &color)
{
    p.setPen(QPen(color, 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
}

void arrowHead(QPainter &p, const QPointF &tip, qreal angleDeg, const QColor &color)
{
    // The head is defined pointing right with its tip at the origin. Points are rotated first and
    // translated last, so the tip lands exactly on the given point at any angle. With y running
    // down, 100 degrees points down and -80 points up.
    QTransform t;
    t.translate(tip.x(), tip.y());
    t.rotate(angleDeg);
    const QPolygonF head = t.map(QPolygonF{QPointF(0, 0), QPointF(-7, -4.5), QPointF(-7, 4.5)});
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(head);
}

void draw(QPainter &p, Picture which)
{
    switch (which) {
    case Picture::Refresh: {
        const QRectF ring(6, 6, 20, 20);
        p.setPen(QPen(kBlue, 3, Qt::SolidLine, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        // Arc angles are in sixteenths of a degree, counterclockwise from three o'clock. The two
        // arcs cover 30 to 180 and 210 to 360 degrees, and the arrow heads sit where they end, at
        // the left and right.
        p.drawArc(ring, 30 * 16, 150 * 16);
        p.drawArc(ring, 210 * 16, 150 * 16);
        arrowHead(p, QPointF(6.5, 17), 100, kBlue);
        arrowHead(p, QPointF(25.5, 15), -80, kBlue);
        break;
    }
    case Picture::PlanChange:
        sheet(p);
        p.setPen(QPen(QColor(200, 140, 20), 4, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(14, 27), QPointF(27, 12));
        p.setPen(QPen(kInk, 1.5));
        p.drawLine(QPointF(12.5, 29), QPointF(14, 27));
        break;
    case Picture::DeliveryIssue:
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(QColor(170, 170, 170));
        p.drawRoundedRect(QRectF(3.5, 12.5, 25, 11), 2, 2);
        p.setBrush(kPaper);
        // Both papers are drawn after the grey body so that they hide its edges where they overlap
        // it.
        p.drawRect(QRectF(9.5, 3.5, 13, 10));
        p.drawRect(QRectF(9.5, 19.5, 13, 10));
        p.setPen(QPen(kInk, 1));
        p.drawLine(QPointF(12, 23.5), QPointF(20, 23.5));
        p.drawLine(QPointF(12, 26.5), QPointF(20, 26.5));
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawEllipse(QPointF(25, 16), 1.6, 1.6);
        break;
    case Picture::DeliveryMaintenance:
        sheet(p);
        p.setPen(QPen(QColor(90, 90, 110), 3.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(15, 28), QPointF(24, 19));
        p.setPen(QPen(QColor(90, 90, 110), 2.5));
        p.setBrush(Qt::NoBrush);
        // Starting at -60 and sweeping 270 degrees leaves the quarter from 210 to 300 open at the
        // bottom.
        p.drawArc(QRectF(21, 13, 8, 8), -60 * 16, 270 * 16);
        break;
    case Picture::Generate:
        sheet(p);
        tick(p, QRectF(14, 16, 14, 12), kGreen);
        break;
    case Picture::GenerateCancelled:
        sheet(p);
        cross(p, QRectF(15, 16, 12, 12), kRed);
        break;
    case Picture::Help: {
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawEllipse(QRectF(3, 3, 26, 26));
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(21);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    case Picture::Confirm: tick(p, QRectF(5, 8, 22, 17), kGreen); break;
    case Picture::Cancel: cross(p, QRectF(8, 8, 16, 16), kRed); break;
    case Picture::Suite: {
        // An aircraft seen from above on a blue disc.
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawEllipse(QRectF(1, 1, 30, 30));
        p.setBrush(Qt::white);
        QPainterPath plane;
        plane.addRoundedRect(QRectF(14.5, 5, 3, 22), 1.5, 1.5);
        plane.addPolygon(QPolygonF{QPointF(16, 12), QPointF(27, 18), QPointF(27, 20), QPointF(16, 17), QPointF(5, 20),
                                   QPointF(5, 18)});
        plane.addPolygon(QPolygonF{QPointF(16, 22), QPointF(21, 26), QPointF(21, 27), QPointF(16, 25.5),
                                   QPointF(11, 27), QPointF(11, 26)});
        // The default odd-even rule would leave holes where the body overlaps the wings and tail,
        // and the blue disc would show through.
        plane.setFillRule(Qt::WindingFill);
        p.drawPath(plane);
        break;
    }
    }
}

QPixmap faded(const QPixmap &source)
{
    QPixmap out(source.size());
    // Copying the ratio gives both pixmaps the same logical size, so drawing at 0, 0 covers the
    // target on high-density screens too.
    out.setDevicePixelRatio(source.devicePixelRatio());
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setOpacity(0.3);
    p.drawPixmap(0, 0, source);
    return out;
}

} // namespace

QIcon withFadedDisabled(const QIcon &icon, const QSize &size)
{
    if (icon.isNull())
        return icon;
    // Only this size is carried into the result; other sizes held by the source icon are dropped.
    const QPixmap normal = icon.pixmap(size);
    QIcon out;
    out.addPixmap(normal, QIcon::Normal);
    out.addPixmap(normal, QIcon::Active);
    out.addPixmap(faded(normal), QIcon::Disabled);
    return out;
}

QIcon picture(Picture which)
{
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    {
        // The block ends the painter before the pixmap is handed to the icon and to faded().
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p, which);
    }
    QIcon icon;
    icon.addPixmap(pixmap, QIcon::Normal);
    icon.addPixmap(faded(pixmap), QIcon::Disabled);
    return icon;
}

} // namespace kiv
