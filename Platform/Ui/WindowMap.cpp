/*
 * Ties message-layer handles to Qt widgets: a CWidgetTarget registers its handle with the widget,
 * and WidgetOfWindow looks it up under the same mutex. The QPointer makes a deleted widget read as
 * null while its entry remains. Messages go through Guarded to the handler.
 */
#include "Platform/Ui/WindowMap.h"

#include "Platform/Ui/Guard.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <mutex>

namespace ui {

namespace {

std::mutex g_mapMutex;
std::map<HWND, QPointer<QWidget>> g_widgets;

} // namespace

class CWidgetTarget::Target : public CWindowTarget {
public:
    explicit Target(Handler handler) : m_handler(std::move(handler)) {}
    ~Target() override { DestroyTarget(); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        LRESULT result = 0;
        Guarded([&] { result = m_handler(message, wParam, lParam); });
        return result;
    }

private:
    Handler m_handler;
};

CWidgetTarget::CWidgetTarget(QWidget* widget, Handler handler) : m_target(std::make_unique<Target>(std::move(handler)))
{
    std::lock_guard lock(g_mapMutex);
    g_widgets[m_target->GetSafeHwnd()] = widget;
}

CWidgetTarget::~CWidgetTarget()
{
    const HWND hWnd = m_target->GetSafeHwnd();
    // Reset before the erase and outside the lock: the WM_DESTROY handler can still look up its
    // widget without deadlocking.
    m_target.reset();
    std::lock_guard lock(g_mapMutex);
    g_widgets.erase(hWnd);
}

HWND CWidgetTarget::GetSafeHwnd() const
{
    return m_target->GetSafeHwnd();
}

QWidget* WidgetOfWindow(HWND hWnd)
{
    std::lock_guard lock(g_mapMutex);
    const auto it = g_widgets.find(hWnd);
    return it == g_widgets.end() ? nullptr : it->second.data();
}

} // namespace ui
