#pragma once
// The template, control and image ids of the import/export wizard's four
// pages, shared by their templates (Dialogs_PvImportExport_Wizard.inc) and
// their code.
#include "Platform/Win/Window.h"

namespace ieids {

// The operation.
constexpr UINT IDD_IE_TYPE = 0x4A00;
constexpr UINT IDC_IE_TYPE_LIST = 18945;
constexpr UINT IDC_IE_TYPE_PROMPT = 18946;

// The kind of data.
constexpr UINT IDD_IE_CATEGORY = 0x4700;
constexpr UINT IDC_IE_CATEGORY_PROMPT = 18177;
constexpr UINT IDC_IE_CATEGORY_LIST = 18178;

// The file.
constexpr UINT IDD_IE_PATH = 0x4900;
constexpr UINT IDC_IE_PATH_PROMPT = 18689;
constexpr UINT IDC_IE_PATH_EDIT = 18690;
constexpr UINT IDC_IE_PATH_BROWSE = 18691;

// The preview of the records read from a CSV file.
constexpr UINT IDD_IE_FIELD = 0x4800;
constexpr UINT IDC_IE_FIELD_PROMPT = 18433;
constexpr UINT IDC_IE_FIELD_LIST = 18434;
constexpr UINT IDC_IE_FIELD_PREVIOUS = 18436;
constexpr UINT IDC_IE_FIELD_NEXT = 18437;
constexpr UINT IDC_IE_FIELD_COUNTER = 18438;

// Header icons: the operation, the imports, the exports.
constexpr UINT IDI_IE_TYPE = 2357;
constexpr UINT IDI_IE_IMPORT = 2359;
constexpr UINT IDI_IE_EXPORT = 2355;
// Button bitmaps: browse, the next and the previous record.
constexpr UINT IDB_IE_BROWSE = 2311;
constexpr UINT IDB_IE_NEXT_RECORD = 2048;
constexpr UINT IDB_IE_PREVIOUS_RECORD = 2049;

} // namespace ieids
