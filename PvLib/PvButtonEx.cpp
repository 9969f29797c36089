/*
 * Draws the button with the desktop theme where possible and otherwise as CPvButton does, with
 * m_drawnThemed carrying the outcome from the background step to the border step.
 */
#include "PvLib/PvButtonEx.h"

CPvButtonEx::CPvButtonEx(QWidget* parent) : CPvButton(parent), m_pTheme(&CThemeHelper::Shared()) {}

int CPvButtonEx::ThemeState() const
{
    if (!m_pTheme || !m_pTheme->IsAppThemed())
        return 0;
    // The first match wins, so a disabled button shows neither hot nor pressed.
    if (!isEnabled())
        return PBS_DISABLED;
    if (IsPressedLook())
        return PBS_PRESSED;
    if (m_bMouseOnButton)
        return PBS_HOT;
    if (isDefault())
        return PBS_DEFAULTED;
    return PBS_NORMAL;
}

void CPvButtonEx::OnDrawBackground(QPainter& painter, const QRect& rect)
{
    m_drawnThemed = false;
    const int state = ThemeState();
    if (state) {
        HTHEME theme = m_pTheme->OpenThemeData(this, "BUTTON");
        if (theme) {
            // The whole widget is used, not rect, which DrawItem may have shrunk for its black
            // outline.
            m_pTheme->DrawThemeBackground(theme, painter, BP_PUSHBUTTON, state, this->rect(), this);
            m_pTheme->CloseThemeData(theme);
            m_drawnThemed = true;
            return;
        }
    }
    CPvButton::OnDrawBackground(painter, rect);
}

void CPvButtonEx::OnDrawBorder(QPainter& painter, const QRect& rect)
{
    // The theme's part has its own border.
    if (!m_drawnThemed)
        CPvButton::OnDrawBorder(painter, rect);
}
