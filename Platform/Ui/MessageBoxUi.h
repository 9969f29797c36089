#pragma once
// The message-box service's Qt face: boxes of the Windows styles (buttons, icon,
// default button) as QMessageBox, shown on the GUI thread whichever thread asks,
// owned by the window whose handle the caller gives.
#include "Platform/Ui/UiApi.h"
#include "Platform/Win/MessageBox.h"

class QWidget;

// Styles and answers beyond the service's own.
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONMASK = 0xF0;
constexpr UINT MB_DEFMASK = 0xF00;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;

namespace ui {

// Makes the Qt face the service's handler (the program does this at start).
UI_API void InstallQtMessageBox();

// The box itself, on the GUI thread: the answer (IDOK, IDYES, ...). Closing
// the box answers as its Cancel or No button would, or the only button.
UI_API int ShowQtMessageBox(QWidget* owner, const std::string& text, const std::string& caption, UINT type);

} // namespace ui
