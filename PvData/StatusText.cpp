// Status-bar texts and message boxes by text id.
#include "PvData/StatusText.h"

#include "PvLib/LocaleText.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace {

std::atomic<HWND> g_statusWindow{NULL_HWND};

} // namespace

void PvDataSetStatusWindow(HWND window)
{
    g_statusWindow = window;
}

void SetStatusText(UINT id)
{
    const HWND window = g_statusWindow;
    if (window == NULL_HWND || !IsWindow(window))
        return;
    std::string text;
    LoadLocaleString(text, id);
    SendMessage(window, WM_SETSTATUSTEXT, reinterpret_cast<WPARAM>(text.c_str()), 0);
}

int PvDataMessageBox(UINT id, UINT type, const char* fallback)
{
    std::string text;
    if (!LoadLocaleString(text, id) && fallback)
        text = fallback;
    return MessageBox(NULL_HWND, text, kApplicationName, type);
}

void PvDataLogDetail(const std::string& detail)
{
    if (!detail.empty())
        std::fprintf(stderr, "%s: %s\n", kApplicationName, detail.c_str());
}
