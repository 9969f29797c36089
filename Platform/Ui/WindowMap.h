#pragma once
// Window handles of the message layer for Qt windows: a widget that is a message
// target (a dialog, the main frame) gets a handle whose messages reach a function
// of its own on the GUI thread, and the handle names the widget where a call
// takes a window (the owner of a message box).
#include "Platform/Ui/UiApi.h"
#include "Platform/Win/Window.h"

#include <functional>
#include <memory>

class QWidget;

namespace ui {

// A live handle for a widget. Destroying it hands WM_DESTROY to the handler
// first, as destroying a window does, then the handle dies: later posts to it are
// dropped, sends answer 0.
class UI_API CWidgetTarget {
public:
    using Handler = std::function<LRESULT(UINT message, WPARAM wParam, LPARAM lParam)>;
    CWidgetTarget(QWidget* widget, Handler handler);
    ~CWidgetTarget();
    CWidgetTarget(const CWidgetTarget&) = delete;
    CWidgetTarget& operator=(const CWidgetTarget&) = delete;

    HWND GetSafeHwnd() const;

private:
    class Target;
    std::unique_ptr<Target> m_target;
};

// The widget a live handle names; null for other handles.
UI_API QWidget* WidgetOfWindow(HWND hWnd);

} // namespace ui
