// The program's main frame, with the About box of the start-up's library on
// its command.
#include "Palvio/MainFrameFactory.h"

#include "PvMain/MainFrame.h"

MainFrameHandle MakeMainFrame(CPvDoc& document)
{
    auto frame = std::make_unique<CMainFrame>(document);
    CMainFrame* window = frame.get();
    window->Commands().OnCommand(ID_APP_ABOUT, [window] {
        CAboutDlg about(window);
        about.DoModal();
    });
    const HWND handle = window->GetSafeHwnd();
    return {std::move(frame), handle};
}
