#pragma once
// The message-box service. The user interface installs a handler that shows a
// real box on the GUI thread; without one, boxes go to standard error and answer
// with their default button. Tests install a handler to observe them.
#include "Platform/Win/WinApi.h"
#include "Platform/Win/Window.h"

#include <functional>
#include <string>

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Text and caption are UTF-8. The handler is called on the thread that asks; a
// user-interface handler moves the box to the GUI thread itself.
using MessageBoxHandler = std::function<int(HWND owner, const std::string& text,
                                            const std::string& caption, UINT type)>;

WIN_API int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type);
// Installs a handler and returns the previous one.
WIN_API MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
