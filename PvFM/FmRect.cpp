/*
 * Moves or scales a rectangle within a client area, changing the rectangle passed in and keeping
 * no state.
 */
#include "PvFM/FmRect.h"

#include <algorithm>

QPoint CenterRect(const fm::Rect& client, fm::Rect& rect)
{
    const QPoint centre((client.left + client.right) / 2, (client.top + client.bottom) / 2);
    const int dx = centre.x() - (rect.left + rect.right) / 2;
    const int dy = centre.y() - (rect.top + rect.bottom) / 2;
    rect.left += dx;
    rect.right += dx;
    rect.top += dy;
    rect.bottom += dy;
    return centre;
}

double FitRect(const fm::Rect& client, fm::Rect& rect)
{
    const int cw = client.Width();
    const int ch = client.Height();
    const int iw = rect.Width();
    const int ih = rect.Height();
    // An empty image has no proportions to keep: dividing by it is no scale.
    if (cw <= 0 || ch <= 0 || iw <= 0 || ih <= 0)
        return 0;
    const double widthRatio = double(iw) / double(cw);
    const double heightRatio = float(ih) / float(ch);
    // The larger ratio belongs to the side that fills the client first. An image of 200 x 100 in a
    // client of 100 x 100 has ratios 2 and 1, so the scale is 0.5 and the result, 100 x 50, starts
    // 25 below the client's top.
    const double scale = 1.0 / std::max(widthRatio, heightRatio);
    const int newHeight = int(ih * scale);
    const int newWidth = int(iw * scale);
    rect.top = client.top + (ch - newHeight) / 2;
    rect.left = client.left + (cw - newWidth) / 2;
    rect.bottom = rect.top + newHeight;
    rect.right = rect.left + newWidth;
    return scale;
}
