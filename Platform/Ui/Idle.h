#pragma once
// The idle update: once the GUI thread's queue has run dry after user input or a
// message, every registered client gets one call (the class library's
// WM_KICKIDLE), where windows bring their controls and commands up to date.
// Many events in a row give one call.
#include "Platform/Ui/UiApi.h"

#include <functional>

class QObject;

namespace ui {

// The message number windows receive it as.
constexpr unsigned WM_KICKIDLE = 0x036A;

// Calls `onIdle` at each idle update while `owner` lives.
UI_API void RegisterIdleClient(QObject* owner, std::function<void()> onIdle);
UI_API void UnregisterIdleClient(QObject* owner);

// Asks for an idle update once the queue is empty (input and messages to the
// layer's windows ask by themselves).
UI_API void ScheduleIdleUpdate();

} // namespace ui
