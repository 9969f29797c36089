// Status-bar texts and message boxes by text id.
#include "PvData/StatusText.h"

#include "PvLib/LocaleText.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace {

// Shows texts looked up by id, in a registered status window or in a message box. The window
// handle is shared by all threads, while the notice run belongs to one thread, so a run holds back
// only its own thread's boxes.
std::atomic<HWND> g_statusWindow{NULL_HWND};
thread_local PvDataNoticeRun* t_noticeRun = nullptr;

constexpr UINT kButtonsMask = 0xF;

} // namespace

void PvDataSetStatusWindow(HWND window)
{
    g_statusWindow = window;
}

void SetStatusText(UINT id)
{
    // Read once, so the check and the send use the same window even if another thread replaces it.
    const HWND window = g_statusWindow;
    if (window == NULL_HWND || !IsWindow(window))
        return;
    std::string text;
    LoadLocaleString(text, id);
    SendMessage(window, WM_SETSTATUSTEXT, reinterpret_cast<WPARAM>(text.c_str()), 0);
}

CPvDataNoticeScope::CPvDataNoticeScope(PvDataNoticeRun& run)
    : m_previous(t_noticeRun)
{
    t_noticeRun = &run;
}

CPvDataNoticeScope::~CPvDataNoticeScope()
{
    t_noticeRun = m_previous;
}

int PvDataMessageBox(UINT id, UINT type, const char* fallback)
{
    // Icon bits are masked out, so MB_OK with a warning icon still counts as a notice.
    if (PvDataNoticeRun* run = t_noticeRun; run && (type & kButtonsMask) == MB_OK) {
        if (run->shown) {
            ++run->held;
            return IDOK;
        }
        run->shown = true;
    }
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
