/*
 * Draws text, rules and bullets on a QPainter from positions in twips, with y growing upwards. The
 * constructor derives the scales, fonts and pen once from the painter's device; the drawing
 * methods then turn positions into device units through ToDevice and draw with that state, and
 * wrapped or elided text goes through Text. PrintableText stands apart: it prepares a string
 * before it is drawn and needs no painter.
 */
#include "PvMain/TwipsPainter.h"

#include "Platform/Ui/Fonts.h"

#include <QFontMetrics>
#include <QPaintDevice>

namespace {

constexpr double kTwipsPerInch = 1440.0;
// Height (twips) and weight of the four fonts.
constexpr int kFontHeights[4] = {600, 260, 220, 210};
constexpr int kFontWeights[4] = {600, 500, 500, 300};
constexpr const char* kFace = "Tahoma";

} // namespace

// The painter is kept by reference and must outlive this object; its device must already be set,
// since the DPI is read from it here.
CTwipsPainter::CTwipsPainter(QPainter& painter)
    : m_painter(painter), m_scaleX(painter.device()->logicalDpiX() / kTwipsPerInch),
      m_scaleY(painter.device()->logicalDpiY() / kTwipsPerInch)
{
    // At 72 DPI the scale is 0.05, so the title font is asked for at 600 * 0.05 * 0.8 = 24; qMax
    // keeps a coarse device from asking for 0.
    for (int i = 0; i < 4; ++i) {
        // The cell height in twips; the characters take about four fifths of it.
        m_fonts[i] = ui::MakeFont(kFace, qMax(1, static_cast<int>(kFontHeights[i] * m_scaleY * 0.8)), kFontWeights[i]);
    }
    QPen pen(Qt::black);
    pen.setWidthF(kPenWidth * m_scaleX);
    m_painter.setPen(pen);
}

QPoint CTwipsPainter::ToDevice(int x, int y) const
{
    // The minus turns upward y into the device's downward y: at 72 DPI (1440, -720) becomes (72,
    // 36).
    return {static_cast<int>(x * m_scaleX), static_cast<int>(-y * m_scaleY)};
}

int CTwipsPainter::ToDeviceLength(int twips) const
{
    return static_cast<int>(twips * m_scaleX);
}

QFont CTwipsPainter::Font(FontIndex font) const
{
    return m_fonts[font];
}

void CTwipsPainter::Text(int x, int y, const QString& text, FontIndex font)
{
    m_painter.setFont(m_fonts[font]);
    const QFontMetrics metrics(m_fonts[font], m_painter.device());
    const QPoint at = ToDevice(x, y);
    // drawText takes the baseline, so the ascent is added to make y the top.
    m_painter.drawText(at + QPoint(0, metrics.ascent()), text);
}

void CTwipsPainter::TextRightAligned(int right, int y, const QString& text, FontIndex font)
{
    const QFontMetrics metrics(m_fonts[font], m_painter.device());
    const int width = static_cast<int>(text.size()) * metrics.averageCharWidth();
    const QPoint at = ToDevice(right, y);
    m_painter.setFont(m_fonts[font]);
    m_painter.drawText(QPoint(at.x() - width, at.y() + metrics.ascent()), text);
}

void CTwipsPainter::TextCentred(int x0, int x1, int y0, int y1, const QString& text, FontIndex font)
{
    m_painter.setFont(m_fonts[font]);
    const QRect band(ToDevice(x0, y0), ToDevice(x1, y1));
    m_painter.drawText(band.normalized(), Qt::AlignCenter | Qt::TextDontClip, text);
}

int CTwipsPainter::TextWrapped(int x, int y, int right, int lineStep, const QString& text, FontIndex font)
{
    const QFontMetrics metrics(m_fonts[font], m_painter.device());
    const int room = ToDevice(right, 0).x() - ToDevice(x, 0).x();
    int lines = 0;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString next = line + text[i];
        if (text[i].isHighSurrogate() && i + 1 < text.size())
            next += text[++i];
        // Breaks fall between characters, not words. A first character wider than the room is
        // still taken, so no empty line is drawn.
        if (metrics.horizontalAdvance(next) > room && !line.isEmpty()) {
            Text(x, y - lines * lineStep, line, font);
            ++lines;
            line = next.mid(line.size());
        } else {
            line = next;
        }
    }
    if (!line.isEmpty()) {
        Text(x, y - lines * lineStep, line, font);
        ++lines;
    }
    return lines;
}

void CTwipsPainter::TextElided(int x, int y, int right, const QString& text, FontIndex font)
{
    const QFontMetrics metrics(m_fonts[font], m_painter.device());
    const int room = ToDevice(right, 0).x() - ToDevice(x, 0).x();
    Text(x, y, metrics.elidedText(text, Qt::ElideRight, room), font);
}

void CTwipsPainter::Line(int x0, int y, int x1)
{
    m_painter.drawLine(ToDevice(x0, y), ToDevice(x1, y));
}

void CTwipsPainter::Bullet(int x0, int x1, int centreY)
{
    const int half = (x1 - x0) / 2;
    const QRect r(ToDevice(x0, centreY + half), ToDevice(x1, centreY - half));
    // save and restore keep the black brush out of the caller's later drawing.
    m_painter.save();
    m_painter.setBrush(Qt::black);
    m_painter.drawEllipse(r.normalized());
    m_painter.restore();
}

QString PrintableText(const QString& text, int max)
{
    QString out = text;
    // CR LF goes first, or it would become two blanks.
    out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    out.replace(u'\r', u' ');
    out.replace(u'\n', u' ');
    if (out.size() > max) {
        qsizetype cut = max;
        if (cut > 0 && out[cut - 1].isHighSurrogate())
            --cut;   // a character of two units is kept whole or left out
        out.truncate(cut);
    }
    return out;
}
