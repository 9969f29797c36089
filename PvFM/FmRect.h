#pragma once
// Placing an image in a window: centred, or fitted keeping its proportions.
#include "PvFM/PvFMApi.h"

#include <QPoint>
#include <QRect>

namespace fm {

// Rectangles in the class library's form: right and bottom lie outside.
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
    QRect ToQRect() const { return QRect(left, top, Width(), Height()); }
    static Rect FromQRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
};

} // namespace fm

// Moves `rect` so that its centre is the client's; returns that centre. Centres
// are ((left + right) / 2, (top + bottom) / 2) in integer division.
PVFM_API QPoint CenterRect(const fm::Rect& client, fm::Rect& rect);
// Scales `rect` to fill the client as far as its proportions allow, centred,
// enlarging as well as reducing; returns the scale. An empty client or an empty
// image leaves the rectangle as it was and returns 0.
PVFM_API double FitRect(const fm::Rect& client, fm::Rect& rect);
