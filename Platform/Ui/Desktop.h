#pragma once
// Addresses handed to the desktop: only web and mail addresses are opened, so a
// text from a file or a setting can never start a program or open a local path.
#include "Platform/Ui/UiApi.h"

#include <QUrl>

#include <functional>
#include <string>

namespace ui {

// Opens an http, https or mailto address with the desktop's handler; false for
// any other scheme (nothing is opened) or when the desktop refuses.
UI_API bool OpenWebAddress(const std::string& address);

// Opens a file of the program's own (the help) with the desktop's handler for
// its type; false when it is no regular file or the desktop refuses.
UI_API bool OpenLocalFile(const std::string& path);

// Replaces what opens an accepted address (tests); returns the previous one.
using UrlOpener = std::function<bool(const QUrl&)>;
UI_API UrlOpener SetUrlOpener(UrlOpener opener);

} // namespace ui
