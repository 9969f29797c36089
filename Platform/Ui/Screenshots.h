#pragma once
// Screenshots of windows for review: a PNG of a widget as it draws itself, in the
// folder named by QUILLON_SCREENSHOTS (scripts/screenshots sets it to the build
// tree's screenshots folder). Without it nothing is written.
#include "Platform/Ui/UiApi.h"

#include <QImage>
#include <QString>

class QWidget;

namespace ui {

// The widget drawn into an image at its present size (shown offscreen first when
// it is not yet shown).
UI_API QImage GrabImage(QWidget& widget);
// Writes "<folder>/<name>.png"; the path written, or empty when no folder is set
// or the file could not be written. On a real display (an X server or Xvfb)
// the picture is taken from the screen, with what the window system draws.
UI_API QString SaveScreenshot(QWidget& widget, const QString& name);

} // namespace ui
