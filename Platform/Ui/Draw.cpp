/*
 * Draws and measures text, edges and colour-keyed bitmaps through QPainter, taking DT_ format bits
 * and system colour names and turning them into Qt's terms. DrawText and MeasureText both pass
 * their format through QtFlags, so alignment aside they lay text out by the same rules. DrawEdge
 * is built from two nested Draw3dRect outlines whose colours GetSysColor reads from the
 * application palette on each call, which means a QApplication should exist and a palette change
 * shows at the next repaint.
 */
#include "Platform/Ui/Draw.h"

#include <QApplication>
#include <QImage>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

namespace ui {

namespace {

// Left and top are 0 and cannot be tested for, so they are what remains when no other bit is set.
// Centre wins over right, and single line over word break. DT_CENTER | DT_VCENTER | DT_SINGLELINE
// gives both centre alignments, TextSingleLine and, without DT_NOPREFIX, TextShowMnemonic.
int QtFlags(unsigned format)
{
    int flags = 0;
    if (format & DT_CENTER)
        flags |= Qt::AlignHCenter;
    else if (format & DT_RIGHT)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    if (format & DT_VCENTER)
        flags |= Qt::AlignVCenter;
    else if (format & DT_BOTTOM)
        flags |= Qt::AlignBottom;
    else
        flags |= Qt::AlignTop;
    if (format & DT_SINGLELINE)
        flags |= Qt::TextSingleLine;
    else if (format & DT_WORDBREAK)
        flags |= Qt::TextWordWrap;
    if (!(format & DT_NOPREFIX))
        flags |= Qt::TextShowMnemonic;
    return flags;
}

// Shortens the text to the rectangle's width if DT_END_ELLIPSIS asks for it. The mnemonic flag
// must match the one used for drawing: otherwise the '&' of "&Open" would count as a visible
// character and the text would be cut too early.
QString Shown(const QFontMetrics& metrics, const QString& text, const QRect& rect, unsigned format)
{
    QString shown = text;
    if (format & DT_NOPREFIX)
        return (format & DT_END_ELLIPSIS) ? metrics.elidedText(shown, Qt::ElideRight, rect.width()) : shown;
    if (format & DT_END_ELLIPSIS)
        shown = metrics.elidedText(shown, Qt::ElideRight, rect.width(), Qt::TextShowMnemonic);
    return shown;
}

QColor SysColorOfPalette(SysColor which);

} // namespace

QColor GetSysColor(SysColor which)
{
    // The system's colours are 8 bits a channel, as the windows draw them.
    const QColor colour = SysColorOfPalette(which);
    // Going through rgb() also drops any alpha, so the result is always opaque.
    return QColor(colour.rgb());
}

namespace {

QColor SysColorOfPalette(SysColor which)
{
    const QPalette palette = QApplication::palette();
    switch (which) {
    case SysColor::ButtonFace:
        return palette.color(QPalette::Button);
    case SysColor::ButtonText:
        return palette.color(QPalette::ButtonText);
    case SysColor::ButtonShadow:
        return palette.color(QPalette::Mid);
    case SysColor::ButtonHighlight:
        return palette.color(QPalette::Light);
    case SysColor::DarkShadow:
        return palette.color(QPalette::Shadow);
    case SysColor::Light:
        return palette.color(QPalette::Midlight);
    case SysColor::Window:
        return palette.color(QPalette::Base);
    case SysColor::WindowText:
        return palette.color(QPalette::Text);
    case SysColor::Highlight:
        return palette.color(QPalette::Highlight);
    case SysColor::HighlightText:
        return palette.color(QPalette::HighlightedText);
    case SysColor::GrayText:
        return palette.color(QPalette::Disabled, QPalette::Text);
    }
    return Qt::black;
}

} // namespace

// The top-right and bottom-left corners belong to `bottomRight`. For a 10 by 5 rectangle at the
// origin, the top line covers x 0 to 8 and the left line y 0 to 3, while the right and bottom
// lines run their full length. An empty rectangle draws nothing, which DrawEdge relies on when its
// inner outline shrinks away.
void Draw3dRect(QPainter& painter, const QRect& rect, const QColor& topLeft, const QColor& bottomRight)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    const int x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    painter.fillRect(x, y, w - 1, 1, topLeft);
    painter.fillRect(x, y, 1, h - 1, topLeft);
    painter.fillRect(x + w - 1, y, 1, h, bottomRight);
    painter.fillRect(x, y + h - 1, w, 1, bottomRight);
}

void FillSolidRect(QPainter& painter, const QRect& rect, const QColor& colour)
{
    painter.fillRect(rect, colour);
}

void DrawEdge(QPainter& painter, const QRect& rect, Edge edge)
{
    const QColor highlight = GetSysColor(SysColor::ButtonHighlight);
    const QColor light = GetSysColor(SysColor::Light);
    const QColor shadow = GetSysColor(SysColor::ButtonShadow);
    const QColor dark = GetSysColor(SysColor::DarkShadow);
    if (edge == Edge::Raised) {
        Draw3dRect(painter, rect, highlight, dark);
        Draw3dRect(painter, rect.adjusted(1, 1, -1, -1), light, shadow);
    } else {
        Draw3dRect(painter, rect, shadow, highlight);
        Draw3dRect(painter, rect.adjusted(1, 1, -1, -1), dark, light);
    }
}

int DrawText(QPainter& painter, const QString& text, const QRect& rect, unsigned format)
{
    const QFontMetrics metrics(painter.font());
    QRect drawn;
    painter.drawText(rect, QtFlags(format), Shown(metrics, text, rect, format), &drawn);
    return drawn.height();
}

QRect MeasureText(const QFontMetrics& metrics, const QString& text, const QRect& rect, unsigned format)
{
    // Alignment is replaced by top left, since the bounds below are far larger than the text and
    // centring would push it far from the corner. DT_END_ELLIPSIS has no effect here: the full
    // text is measured.
    const int flags = QtFlags(format) & ~(Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask);
    const QRect bounds(rect.topLeft(), QSize((format & DT_WORDBREAK) ? rect.width() : 1 << 20, 1 << 20));
    const QRect used = metrics.boundingRect(bounds, flags | Qt::AlignLeft | Qt::AlignTop, text);
    return QRect(rect.topLeft(), used.size());
}

QPixmap WithTransparentColor(const QPixmap& bitmap, const QColor& transparent)
{
    if (bitmap.isNull())
        return bitmap;
    // Format_ARGB32 keeps colours unmultiplied by alpha, so they can be compared exactly. Alpha is
    // masked out of both sides, and a matching pixel becomes 0, fully transparent.
    QImage image = bitmap.toImage().convertToFormat(QImage::Format_ARGB32);
    const QRgb key = transparent.rgb() & 0xFFFFFF;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key)
                line[x] = 0;
    }
    QPixmap masked = QPixmap::fromImage(image);
    // Keeps the logical size: a bitmap 64 pixels wide at a ratio of 2 still draws 32 wide.
    masked.setDevicePixelRatio(bitmap.devicePixelRatio());
    return masked;
}

void DrawTransparentBitmap(QPainter& painter, const QPoint& at, const QPixmap& bitmap, const QColor& transparent)
{
    // Makes a masked copy on each call; for repeated drawing, a kept result of
    // WithTransparentColor saves the pixel loop.
    painter.drawPixmap(at, WithTransparentColor(bitmap, transparent));
}

} // namespace ui
