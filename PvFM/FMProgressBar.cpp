/*
 * Paints a progress bar as a raised block whose length follows the value's share of the range. The
 * shades are worked out from the system colours once, in the constructor, and looked up by index
 * at each paint. The block is drawn into a pixmap that is then copied to the widget.
 */
#include "PvFM/FMProgressBar.h"

#include "Platform/Ui/Draw.h"

#include <QPainter>
#include <QPixmap>

namespace {

constexpr int kStep = 51;

QColor Lighter(const QColor& c)
{
    // A channel that would pass 255 keeps its value: 204 becomes 255, but 205 stays 205.
    auto up = [](int v) { return v + kStep < 256 ? v + kStep : v; };
    return QColor(up(c.red()), up(c.green()), up(c.blue()));
}

QColor Darker(const QColor& c)
{
    // A channel of 50 or less is kept, so none goes below zero: 51 becomes 0, 50 stays 50.
    auto down = [](int v) { return v > 50 ? v - kStep : v; };
    return QColor(down(c.red()), down(c.green()), down(c.blue()));
}

// These are indexes into m_colours, so their number must match the size of that array.
enum { BASE, LIGHT1, LIGHT2, LIGHT3, DARK1, DARK2, DARK_SHADOW, SHADOW, MEAN };

} // namespace

CFMProgressBar::CFMProgressBar(QWidget* parent) : QProgressBar(parent)
{
    setTextVisible(false);
    m_colours[BASE] = ui::GetSysColor(ui::SysColor::Highlight);
    // Each shade is built from the one before it, so the order of these lines matters.
    m_colours[LIGHT1] = Lighter(m_colours[BASE]);
    m_colours[LIGHT2] = Lighter(m_colours[LIGHT1]);
    m_colours[LIGHT3] = Lighter(m_colours[LIGHT2]);
    m_colours[DARK1] = Darker(m_colours[BASE]);
    m_colours[DARK2] = Darker(m_colours[DARK1]);
    m_colours[DARK_SHADOW] = ui::GetSysColor(ui::SysColor::DarkShadow);
    m_colours[SHADOW] = ui::GetSysColor(ui::SysColor::ButtonShadow);
    const QColor& a = m_colours[DARK_SHADOW];
    const QColor& b = m_colours[SHADOW];
    m_colours[MEAN] = QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

int CFMProgressBar::FilledLength(int length) const
{
    // The subtraction is done in 64 bits because the distance between two int limits can exceed an
    // int.
    const qint64 range = qint64(maximum()) - minimum();
    if (range <= 0)
        return 0;
    // A value outside the range is clamped. With a range of 0 to 200, value 50 and length 120, the
    // result is 50 * 120 / 200 = 30.
    const qint64 done = qBound<qint64>(0, qint64(value()) - minimum(), range);
    return int(done * length / range);
}

void CFMProgressBar::paintEvent(QPaintEvent*)
{
    // The buffer is sized in device pixels: at a ratio of 2, a 100 by 20 widget gets 200 by 40.
    QPixmap buffer(size() * devicePixelRatioF());
    buffer.setDevicePixelRatio(devicePixelRatioF());
    buffer.fill(ui::GetSysColor(ui::SysColor::ButtonFace));
    {
        QPainter p(&buffer);
        const bool vertical = orientation() == Qt::Vertical;
        const int filled = FilledLength(vertical ? height() : width());
        if (filled > 0) {
            // A vertical bar grows upwards: with height 100 and 30 filled, the block starts at y =
            // 70.
            const QRect block = vertical ? QRect(0, height() - filled, width(), filled) : QRect(0, 0, filled, height());
            p.fillRect(block, m_colours[LIGHT3]);
            const int l = block.left(), t = block.top(), r = block.right(), b = block.bottom();
            // Lit top and left edges, shaded bottom and right edges.
            p.setPen(m_colours[LIGHT2]);
            p.drawLine(l, t, r, t);
            p.drawLine(l, t, l, b);
            p.setPen(m_colours[LIGHT1]);
            p.drawLine(l + 1, t + 1, r - 1, t + 1);
            p.drawLine(l + 1, t + 1, l + 1, b - 1);
            p.setPen(m_colours[DARK_SHADOW]);
            p.drawLine(l, b, r, b);
            p.drawLine(r, t, r, b);
            p.setPen(m_colours[DARK1]);
            p.drawLine(l + 1, b - 1, r - 1, b - 1);
            p.drawLine(r - 1, t + 1, r - 1, b - 1);
            p.setPen(m_colours[MEAN]);
            // The two corners where a lit edge meets a shaded one get the mean colour.
            p.drawPoint(r, t);
            p.drawPoint(l, b);
        }
    }
    QPainter(this).drawPixmap(0, 0, buffer);
}
