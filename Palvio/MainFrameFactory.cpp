// The program's main frame, with the main window's command table and the
// About box of the start-up's library on its command.
#include "Palvio/MainFrameFactory.h"

#include "PvMain/FrameCommands.h"
#include "PvMain/MainFrame.h"

MainFrameHandle MakeMainFrame(CPvDoc& document)
{
    auto frame = std::make_unique<CMainFrame>(document);
    CMainFrame* window = frame.get();
    // The table lives as long as the frame's binder, which binds it again
    // over each view's own commands.
    auto commands = std::make_shared<CFrameCommands>(*window);
    window->SetCommandBinder([commands](ui::CommandRouter& router) { commands->Bind(router); });
    window->Commands().OnCommand(ID_APP_ABOUT, [window] {
        CAboutDlg about(window);
        about.DoModal();
    });
    const HWND handle = window->GetSafeHwnd();
    return {std::move(frame), handle};
}
