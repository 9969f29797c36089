#pragma once
// For tests that run the real main window: ends it as the program's quit
// does (closed, reload workers joined, frame then document gone) and puts
// back the process-wide state a frame leaves (the online flag, the reload's
// password prompt).
#include "PvMain/MainFrame.h"
#include "PvMain/ReloadDlg.h"

#include "PvData/Document.h"
#include "VLMGSMAPI/GsmBase.h"

#include <memory>

namespace test {

inline void EndFrame(std::unique_ptr<CMainFrame>& frame, std::unique_ptr<CPvDoc>& doc)
{
    if (frame)
        frame->close();
    CReloadDlg::CancelAndJoinAll();
    frame.reset();
    doc.reset();
    _CGSMBase::SetOnlineFlag(false);
    CReloadDlg::SetPasswordPrompt(nullptr);
}

} // namespace test
