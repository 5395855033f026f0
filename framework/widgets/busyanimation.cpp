/*
 * Draws a wait panel whose nested shows and hides are paired by a depth counter. The timer turns
 * the arc, and the clock started by the outermost show feeds the text.
 */
#include "framework/widgets/busyanimation.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>

namespace kiv {

BusyAnimation::BusyAnimation(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("busyAnimation"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(180, 64);
    hide();
    m_timer = new QTimer(this);
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // 30 degrees every 80 ms makes 12 steps, about one second a turn.
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void BusyAnimation::showOver(QWidget *over, int kind)
{
    if (m_depth == 0) {
        m_since.start();
        m_frames = 0;
    }
    ++m_depth;
    m_kind = kind;
    if (over && parentWidget() != over) {
        // Changing the parent hides a widget, so show() has to come after this.
        setParent(over);
    }
    if (QWidget *p = parentWidget())
        move((p->width() - width()) / 2, (p->height() - height()) / 2);
    raise();
    show();
    m_timer->start();
    // Override cursors stack: each show pushes one and the matching hideOne pops it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    repaint();
}

void BusyAnimation::hideOne()
{
    if (m_depth == 0)
        return;
    --m_depth;
    QApplication::restoreOverrideCursor();
    if (m_depth == 0) {
        m_timer->stop();
        hide();
    }
}

void BusyAnimation::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(255, 255, 225));
    p.setPen(QColor(128, 128, 128));
    p.drawRoundedRect(rect().adjusted(0, 0, -1, -1), 6, 6);
    const QRect arc(12, 16, 32, 32);
    p.setPen(QPen(QColor(128, 0, 0), 4));
    // Qt counts sixteenths of a degree counter-clockwise, so the minus sign turns the arc
    // clockwise.
    p.drawArc(arc, -m_angle * 16, 270 * 16);
    p.setPen(Qt::black);
    p.drawText(QRect(52, 0, width() - 56, height()), Qt::AlignVCenter | Qt::TextWordWrap, text());
    ++m_frames;
}

QString BusyAnimation::text() const
{
    const QString kind = m_kind == 0 ? tr("Conectando...") : m_kind == 6 ? tr("Carregando...") : tr("Processando...");
    // Whole seconds: 1999 ms gives 1 and no count, 2000 ms gives "2 s".
    const qint64 seconds = m_since.isValid() ? m_since.elapsed() / 1000 : 0;
    return seconds >= 2 ? tr("%1\n%2 s").arg(kind).arg(seconds) : kind;
}

} // namespace kiv
