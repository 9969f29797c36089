/*
 * Draws push-button backgrounds with a widget's own Qt style, behind calls shaped like the Windows
 * theme functions. The handle passed between open, draw and close is the style pointer itself, and
 * it is null when theming is off or the class list is not "BUTTON".
 */
#include "PvLib/ThemeHelper.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include <cstdlib>
#include <cstring>

CThemeHelper& CThemeHelper::Shared()
{
    static CThemeHelper helper;
    return helper;
}

CThemeHelper::CThemeHelper()
{
    const char* classic = std::getenv("QUILLON_CLASSIC_BUTTONS");
    // Unset, empty and exactly "0" leave theming on; other values, "1" and "no" alike, turn it
    // off.
    m_themed = !(classic && *classic && std::strcmp(classic, "0") != 0);
}

HTHEME CThemeHelper::OpenThemeData(QWidget* window, const char* classList) const
{
    if (!m_themed || !window || !classList || std::strcmp(classList, "BUTTON") != 0)
        return nullptr;
    return window->style();
}

HRESULT CThemeHelper::CloseThemeData(HTHEME theme) const
{
    // Nothing is released, since the handle was only borrowed from the widget.
    return theme ? S_OK : E_FAIL;
}

HRESULT CThemeHelper::DrawThemeBackground(HTHEME theme, QPainter& painter, int part, int state, const QRect& rect,
                                          const QWidget* widget) const
{
    if (!theme || part != BP_PUSHBUTTON)
        return E_FAIL;
    QStyleOptionButton option;
    option.initFrom(widget);
    option.rect = rect;
    // initFrom copied the widget's live state. These bits are cleared so that `state` decides
    // them, except focus, which is read back from the widget below.
    option.state &= ~(QStyle::State_Sunken | QStyle::State_MouseOver | QStyle::State_Enabled | QStyle::State_HasFocus);
    option.state |= QStyle::State_Raised;
    switch (state) {
    case PBS_DISABLED:
        break;
    case PBS_PRESSED:
        option.state |= QStyle::State_Enabled | QStyle::State_Sunken;
        break;
    case PBS_HOT:
        option.state |= QStyle::State_Enabled | QStyle::State_MouseOver;
        break;
    case PBS_DEFAULTED:
        option.state |= QStyle::State_Enabled;
        option.features |= QStyleOptionButton::DefaultButton;
        break;
    default:
        option.state |= QStyle::State_Enabled;
        break;
    }
    if (widget && widget->hasFocus())
        option.state |= QStyle::State_HasFocus;
    theme->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, widget);
    return S_OK;
}

BOOL CThemeHelper::IsAppThemed() const
{
    return m_themed ? TRUE : FALSE;
}
