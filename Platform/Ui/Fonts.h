#pragma once
// Fonts by face and height, as the windows ask for them. A face the machine
// lacks falls back to the desktop's own; every font also falls back, glyph by
// glyph, to the CJK face, so Chinese texts show in any of them.
#include "Platform/Ui/UiApi.h"

#include <QFont>

#include <string>

namespace ui {

constexpr const char* kCjkFallbackFace = "WenQuanYi Micro Hei";

// `pixelHeight` is the height of the characters in logical pixels (0 keeps the
// desktop's size); `weight` on the 100 to 900 scale (400 normal, 700 bold).
UI_API QFont MakeFont(const std::string& face, int pixelHeight, int weight = 400, bool italic = false);

// The font dialogs and their controls use: the desktop's, with the fallbacks.
UI_API QFont DialogFont();

} // namespace ui
