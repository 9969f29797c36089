#pragma once
// Ids of the sample dialogs the layer's tests (and the dialog base's) build.
#include "Resources/ControlIds.h"

namespace sample {

constexpr UINT IDD_CONTACT = 60100;   // a form with a header band in the dialog base
constexpr UINT IDD_QUESTION = 60200;  // a small dialog without one
constexpr UINT IDD_BROKEN = 60300;    // a layout left open
constexpr UINT IDD_WIZARD = 60400;    // the three wizard buttons

constexpr UINT IDC_NAME_LABEL = 60101;
constexpr UINT IDC_NAME = 60102;
constexpr UINT IDC_NUMBER_LABEL = 60103;
constexpr UINT IDC_NUMBER = 60104;
constexpr UINT IDC_STORE_GROUP = 60105;
constexpr UINT IDC_PC = 60106;
constexpr UINT IDC_PHONE = 60107;
constexpr UINT IDC_SIM = 60108;
constexpr UINT IDC_FAVOURITE = 60109;
constexpr UINT IDC_KIND = 60110;
constexpr UINT IDC_ENTRIES = 60111;
constexpr UINT IDC_MEMO = 60112;
constexpr UINT IDC_CAPACITY = 60113;

constexpr UINT IDC_QUESTION_TEXT = 60201;
constexpr UINT IDC_ANSWER = 60202;

// Texts.
constexpr UINT IDS_CONTACT_CAPTION = 60150;
constexpr UINT IDS_NAME = 60151;
constexpr UINT IDS_NUMBER = 60152;
constexpr UINT IDS_STORE = 60153;
constexpr UINT IDS_PC = 60154;
constexpr UINT IDS_PHONE = 60155;
constexpr UINT IDS_SIM = 60156;
constexpr UINT IDS_FAVOURITE = 60157;
constexpr UINT IDS_CAPACITY = 60158;
constexpr UINT IDS_QUESTION_CAPTION = 60250;
constexpr UINT IDS_QUESTION = 60251;
constexpr UINT IDS_WIZARD_CAPTION = 60450;

} // namespace sample
