#include "PvImgToPhn/FitRect.h"

#include <algorithm>

namespace {

// QRect's right() is the last pixel; the window system's right is one beyond it.
int Right(const QRect& r) { return r.x() + r.width(); }
int Bottom(const QRect& r) { return r.y() + r.height(); }

} // namespace

QPoint CenterRect(const QRect& client, QRect& rect)
{
    const QPoint centre((client.x() + Right(client)) / 2, (client.y() + Bottom(client)) / 2);
    const QPoint own((rect.x() + Right(rect)) / 2, (rect.y() + Bottom(rect)) / 2);
    rect.translate(centre - own);
    return centre;
}

double FitRect(const QRect& client, QRect& rect)
{
    const int cw = client.width(), ch = client.height();
    const int iw = rect.width(), ih = rect.height();
    // An empty image has no ratio to keep (and would divide by zero).
    if (cw <= 0 || ch <= 0 || iw <= 0 || ih <= 0)
        return 0;
    const double widthRatio = static_cast<double>(iw) / cw;
    const double heightRatio = static_cast<float>(ih) / static_cast<float>(ch);
    const double scale = 1.0 / std::max(widthRatio, heightRatio);
    const int height = static_cast<int>(ih * scale);
    const int width = static_cast<int>(iw * scale);
    const int top = client.y() + (ch - height) / 2;
    const int left = client.x() + (cw - width) / 2;
    rect = QRect(left, top, width, height);
    return scale;
}
