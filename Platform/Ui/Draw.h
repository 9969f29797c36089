#pragma once
// Drawing helpers on QPainter for the windows that draw themselves (the dialog
// frame, buttons, bars): the rectangles, fills, texts and bitmaps they are
// described in. Coordinates are the widget's logical pixels; a 1-pixel line is
// one logical pixel, so a high-DPI screen scales it as it scales the rest.
#include "Platform/Ui/UiApi.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QString>

class QPainter;
class QFontMetrics;

namespace ui {

constexpr QColor Rgb(int red, int green, int blue) { return QColor(red, green, blue); }

// The user-interface kit's colour table, taken from the application palette.
enum class SysColor {
    ButtonFace,
    ButtonText,
    ButtonShadow,    // 3D shadow
    ButtonHighlight, // 3D highlight
    DarkShadow,
    Light,
    Window,
    WindowText,
    Highlight,
    HighlightText,
    GrayText,
};
UI_API QColor GetSysColor(SysColor which);

// A rectangle outline one pixel wide: the top and left lines in `topLeft`, the
// bottom and right lines in `bottomRight`, all inside `rect`.
UI_API void Draw3dRect(QPainter& painter, const QRect& rect, const QColor& topLeft, const QColor& bottomRight);
UI_API void FillSolidRect(QPainter& painter, const QRect& rect, const QColor& colour);

// The classic two-pixel button edge: raised (light top-left, dark bottom-right)
// or sunken (the reverse).
enum class Edge { Raised, Sunken };
UI_API void DrawEdge(QPainter& painter, const QRect& rect, Edge edge);

// Text placement, as the drawing code of the windows names it.
enum DrawTextFormat : unsigned {
    DT_LEFT = 0x0,
    DT_CENTER = 0x1,
    DT_RIGHT = 0x2,
    DT_TOP = 0x0,
    DT_VCENTER = 0x4,
    DT_BOTTOM = 0x8,
    DT_WORDBREAK = 0x10,
    DT_SINGLELINE = 0x20,
    DT_NOPREFIX = 0x800,       // '&' is shown; without it "&x" underlines x
    DT_END_ELLIPSIS = 0x8000,  // a single line too long for the rectangle ends in "…"
};

// Draws `text` in `rect` in the painter's font and pen and returns the height
// of what was drawn.
UI_API int DrawText(QPainter& painter, const QString& text, const QRect& rect, unsigned format);
// The rectangle the text would take, from rect's top left corner; with
// DT_WORDBREAK it wraps within rect's width.
UI_API QRect MeasureText(const QFontMetrics& metrics, const QString& text, const QRect& rect, unsigned format);

// The bitmap with every pixel of `transparent` left out, as the bitmaps with a
// transparent colour are drawn.
UI_API QPixmap WithTransparentColor(const QPixmap& bitmap, const QColor& transparent);
UI_API void DrawTransparentBitmap(QPainter& painter, const QPoint& at, const QPixmap& bitmap, const QColor& transparent);

// The colour most bitmaps of the system mark their transparent pixels with.
constexpr QColor kMagenta = QColor(255, 0, 255);

} // namespace ui
