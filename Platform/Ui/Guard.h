#pragma once
// No exception from a handler crosses the Qt event loop: the layer runs every
// handler it calls (a notification, a command, a message) through Guarded, which
// reports what escaped once through the message-box service and goes on.
#include "Platform/Ui/UiApi.h"

#include <functional>

namespace ui {

// Runs `handler`; true when it returned, false when it threw (and was reported).
UI_API bool Guarded(const std::function<void()>& handler);

} // namespace ui
