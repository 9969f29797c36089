#pragma once
// The status-text message to the main window, shared by the dialogs and the
// data library: sent with wParam the UTF-8 text (const char*, valid during the
// call; the main window copies it) and lParam 0.
#include "Platform/Win/WinTypes.h"

constexpr UINT WM_SETSTATUSTEXT = 0x50F;
