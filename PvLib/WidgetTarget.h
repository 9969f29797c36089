#pragma once
// The message target a widget belongs to: the widget itself or the nearest
// enclosing widget that is one (the main window, a dialog, a list view).
#include "Platform/Win/Window.h"

#include <QWidget>

namespace pvlib {

inline CWindowTarget* EnclosingTarget(QWidget* widget, QWidget** owner = nullptr)
{
    for (QWidget* w = widget; w != nullptr; w = w->parentWidget())
        if (auto* target = dynamic_cast<CWindowTarget*>(w)) {
            if (owner)
                *owner = w;
            return target;
        }
    if (owner)
        *owner = nullptr;
    return nullptr;
}

inline HWND EnclosingWindow(QWidget* widget)
{
    CWindowTarget* target = EnclosingTarget(widget);
    return target ? target->GetSafeHwnd() : NULL_HWND;
}

} // namespace pvlib
