#pragma once
// The ids of the file manager's templates, controls, images and clips, shared
// by its templates (Dialogs_PvFM.inc) and its code.
#include <cstdint>

namespace fmid {
// The file manager.
constexpr uint32_t IDD_FILE_MANAGER = 22804;
constexpr uint32_t IDC_PHONE_PATH = 22805;
constexpr uint32_t IDC_PHONE_TREE = 22808;
constexpr uint32_t IDC_PHONE_LIST = 22809;
constexpr uint32_t IDC_BTN_REFRESH = 22810;
constexpr uint32_t IDC_BTN_DOWNLOAD = 22811;
constexpr uint32_t IDC_BTN_UPLOAD = 22812;
constexpr uint32_t IDC_BTN_UNLOCK = 22813;
constexpr uint32_t IDC_BTN_HOME = 22814;
constexpr uint32_t IDC_BTN_PLAY = 22815;
constexpr uint32_t IDC_BTN_STOP = 22816;
constexpr uint32_t IDC_BTN_GO = 22817;
constexpr uint32_t IDC_PATH_BOX = 22818;
constexpr uint32_t IDC_PREVIEW_PLACE = 22819;
constexpr uint32_t IDC_PHONE_TYPES = 22820;
constexpr uint32_t IDC_PC_TREE_PLACE = 22821;
constexpr uint32_t IDC_PC_LIST_PLACE = 22822;
constexpr uint32_t IDC_PREVIEW_CAPTION = 22824;
constexpr uint32_t IDC_BTN_UP_FOLDER = 22830;
// The transfer's progress.
constexpr uint32_t IDD_PROGRESS = 17152;
constexpr uint32_t IDC_PROGRESS_NAME = 17153;
constexpr uint32_t IDC_PROGRESS_FILE = 17154;
constexpr uint32_t IDC_PROGRESS_ANIMATION = 17155;
constexpr uint32_t IDC_PROGRESS_STOP = 17156;
constexpr uint32_t IDC_PROGRESS_TOTAL = 17157;
constexpr uint32_t IDC_PROGRESS_DIRECTION = 17158;
// The large image window.
constexpr uint32_t IDD_IMAGE_WND = 17408;
// The name collision and the rename.
constexpr uint32_t IDD_COLLISION = 17664;
constexpr uint32_t IDC_COLLISION_NAME = 17665;
constexpr uint32_t IDC_OVERWRITE = 17666;
constexpr uint32_t IDC_SKIP = 17667;
constexpr uint32_t IDC_RENAME = 17668;
constexpr uint32_t IDC_OVERWRITE_ALL = 17669;
constexpr uint32_t IDC_SKIP_ALL = 17670;
constexpr uint32_t IDC_COLLISION_LABEL = 17671;
constexpr uint32_t IDD_RENAME = 17920;
constexpr uint32_t IDC_RENAME_EDIT = 17921;
constexpr uint32_t IDC_RENAME_LABEL = 17922;
// The preview pane and its animation.
constexpr uint32_t IDC_PREVIEW_ANIMATION = 22828;
constexpr uint32_t IDC_PREVIEW = 22829;

// Images.
constexpr uint32_t IDB_FM_IMAGES = 1304;   // 16 x 16 cells, magenta transparent
constexpr uint32_t IDC_CURSOR_ZOOM = 1328; // over a still image in the preview
constexpr uint32_t IDI_FILE_MANAGER = 2356;
// Clips, drawn in code (CFmAnimation).
constexpr uint32_t IDR_AVI_TRANSFER = 1280;
constexpr uint32_t IDR_AVI_SOUND = 1281;
} // namespace fmid
