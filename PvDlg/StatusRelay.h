#pragma once
// The frame's status text from the dialogs. The data library's status header
// and the dialog base both name the frame's status message, so the dialogs
// reach the data library's status text through this file only.
#include "Platform/Win/WinTypes.h"

namespace dlgstatus {

void Show(UINT textId);

} // namespace dlgstatus
