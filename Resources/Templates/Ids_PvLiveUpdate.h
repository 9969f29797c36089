#pragma once
// The template and control ids of the update dialogs, shared by their
// templates (Dialogs_PvLiveUpdate.inc) and their code.
#include "Platform/Win/Window.h"

namespace liveupdate {

// The installed version (CCurVerDlg).
constexpr UINT IDD_CURVER = 0x4200;
constexpr UINT IDC_CURVER_LABEL = 0x4202;
constexpr UINT IDC_CURVER_VERSION = 0x4203;
constexpr UINT IDI_CURVER = 2354;

// The update (CUpdateDownDlg).
constexpr UINT IDD_UPDATEDOWN = 0x5800;
constexpr UINT IDC_UPDATE_PROGRESS = 0x5801;
constexpr UINT IDC_UPDATE_PROGRESS_LABEL = 0x5802;
constexpr UINT IDC_UPDATE_LOCAL_LABEL = 0x5805;
constexpr UINT IDC_UPDATE_LOCAL_VERSION = 0x5806;
constexpr UINT IDC_UPDATE_SERVER_LABEL = 0x5807;
constexpr UINT IDC_UPDATE_SERVER_VERSION = 0x5808;
constexpr UINT IDC_UPDATE_BYTES = 0x5809;
constexpr UINT IDC_UPDATE_STATUS = 0x580A;
constexpr UINT IDI_UPDATEDOWN = 2371;

// The update password, asked for when the keyring has none (CUpdatePasswordDlg).
constexpr UINT IDD_UPDATE_PASSWORD = 0x5820;
constexpr UINT IDC_UPDATE_PASSWORD_LABEL = 0x5822;
constexpr UINT IDC_UPDATE_PASSWORD = 0x5823;

} // namespace liveupdate
