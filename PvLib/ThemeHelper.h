#pragma once
// The visual-style drawing of the buttons. On the desktop the style is Qt's
// widget style; "themed" means buttons draw their push-button part with it.
// The classic look (the buttons' own colours and edges) is what a desktop
// without visual styles gets: QUILLON_CLASSIC_BUTTONS=1 in the environment,
// or SetAppThemed(false).
#include "PvLib/PvLibApi.h"
#include "Platform/Win/WinTypes.h"

#include <QRect>

class QPainter;
class QStyle;
class QWidget;

using HTHEME = const QStyle*;
using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);

// The push-button part and its states.
constexpr int BP_PUSHBUTTON = 1;
enum PUSHBUTTONSTATES { PBS_NORMAL = 1, PBS_HOT = 2, PBS_PRESSED = 3, PBS_DISABLED = 4, PBS_DEFAULTED = 5 };

class PVLIB_API CThemeHelper {
public:
    // The one instance PvLib holds for its lifetime.
    static CThemeHelper& Shared();

    CThemeHelper();

    // The style of `window` for the class list "BUTTON" while themed; null otherwise.
    HTHEME OpenThemeData(QWidget* window, const char* classList) const;
    HRESULT CloseThemeData(HTHEME theme) const;
    // Draws the part in the state into `rect` for `widget`.
    HRESULT DrawThemeBackground(HTHEME theme, QPainter& painter, int part, int state, const QRect& rect,
                                const QWidget* widget) const;
    BOOL IsAppThemed() const;

    void SetAppThemed(bool themed) { m_themed = themed; }

private:
    bool m_themed;
};
