/*
 * Draws a loudspeaker and three drifting notes from a frame number. The timer steps m_frame from 0
 * to 7 and round again, and asks for a repaint each time; paintEvent works everything out from
 * m_frame and the widget's size. Play and Stop both go back to frame 0.
 */
#include "PvMelToPhn/MelodyAnimation.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr QSize kLeastSize{150, 64};
constexpr QColor kSpeaker{75, 82, 184};
constexpr QColor kNote{42, 42, 64};

// The head is centred on the given point; at size 6 the stem starts 3.3 to its right and rises 12,
// with a short flag slanting down from its top.
void DrawNote(QPainter& painter, QPointF head, qreal size)
{
    painter.setBrush(kNote);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(head, size * 0.6, size * 0.45);
    painter.setPen(QPen(kNote, 1.6));
    painter.drawLine(head + QPointF(size * 0.55, 0), head + QPointF(size * 0.55, -size * 2));
    painter.drawLine(head + QPointF(size * 0.55, -size * 2), head + QPointF(size * 1.1, -size * 1.5));
}

} // namespace

CMelodyAnimation::CMelodyAnimation(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(kLeastSize);
    m_timer.setInterval(kFrameMs);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
        m_frame = (m_frame + 1) % kFrameCount;
        update();
    });
}

CMelodyAnimation::~CMelodyAnimation() = default;

QSize CMelodyAnimation::sizeHint() const
{
    return kLeastSize;
}

void CMelodyAnimation::Play()
{
    m_frame = 0;
    m_timer.start();
    update();
}

void CMelodyAnimation::Stop()
{
    m_timer.stop();
    m_frame = 0;
    update();
}

void CMelodyAnimation::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal h = height();
    // The loudspeaker at the left.
    QPainterPath speaker;
    speaker.moveTo(8, h / 2 - 8);
    speaker.lineTo(16, h / 2 - 8);
    speaker.lineTo(28, h / 2 - 18);
    speaker.lineTo(28, h / 2 + 18);
    speaker.lineTo(16, h / 2 + 8);
    speaker.lineTo(8, h / 2 + 8);
    speaker.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(kSpeaker);
    painter.drawPath(speaker);
    // Three notes drift to the right, each a third of the way behind the last.
    const qreal span = std::max<qreal>(width() - 56, 1);
    for (int i = 0; i < 3; ++i) {
        // At frame 0 the phases are 0, 1/3 and 2/3. At frame 6 the third note has (6 + 5.33) / 8 =
        // 1.42, which wraps to 0.42.
        const qreal phase = std::fmod((m_frame + i * kFrameCount / 3.0) / kFrameCount, 1.0);
        const qreal x = 40 + phase * span;
        // One sine wave per crossing, and minus means up. At height 64 and phase 1/3 this is 42 -
        // 0.87 * 16, about 28.
        const qreal y = h / 2 + 10 - std::sin(phase * 3.14159 * 2) * (h / 4);
        DrawNote(painter, QPointF(x, y), 6);
    }
}
