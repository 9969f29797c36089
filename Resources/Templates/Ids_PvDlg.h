#pragma once
// The template and control ids of the item dialogs, shared by their templates
// (Dialogs_PvDlg.inc) and their code.
#include "Platform/Win/Window.h"

namespace pvdlg {

// The import progress window.
constexpr UINT IDD_IEWAIT = 19456;
constexpr UINT IDC_IEWAIT_PROGRESS = 19457;

// The two sender shells.
constexpr UINT IDD_IMGTOPH = 22784;
constexpr UINT IDI_IMGTOPH = 1793;
constexpr UINT IDD_MELTOPH = 19712;
constexpr UINT IDI_MELTOPH = 2361;
constexpr UINT IDC_SELECT_MELODY = 19724;
constexpr UINT IDC_PLAY_MELODY = 19726;

} // namespace pvdlg

namespace pvdlg {

// The list of a name's numbers.
constexpr UINT IDD_CHOICE = 23040;
constexpr UINT IDC_CHOICE_NAME = 22020;
constexpr UINT IDC_CHOICE_LIST = 23042;

} // namespace pvdlg

namespace pvdlg {

// The number picker.
constexpr UINT IDD_SELPHNO = 21760;
constexpr UINT IDI_SELPHNO = 2368;
constexpr UINT IDC_SELPHNO_LIST = 21762;
constexpr UINT IDC_SELPHNO_FIND = 21763;
constexpr UINT IDC_SELPHNO_PC = 21764;
constexpr UINT IDC_SELPHNO_PHONE = 21765;
constexpr UINT IDC_SELPHNO_SIM = 21766;
constexpr UINT IDC_SELPHNO_FIND_TEXT = 21767;
constexpr UINT IDB_FIND = 2308;

} // namespace pvdlg
