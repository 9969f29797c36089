#pragma once
// The messages the setup dialog, the reload dialog, the views and the start-up
// exchange with the main frame (the frame's whole protocol is 0x501 to 0x50F;
// the dialog base has the dialogs' own, PvLib/PvDialog.h).
#include "Platform/Win/WinTypes.h"

constexpr UINT WM_UPDATECAPTION = 0x502;     // to the frame: wParam the title, lParam the caption bar
constexpr UINT WM_CHANGECOMMPORT = 0x50A;    // wParam the new port (0 infrared), lParam the old
constexpr UINT WM_CHANGECOMMSPEED = 0x50B;   // wParam the new speed, lParam the old
constexpr UINT WM_CHANGELOCALE = 0x50C;      // wParam the new LCID, lParam the old; the frame tells the view too
