#pragma once
// The two small services the collections use for the user: status-bar texts
// and message boxes, by text id.
#include "PvData/PvDataApi.h"

#include "Platform/Win/MessageBox.h"
#include "Platform/Win/Window.h"
#include "PvLib/StatusTextMessage.h"

#include <string>


// The window that shows the status texts (the main frame); 0 for none.
PVDATA_API void PvDataSetStatusWindow(HWND window);
// Sends text id to that window; nothing when there is none.
PVDATA_API void SetStatusText(UINT id);
// A message box with text id, or the English fallback when the language
// library has no such text; returns the button chosen.
PVDATA_API int PvDataMessageBox(UINT id, UINT type, const char* fallback = nullptr);

// The notices of a run of rows saved one after another (an import): the first
// notice (a box with only an OK button) is shown, the later ones are counted
// and not shown, so that a file of refused rows is not a box per row.
// Questions are always shown.
struct PvDataNoticeRun {
    bool shown = false;
    int held = 0;
};
// While one lives, the data library's notices on this thread go to the run.
class PVDATA_API CPvDataNoticeScope {
public:
    explicit CPvDataNoticeScope(PvDataNoticeRun& run);
    ~CPvDataNoticeScope();
    CPvDataNoticeScope(const CPvDataNoticeScope&) = delete;
    CPvDataNoticeScope& operator=(const CPvDataNoticeScope&) = delete;

private:
    PvDataNoticeRun* m_previous;
};
// The English detail of a failure (the local store's words) for the log, on
// standard error; the user sees a text by id.
PVDATA_API void PvDataLogDetail(const std::string& detail);
