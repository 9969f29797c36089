#pragma once
// The file manager's window messages, the bits of its button update and the ids
// of its templates and controls, shared by the panes, the dialogs and their
// templates.
#include "Platform/Win/Window.h"
#include "Resources/Templates/Ids_PvFM.h"

// Messages between the file manager's windows.
constexpr UINT WM_FM_SELCHANGEDIR = 0x465;     // a phone folder was selected; lParam its record
constexpr UINT WM_FM_REFRESHALL = 0x466;       // refresh both panes
constexpr UINT WM_FM_UPDATEPREVIEW = 0x467;    // wParam 1 clears; else lParam a PC path (const char*)
constexpr UINT WM_FM_UPDATEBTNSTATUS = 0x468;  // wParam the buttons to re-evaluate
constexpr UINT WM_FM_TRANSFERSTATUS = 0x469;   // worker to progress dialog: status, data
constexpr UINT WM_FM_TRANSFEREND = 0x46A;      // progress dialog to itself: the run's result
constexpr UINT WM_FM_SELECTPARENT = 0x46B;     // phone list to tree: select the parent folder

// The buttons WM_FM_UPDATEBTNSTATUS names.
constexpr unsigned FM_BTN_UPLOAD = 0x02;
constexpr unsigned FM_BTN_DOWNLOAD = 0x04;
constexpr unsigned FM_BTN_UNLOCK = 0x08;
constexpr unsigned FM_BTN_HOME = 0x10;
constexpr unsigned FM_BTN_PLAY = 0x20;
constexpr unsigned FM_BTN_STOP = 0x40;
constexpr unsigned FM_BTN_ALL = 0xFFFFFFFFu;
