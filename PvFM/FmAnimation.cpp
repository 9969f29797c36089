/*
 * Draws two looping clips with QPainter instead of playing stored video. Open chooses the clip,
 * Play starts a timer that advances m_frame, and each step schedules a repaint that draws the
 * scene for that frame. The clip id and the frame number are the whole drawing state, so Seek can
 * show a still frame without the timer. With no clip open, nothing is drawn.
 */
#include "PvFM/FmAnimation.h"

#include "PvFM/FmIds.h"

#include <QPainter>
#include <QPainterPath>

CFmAnimation::CFmAnimation(QWidget* parent) : QWidget(parent)
{
    m_timer.setInterval(kFrameMs);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
        // The frame wraps from 7 back to 0; eight frames of 125 ms make a loop of one second.
        m_frame = (m_frame + 1) % kFrameCount;
        update();
    });
}

bool CFmAnimation::Open(unsigned clipId)
{
    // Closing first means that a refused id leaves no clip open, not the previous one.
    Close();
    if (clipId != fmid::IDR_AVI_TRANSFER && clipId != fmid::IDR_AVI_SOUND)
        return false;
    m_clip = clipId;
    update();
    return true;
}

void CFmAnimation::Close()
{
    Stop();
    m_clip = 0;
    m_frame = 0;
    update();
}

bool CFmAnimation::Play()
{
    if (!m_clip)
        return false;
    // Play restarts from the first frame, even when the clip is already running.
    m_frame = 0;
    m_timer.start();
    update();
    return true;
}

void CFmAnimation::Stop()
{
    // m_frame is kept, so the picture stays at the frame where it stopped.
    m_timer.stop();
}

void CFmAnimation::Seek(int frame)
{
    // Frames past the end wrap, so 9 shows frame 1. The remainder keeps the sign, so the argument
    // must not be negative.
    m_frame = frame % kFrameCount;
    update();
}

void CFmAnimation::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_clip == fmid::IDR_AVI_SOUND)
        DrawSound(painter);
    else if (m_clip == fmid::IDR_AVI_TRANSFER)
        DrawTransfer(painter);
}

void CFmAnimation::DrawSound(QPainter& painter) const
{
    const QRectF area = rect();
    // All sizes are multiples of a tenth of the shorter side, so the drawing scales with the
    // widget: 120 by 80 gives a unit of 8.
    const qreal unit = std::min(area.width(), area.height()) / 10.0;
    // The loudspeaker on the left.
    const QPointF base(area.left() + unit * 1.5, area.center().y());
    QPainterPath speaker;
    speaker.moveTo(base.x() - unit * 0.8, base.y() - unit * 0.8);
    speaker.lineTo(base.x(), base.y() - unit * 0.8);
    speaker.lineTo(base.x() + unit * 1.4, base.y() - unit * 2.0);
    speaker.lineTo(base.x() + unit * 1.4, base.y() + unit * 2.0);
    speaker.lineTo(base.x(), base.y() + unit * 0.8);
    speaker.lineTo(base.x() - unit * 0.8, base.y() + unit * 0.8);
    speaker.closeSubpath();
    painter.setPen(QPen(QColor(40, 40, 90), 1.5));
    painter.setBrush(QColor(120, 122, 200));
    painter.drawPath(speaker);
    // Sound waves widening with the frame, then three notes rising.
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i) {
        // Frame 0 lights the inner arc, frame 1 two arcs, frames 2 and 3 all three; frame 4 starts
        // over.
        const bool lit = (m_frame % 4) >= i;
        painter.setPen(QPen(lit ? QColor(70, 72, 160) : QColor(190, 190, 215), unit * 0.35));
        const qreal r = unit * (2.2 + i * 1.1);
        // Qt counts angles in sixteenths of a degree: the arc starts at -40 degrees and spans 80,
        // so it opens evenly to the right.
        painter.drawArc(QRectF(base.x() + unit * 1.4 - r, base.y() - r, 2 * r, 2 * r), -40 * 16, 80 * 16);
    }
    for (int i = 0; i < 3; ++i) {
        // The notes are three frames apart: at frame 0 their phases are 0, 3 and 6. Each phase
        // lifts a note by 0.9 units until it wraps to the bottom.
        const int phase = (m_frame + i * 3) % kFrameCount;
        const qreal x = area.left() + unit * (6.2 + i * 1.3);
        const qreal y = area.bottom() - unit * (1.5 + phase * 0.9);
        painter.setPen(QPen(QColor(40, 40, 90), unit * 0.2));
        painter.setBrush(QColor(40, 40, 90));
        painter.drawEllipse(QPointF(x, y), unit * 0.45, unit * 0.35);
        painter.drawLine(QPointF(x + unit * 0.4, y), QPointF(x + unit * 0.4, y - unit * 1.6));
    }
}

void CFmAnimation::DrawTransfer(QPainter& painter) const
{
    const QRectF area = rect();
    const qreal h = area.height();
    // The unit follows the height alone. The page moves rightwards only if the widget is wider
    // than 14.2 units, or 1.42 times its height.
    const qreal unit = h / 10.0;
    // The phone on the left, the PC on the right.
    const QRectF phone(area.left() + unit, area.top() + unit * 1.5, unit * 3.2, unit * 7);
    const QRectF screen(area.right() - unit * 7, area.top() + unit * 2, unit * 6, unit * 4.5);
    painter.setPen(QPen(QColor(40, 40, 90), 1.2));
    painter.setBrush(QColor(120, 122, 200));
    painter.drawRoundedRect(phone, unit * 0.6, unit * 0.6);
    painter.setBrush(QColor(230, 232, 255));
    painter.drawRect(phone.adjusted(unit * 0.4, unit * 0.8, -unit * 0.4, -unit * 2.5));
    painter.setBrush(QColor(120, 122, 200));
    painter.drawRect(screen);
    painter.setBrush(QColor(230, 232, 255));
    painter.drawRect(screen.adjusted(unit * 0.4, unit * 0.4, -unit * 0.4, -unit * 0.4));
    painter.setBrush(QColor(120, 122, 200));
    painter.drawRect(QRectF(screen.center().x() - unit, screen.bottom(), unit * 2, unit * 1.5));
    // The page between them.
    const qreal from = phone.right() + unit * 0.5;
    const qreal to = screen.left() - unit * 2.5;
    // Dividing by kFrameCount - 1 puts frame 0 exactly at the start and frame 7 exactly at the
    // end. The product is floating point, so the division drops no fraction.
    const qreal x = from + (to - from) * m_frame / (kFrameCount - 1);
    const QRectF page(x, area.top() + unit * 3, unit * 2, unit * 2.6);
    painter.setBrush(Qt::white);
    painter.drawRect(page);
    painter.setPen(QPen(QColor(150, 150, 190), 1));
    // The text lines lie 0.6, 1.2 and 1.8 units below the page's top, inside its height of 2.6.
    for (int i = 1; i <= 3; ++i)
        painter.drawLine(QPointF(page.left() + unit * 0.4, page.top() + i * unit * 0.6),
                         QPointF(page.right() - unit * 0.4, page.top() + i * unit * 0.6));
}
