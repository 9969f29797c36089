#pragma once
// The ids of the media senders' templates, controls and images, shared by
// their templates (Dialogs_PvMedia.inc) and their code.
#include <cstdint>

namespace mediaid {
// Both senders.
constexpr uint32_t IDC_CLOSE = 2994;       // the dialogs' cancel

// The image sender.
constexpr uint32_t IDD_IMGTOPHN = 0x5900;
constexpr uint32_t IDC_IMG_PATH = 0x5906;
constexpr uint32_t IDC_IMG_NAME = 0x5907;
constexpr uint32_t IDC_IMG_SLOTS = 0x5908;
constexpr uint32_t IDC_IMG_STATUS = 0x590A;
constexpr uint32_t IDC_IMG_PROGRESS = 0x590B;
constexpr uint32_t IDC_IMG_EDITOR = 0x590C;
constexpr uint32_t IDC_IMG_UPLOAD = 0x590D;
constexpr uint32_t IDC_IMG_WIDTH = 0x590F;
constexpr uint32_t IDC_IMG_HEIGHT = 0x5910;
constexpr uint32_t IDC_IMG_OPEN = 0x5912;
constexpr uint32_t IDC_IMG_PREVIEW = 0x5913;   // the placeholder the preview takes
// Labels of the template.
constexpr uint32_t IDC_IMG_PATH_LABEL = 0x5920;
constexpr uint32_t IDC_IMG_NAME_LABEL = 0x5921;
constexpr uint32_t IDC_IMG_SLOTS_LABEL = 0x5922;
constexpr uint32_t IDC_IMG_SIZE_LABEL = 0x5923;
constexpr uint32_t IDC_IMG_BY_LABEL = 0x5924;
constexpr uint32_t IDI_IMGTOPHN = 1793;
constexpr uint32_t IDB_IMG_OPEN = 1792;

// The melody sender.
constexpr uint32_t IDD_MELTOPHN = 0x4D00;
constexpr uint32_t IDC_MEL_STATUS = 0x4D06;
constexpr uint32_t IDC_MEL_NAME = 0x4D07;
constexpr uint32_t IDC_MEL_PATH = 0x4D08;
constexpr uint32_t IDC_MEL_SLOTS = 0x4D09;
constexpr uint32_t IDC_MEL_PROGRESS = 0x4D0A;
constexpr uint32_t IDC_MEL_ANIMATION = 0x4D0B;
constexpr uint32_t IDC_MEL_SELECT = 0x4D0C;
constexpr uint32_t IDC_MEL_UPLOAD = 0x4D0D;
constexpr uint32_t IDC_MEL_PLAY = 0x4D0E;
constexpr uint32_t IDC_MEL_STOP = 0x4D0F;
constexpr uint32_t IDC_MEL_PATH_LABEL = 0x4D20;
constexpr uint32_t IDC_MEL_NAME_LABEL = 0x4D21;
constexpr uint32_t IDC_MEL_SLOTS_LABEL = 0x4D22;
constexpr uint32_t IDI_MELTOPHN = 2361;
constexpr uint32_t IDB_MEL_SELECT = 2313;
constexpr uint32_t IDB_MEL_PLAY = 3332;
constexpr uint32_t IDB_MEL_STOP = 3333;
constexpr uint32_t IDB_MEL_PLAY_OFF = 3334;
constexpr uint32_t IDB_MEL_STOP_OFF = 3335;
constexpr uint32_t IDR_AVI_MELODY = 3329;   // drawn in code (CMelodyAnimation)

// Buttons both carry.
constexpr uint32_t IDB_EDITOR = 2306;
constexpr uint32_t IDB_UPLOAD = 2315;
constexpr uint32_t IDB_CLOSE = 2;
} // namespace mediaid
