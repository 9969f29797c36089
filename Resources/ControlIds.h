#pragma once
// Control ids that several deliverables and the dialog templates share. A
// dialog's own control ids are named in its header and in its template alike.
#include "Platform/Win/MessageBox.h" // IDOK, IDCANCEL
#include "Resources/Templates/Ids_PvDlg.h"

// The standard buttons every dialog of the dialog base draws in its style.
constexpr UINT ID_WIZBACK = 0x3300;
constexpr UINT ID_WIZNEXT = 0x3301;
constexpr UINT ID_WIZFINISH = 0x3302;

// The password of the phone (template 22864): the file manager's locked
// folders, the reload's locked stores.
constexpr UINT IDD_PASSWORD = 22864;
constexpr UINT IDC_PASSWORD = 22865;
constexpr UINT IDC_PASSWORD_LABEL = 22866;

// The setup dialog (template 22016) and the About box (template 16384).
constexpr UINT IDC_SETUP_PORT = 22017;
constexpr UINT IDC_SETUP_SPEED = 22018;
constexpr UINT IDC_SETUP_LANGUAGE = 22019;
constexpr UINT IDC_SETUP_USER_NAME = 22020;
constexpr UINT IDC_SETUP_MOBILE = 22021;
constexpr UINT IDC_SETUP_EMAIL = 22022;
constexpr UINT IDC_SETUP_AUTOLOAD = 22023;
constexpr UINT IDC_SETUP_PORT_LABEL = 22024;
constexpr UINT IDC_SETUP_SPEED_LABEL = 22025;
constexpr UINT IDC_SETUP_LANGUAGE_LABEL = 22026;
constexpr UINT IDC_SETUP_USER_NAME_LABEL = 22027;
constexpr UINT IDC_SETUP_MOBILE_LABEL = 22028;
constexpr UINT IDC_SETUP_EMAIL_LABEL = 22029;
constexpr UINT IDC_SETUP_CONNECTION_GROUP = 22030;
constexpr UINT IDC_SETUP_USER_GROUP = 22031;
constexpr UINT IDC_ABOUT_VERSION = 16386;
constexpr UINT IDC_ABOUT_ICON = 16387;

// The deliverables' own template and control ids.
#include "Resources/Templates/Ids_PvLiveUpdate.h"
#include "Resources/Templates/Ids_PvImportExport_Wab.h"
#include "Resources/Templates/Ids_PvImportExport_Wizard.h"
