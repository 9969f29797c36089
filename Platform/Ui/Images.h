#pragma once
// Bitmaps, icons and cursors by id. Each deliverable carries its own as Qt
// resources (":/quillon/bitmap/<id>.svg" or ".png", "icon", "cursor"); a
// language library may carry one of the same id and kind under
// ":/quillon/lang/<locale>/...", which then takes precedence, as the resource
// search of the language library does.
#include "Platform/Ui/UiApi.h"

#include <QCursor>
#include <QIcon>
#include <QPixmap>

#include <optional>

namespace ui {

// At the size the image was drawn for, rendered for `devicePixelRatio`; null
// when no deliverable carries the id.
UI_API QPixmap LoadBitmap(unsigned id, qreal devicePixelRatio = 1.0);
// An icon at any size (SVG icons render sharp at each); null when missing.
UI_API QIcon LoadIcon(unsigned id);
// A cursor, its hot spot at its centre; nothing when missing.
UI_API std::optional<QCursor> LoadCursor(unsigned id);

} // namespace ui
