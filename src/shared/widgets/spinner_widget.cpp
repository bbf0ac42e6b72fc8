/*
 * Draws a three-quarter arc and turns it with a timer that lives only between the show and hide
 * events, so a hidden spinner does no work.
 */
#include "shared/widgets/spinner_widget.h"

#include <QPainter>
#include <QTimerEvent>

namespace velbay {

SpinnerWidget::SpinnerWidget(int diameter, const QColor& colour, QWidget* parent) : QWidget(parent), m_colour(colour)
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SpinnerWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = qMax(2.0, width() / 10.0);
    QPen pen(m_colour, stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // The pen straddles its path, so the inset keeps the stroke inside the widget: a diameter of
    // 36 gives a stroke of 3.6 and a circle of 28.8.
    const QRectF circle = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    // Qt measures arcs in sixteenths of a degree, anticlockwise, so the negated start angle turns
    // the arc clockwise.
    painter.drawArc(circle, -m_angle * 16, 270 * 16);
}

// The animation is cosmetic, so it runs on a plain Qt timer rather than the till's clock.
void SpinnerWidget::showEvent(QShowEvent*)
{
    if (!m_timerId) {
        m_timerId = startTimer(16);
    }
}

void SpinnerWidget::hideEvent(QHideEvent*)
{
    if (m_timerId) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
}

void SpinnerWidget::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timerId) {
        // Six degrees every 16 ms make a full turn in 60 ticks, about one second.
        m_angle = (m_angle + 6) % 360;
        update();
    }
}

}  // namespace velbay
