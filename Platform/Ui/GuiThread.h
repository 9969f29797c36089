#pragma once
// A worker thread that needs the user (the handset's password during a load, a
// name collision during a transfer) asks the GUI thread to run the dialog and
// waits for the answer. Only the worker waits: the GUI thread runs the request
// from its event loop, between its other events.
#include "Platform/Ui/UiApi.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace ui {

// True on the thread that runs the application object (the widgets' thread).
UI_API bool IsGuiThread();

// Runs `job` on the GUI thread and returns when it is done; on the GUI thread
// itself it runs at once. False when the job could not run because the
// application is gone (it then never runs). An exception of the job is thrown
// here, on the asking thread.
UI_API bool RunOnGuiThread(std::function<void()> job);

// The same with a result: nothing when the application is gone.
template <class F>
auto CallOnGuiThread(F&& f) -> std::optional<std::invoke_result_t<F>>
{
    std::optional<std::invoke_result_t<F>> result;
    if (!RunOnGuiThread([&] { result.emplace(f()); }))
        return std::nullopt;
    return result;
}

} // namespace ui
