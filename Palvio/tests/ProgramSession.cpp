#include "Palvio/tests/ProgramSession.h"

#include "Palvio/Launcher.h"
#include "Palvio/MainFrameFactory.h"

#include "Platform/Win/MessageBox.h"
#include "Platform/Win/Settings.h"
#include "PvMain/MainFrame.h"
#include "VLMGSMAPI/GsmBase.h"
#include "tests/support/Pump.h"
#include "tools/sample-data/SampleData.h"

#include <QPointer>
#include <QWidget>

#include <cstdlib>
#include <stdexcept>

namespace test {
namespace {

// The line settles and a vanished port is tried again in tenths of the
// program's waits, so that a plug-in takes a moment, not seconds.
VLMGSM_TIMING SessionTiming()
{
    VLMGSM_TIMING t;
    t.retryPauseMs = 20;
    t.lineUpSettleMs = 150;
    t.lineDownSettleMs = 100;
    t.deviceCheckMs = 100;
    return t;
}

} // namespace

ProgramSession::ProgramSession(bool seed)
{
    // The settings the program reads are the home's (XDG_CONFIG_HOME points
    // there), and so are its lock and the socket a second start would ask.
    CSettings::Instance().Reload();
    ::setenv("QUILLON_INSTANCE_LOCK", (home_ / "instance.lock").c_str(), 1);
    ::setenv("QUILLON_INSTANCE_SOCKET", (home_ / "instance.socket").c_str(), 1);
    handset::Options options;
    options.folder = home_ / "handset";
    phone_ = std::make_unique<handset::Handset>(options);
    if (seed) {
        if (const std::string failure = sample::SeedHandset(phone_->devicePath()); !failure.empty())
            throw std::runtime_error("the handset did not take the sample: " + failure);
        sample::SeedPcStore();
    }
    // After the seeding: the port map's entry and the lines of the handset.
    const std::string settingsFile = CSettings::Instance().UserFile();
    serial_ = std::make_unique<HandsetSerial>(*phone_, home_.path(), kPort);
    CSettings::Instance().Reload(settingsFile, (home_ / "machine.conf").string());
    sample::UsePort(kPort, phone_->devicePath());
    VLMGSM_SetTiming(SessionTiming());
    // A lost link's port is opened again at once, and a connect's tries
    // follow each other quickly.
    CMainFrame::Timing frame = CMainFrame::GetTiming();
    frame.reopenMs = 100;
    frame.connect.tryPause = std::chrono::milliseconds(50);
    CMainFrame::SetTiming(frame);
}

ProgramSession::~ProgramSession()
{
    serial_.reset();
    phone_.reset();
    VLMGSM_SetTiming({});
    CMainFrame::SetTiming({});
    ::unsetenv("QUILLON_INSTANCE_LOCK");
    ::unsetenv("QUILLON_INSTANCE_SOCKET");
    CSettings::Instance().Reload();
}

std::string ProgramSession::InstallFolder()
{
    return QUILLON_BIN_DIR;
}

int ProgramSession::Run(const std::function<void(IFrameHost& frame, QWidget& window, HWND hwnd)>& steps)
{
    bool made = false;
    // The handler of before the start (the start-up puts the Qt one in).
    const MessageBoxHandler before = SetMessageBoxHandler({});
    SetMessageBoxHandler(before);
    const int code = RunQuillon(installFolder_ + "/Quillon", [&](CPvDoc& document) {
        // The start-up has put the Qt message box in place by now; the
        // session's observer takes its place.
        SetMessageBoxHandler([this](HWND, const std::string& text, const std::string&, UINT type) {
            boxes.push_back(text);
            const UINT buttons = type & 0xF;
            return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? answer : IDOK;
        });
        MainFrameHandle handle = MakeMainFrame(document);
        frame_ = dynamic_cast<IFrameHost*>(handle.window.get());
        if (!handle.window || !frame_)
            return MainFrameHandle{};
        made = true;
        if (beforeShow)
            beforeShow(*handle.window);
        QPointer<QWidget> window = handle.window.get();
        const HWND hwnd = handle.hwnd;
        QTimer::singleShot(0, window, [this, window, hwnd, steps] {
            steps(*frame_, *window, hwnd);
            if (window && window->isVisible())
                frame_->CloseFrame();
        });
        return handle;
    });
    frame_ = nullptr;
    SetMessageBoxHandler(before);
    return made ? code : -1;
}

} // namespace test
