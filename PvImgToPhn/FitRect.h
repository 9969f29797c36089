#pragma once
// Fitting a rectangle into a client rectangle, as the image windows draw: the
// rectangles are the window system's (right and bottom outside the rectangle).
#include "PvImgToPhn/PvImgToPhnApi.h"

#include <QPoint>
#include <QRect>

// Moves `rect` so that its centre is the client's, each ((left + right) / 2,
// (top + bottom) / 2) in integer division; returns the client's centre.
PVIMGTOPHN_API QPoint CenterRect(const QRect& client, QRect& rect);
// Scales `rect` to fit the client keeping its ratio and centres it; returns the
// scale. With an empty client, or an empty rectangle (nothing to scale), the
// rectangle stays as it was and 0 is returned. It enlarges as it reduces:
// callers that must not enlarge test the scale.
PVIMGTOPHN_API double FitRect(const QRect& client, QRect& rect);
