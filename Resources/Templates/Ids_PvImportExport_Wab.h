#pragma once
// The template and control ids of the address-book exchange dialog, shared by
// its template (Dialogs_PvImportExport_Wab.inc) and its code.
#include "Platform/Win/Window.h"

namespace ieids {

constexpr UINT IDD_IE_WAB = 0x4B00;
constexpr UINT IDI_IE_WAB = 2357;
constexpr UINT IDC_WAB_PV_LABEL = 0x4B01;
constexpr UINT IDC_WAB_BOOK_LABEL = 0x4B02;
constexpr UINT IDC_WAB_PV_LIST = 0x4B03;
constexpr UINT IDC_WAB_BOOK_LIST = 0x4B04;
constexpr UINT IDC_WAB_TO_BOOK = 0x4B05;
constexpr UINT IDC_WAB_TO_PV = 0x4B06;
constexpr UINT IDC_WAB_PC = 0x4B08;
constexpr UINT IDC_WAB_PHONE = 0x4B09;
constexpr UINT IDC_WAB_SIM = 0x4B0A;
constexpr UINT IDC_WAB_CLOSE = 0x4B0B;
// The address book's file: where it is, and the button that picks another.
constexpr UINT IDC_WAB_FILE_LABEL = 0x4B0C;
constexpr UINT IDC_WAB_FILE = 0x4B0D;
constexpr UINT IDC_WAB_CHOOSE = 0x4B0E;
// The copy buttons' icons (into the phonebook, into the address book) and
// the close button's image while the pointer is away from it.
constexpr UINT IDI_WAB_TO_PV = 2064;
constexpr UINT IDI_WAB_TO_BOOK = 2065;
constexpr UINT IDB_WAB_CLOSE = 0x4B0B;

} // namespace ieids
