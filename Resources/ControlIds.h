#pragma once
// Control ids that several deliverables and the dialog templates share. A
// dialog's own control ids are named in its header and in its template alike.
#include "Platform/Win/MessageBox.h" // IDOK, IDCANCEL
#include "Resources/Templates/Ids_PvDlg.h"

// The standard buttons every dialog of the dialog base draws in its style.
constexpr UINT ID_WIZBACK = 0x3300;
constexpr UINT ID_WIZNEXT = 0x3301;
constexpr UINT ID_WIZFINISH = 0x3302;
