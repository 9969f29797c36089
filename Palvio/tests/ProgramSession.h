#pragma once
// The whole program as main() runs it, against the simulated handset with the
// sample data, in folders of its own: the settings, the PC store and the
// single-instance lock in a temporary home, the handset on a pseudo-terminal
// mapped to COM9 and chosen as the program's port. `Run` goes through
// RunQuillon with the program's own main frame and runs the session's steps
// inside its event loop, as a user's clicks come; the message boxes the user
// would see are recorded and answered.
#include "PvMain/FrameHost.h"

#include "Platform/Win/MessageBox.h"
#include "tests/support/HandsetSerial.h"
#include "tests/support/ModalWindow.h"
#include "tests/support/TempDir.h"
#include "tools/handset/Handset.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace test {

class ProgramSession {
public:
    static constexpr int kPort = 9;

    // `seed`: the sample data go into the handset and the PC store first.
    explicit ProgramSession(bool seed = true);
    ~ProgramSession();
    ProgramSession(const ProgramSession&) = delete;
    ProgramSession& operator=(const ProgramSession&) = delete;

    handset::Handset& phone() { return *phone_; }
    const TempDir& home() const { return home_; }
    // Where the program looks for its language libraries (the build's bin).
    static std::string InstallFolder();
    // Runs the program as if installed in `folder` instead (its language
    // libraries there), for a language the build does not make.
    void SetInstallFolder(const std::string& folder) { installFolder_ = folder; }

    // The program's run: `steps` gets the frame once it is shown and runs in
    // the event loop; when it returns with the frame still open, the frame is
    // closed through the normal path. The exit code of RunQuillon, or -1 when
    // no frame resulted.
    int Run(const std::function<void(IFrameHost& frame, QWidget& window, HWND hwnd)>& steps);
    // Runs on the frame's window once it is made, before the start-up shows it.
    std::function<void(QWidget& window)> beforeShow;

    // Every message box shown, in order, and the answer to yes/no questions.
    std::vector<std::string> boxes;
    int answer = IDYES;

private:
    TempDir home_{true};
    std::unique_ptr<handset::Handset> phone_;
    std::unique_ptr<HandsetSerial> serial_;
    IFrameHost* frame_ = nullptr;
    std::string installFolder_ = InstallFolder();
};

} // namespace test

