#pragma once
// The application start-up: the language library chosen and loaded, one
// instance per machine, the document and the main frame made and shown, and the
// About box. The executable Quillon is main() around RunQuillon.
#include "Palvio/PalvioApi.h"

#include "PvMain/FrameMessages.h"

#include "Platform/Ui/Dialog.h"
#include "Platform/Win/ResourceLibrary.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>

class CPvDoc;
class QLocalServer;
class QWidget;

constexpr UINT IDD_ABOUTBOX = 16384;
constexpr UINT ID_APP_ABOUT = 57664;

// The folder of an executable's path, ending with its separator ("/opt/q/"),
// "/" for a program in the root, empty for a bare name.
PALVIO_API std::string GetModuleDirectory(const std::string& executablePath);

// The language library as the start-up chooses it: the "LCID" setting, else
// the thread locale, from `folder` (the executable's; the current folder when
// it is empty or missing), falling back to English. Writes "Path" when a
// library loaded and "AppPathName" always, sets the thread locale and makes
// the library the current one (none when even English is missing). The
// identifier in use is returned.
PALVIO_API int LoadResourceDll(const std::string& folder);

// One Quillon per machine. The first takes a lock file that the kernel
// releases when its process ends, however it ends, and listens on a socket in
// its user's runtime folder; a second start of the same user asks it over
// that socket to bring its window forward.
class PALVIO_API CSingleInstance {
public:
    enum class Result {
        First,           // this process runs; Raise requests reach `onRaise`
        RaisedFirst,     // the running one brought its window forward
        AlreadyRunning,  // running, but no window could be brought forward
        Failed,          // the lock file could not be opened: run without it
    };

    // `lockFile`: machine-wide; `socketPath`: per user. Empty: the defaults
    // (/tmp/.Velmora-Quillon.lock, <runtime folder>/Velmora-Quillon.socket),
    // or QUILLON_INSTANCE_LOCK and QUILLON_INSTANCE_SOCKET when set.
    CSingleInstance(std::string lockFile = {}, std::string socketPath = {});
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // Runs on the GUI thread for each request of a later start; true when a
    // window was brought forward.
    using RaiseHandler = std::function<bool()>;
    Result Acquire(RaiseHandler onRaise);

    static std::string DefaultLockFile();
    static std::string DefaultSocketPath();

private:
    bool AskFirstToRaise();

    std::string m_lockFile;
    std::string m_socketPath;
    int m_fd = -1;
    std::unique_ptr<QLocalServer> m_server;
    RaiseHandler m_onRaise;
};

// The About box: the product's version.
class PALVIO_API CAboutDlg : public ui::CDialog {
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    // "Velmora Quillon Tarvell Version %s" with the fixed and the build version.
    static std::string VersionText();

protected:
    BOOL OnInitDialog() override;
};

// The main frame as the start-up makes it: its window (shown by the start-up)
// and the handle it answers messages on.
struct MainFrameHandle {
    std::unique_ptr<QWidget> window;
    HWND hwnd = NULL_HWND;
};
using MainFrameFactory = std::function<MainFrameHandle(CPvDoc& document)>;

// The whole start-up and the program's run on an existing QApplication; the
// exit code. Ends at once (code 1) when another Quillon runs or no frame
// results.
PALVIO_API int RunQuillon(const std::string& executablePath, const MainFrameFactory& makeFrame);

// Brings a window forward: restored when minimised, raised and activated.
PALVIO_API void BringForward(QWidget& window);
