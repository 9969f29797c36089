#pragma once
// The system's push button drawn in the desktop's visual style when it has one
// (the standard buttons of every dialog of the dialog base); without it, as
// CPvButton.
#include "PvLib/PvButton.h"
#include "PvLib/ThemeHelper.h"

class PVLIB_API CPvButtonEx : public CPvButton {
public:
    explicit CPvButtonEx(QWidget* parent = nullptr);

    void SetThemeHelper(CThemeHelper* theme) { m_pTheme = theme; update(); }

    static short GetVersionI() { return 10; }
    static const char* GetVersionC() { return "1.0"; }

    // The theme state the button draws now (PBS_...), 0 when it draws unthemed.
    int ThemeState() const;

protected:
    void OnDrawBackground(QPainter& painter, const QRect& rect) override;
    void OnDrawBorder(QPainter& painter, const QRect& rect) override;

private:
    CThemeHelper* m_pTheme;
    bool m_drawnThemed = false;
};
