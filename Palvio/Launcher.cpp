// The application start-up.
#include "Palvio/Launcher.h"

#include "PvMain/AppSettings.h"
#include "PvMain/Languages.h"
#include "PvMain/ReloadDlg.h"
#include "PvMain/VersionManager.h"

#include "Platform/Ui/Format.h"
#include "Platform/Ui/MessageBoxUi.h"
#include "Platform/Win/MessageBox.h"
#include "PvData/Document.h"
#include "PvLib/LocaleText.h"
#include "Resources/ControlIds.h"
#include "Resources/TextIds.h"

#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QWidget>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr const char* kAboutFormat = "Velmora Quillon Tarvell Version %s";
constexpr const char* kExecutableName = "Quillon";
constexpr QByteArrayView kRaiseRequest = "raise\n";
constexpr int kConnectWaitMs = 1000;
constexpr int kAnswerWaitMs = 3000;

std::string Text(UINT id)
{
    std::string text;
    LoadLocaleString(text, id);
    return text;
}

// Opens the lock file for reading, creating it when missing. Another user's
// file in the sticky /tmp cannot be opened with O_CREAT on a system that
// protects such files, so an existing file is opened without it first.
int OpenLockFile(const std::string& path)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 || errno != ENOENT)
            return fd;
        fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

std::string GetModuleDirectory(const std::string& executablePath)
{
    const size_t slash = executablePath.rfind('/');
    if (slash == std::string::npos)
        return {};
    return executablePath.substr(0, slash + 1);
}

int LoadResourceDll(const std::string& executableFolder)
{
    int lcid = appsettings::Lcid();
    if (lcid == 0)
        lcid = GetThreadLocale();
    const std::string folder = LanguageFolder(executableFolder);

    auto library = CResourceLibrary::Load(LanguageLibraryPath(folder, lcid));
    if (!library) {
        lcid = kEnglishLanguageId;
        library = CResourceLibrary::Load(LanguageLibraryPath(folder, lcid));
    }
    if (library)
        appsettings::SetPath(folder);
    appsettings::SetAppPathName((folder == "/" ? std::string() : folder) + "/" + kExecutableName);
    SetThreadLocale(lcid);
    SetCurrentResourceLibrary(library);
    return lcid;
}

CSingleInstance::CSingleInstance(std::string lockFile, std::string socketPath)
    : m_lockFile(lockFile.empty() ? DefaultLockFile() : std::move(lockFile))
    , m_socketPath(socketPath.empty() ? DefaultSocketPath() : std::move(socketPath))
{
}

CSingleInstance::~CSingleInstance()
{
    if (m_server)
        m_server->close();
    m_server.reset();
    if (m_fd >= 0)
        ::close(m_fd);   // the lock goes with the descriptor
}

std::string CSingleInstance::DefaultLockFile()
{
    // A settings folder of its own (the simulated handset's session, tests)
    // brings a lock of its own.
    if (const char* path = std::getenv("QUILLON_INSTANCE_LOCK"); path && *path)
        return path;
    return "/tmp/.Velmora-Quillon.lock";
}

std::string CSingleInstance::DefaultSocketPath()
{
    if (const char* path = std::getenv("QUILLON_INSTANCE_SOCKET"); path && *path)
        return path;
    // The runtime folder is the user's own (mode 0700): only the same user
    // reaches the socket, so only they can ask for the window.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QString::fromStdString("/tmp/Velmora-Quillon-" + std::to_string(::getuid()));
    return (folder + "/Velmora-Quillon.socket").toStdString();
}

CSingleInstance::Result CSingleInstance::Acquire(RaiseHandler onRaise)
{
    m_fd = OpenLockFile(m_lockFile);
    if (m_fd < 0)
        return Result::Failed;
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_fd);
        m_fd = -1;
        return AskFirstToRaise() ? Result::RaisedFirst : Result::AlreadyRunning;
    }
    m_onRaise = std::move(onRaise);
    // With the lock held, a socket file left by a killed instance is stale.
    const QString path = QString::fromStdString(m_socketPath);
    QLocalServer::removeServer(path);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer* server = m_server.get();
    QObject::connect(server, &QLocalServer::newConnection, server, [this, server] {
        while (QLocalSocket* peer = server->nextPendingConnection()) {
            QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            QObject::connect(peer, &QLocalSocket::readyRead, peer, [this, peer] {
                if (!peer->canReadLine())
                    return;
                const QByteArray request = peer->readLine(64);
                const bool raised = request == kRaiseRequest && m_onRaise && m_onRaise();
                peer->write(raised ? "1\n" : "0\n");
                peer->disconnectFromServer();
            });
        }
    });
    // Without the socket the program still runs; a second start then tells
    // the user it runs already.
    server->listen(path);
    return Result::First;
}

bool CSingleInstance::AskFirstToRaise()
{
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(m_socketPath));
    if (!socket.waitForConnected(kConnectWaitMs))
        return false;
    socket.write(kRaiseRequest.data(), kRaiseRequest.size());
    if (!socket.waitForBytesWritten(kConnectWaitMs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(kAnswerWaitMs))
            return false;
    }
    return socket.readLine(8) == "1\n";
}

CAboutDlg::CAboutDlg(QWidget* parent) : CDialog(IDD_ABOUTBOX, parent) {}

std::string CAboutDlg::VersionText()
{
    const CVersionManager version;
    return ui::FormatText(kAboutFormat, {version.GetFixedVersion() + " " + version.GetBuildVersion()});
}

BOOL CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_ABOUT_VERSION, VersionText());
    return TRUE;
}

void BringForward(QWidget& window)
{
    if (window.isMinimized())
        window.showNormal();
    window.show();
    window.raise();
    window.activateWindow();
}

int RunQuillon(const std::string& executablePath, const MainFrameFactory& makeFrame)
{
    QCoreApplication::setOrganizationName("Velmora");
    QCoreApplication::setApplicationName("Velmora Quillon");
    ui::InstallQtMessageBox();
    LoadResourceDll(GetModuleDirectory(executablePath));

    // Tested once the language library is in, so that the notice is in the
    // user's language.
    QPointer<QWidget> frameWindow;
    CSingleInstance instance;
    switch (instance.Acquire([&] {
        if (!frameWindow)
            return false;
        BringForward(*frameWindow);
        return true;
    })) {
    case CSingleInstance::Result::First:
        break;
    case CSingleInstance::Result::RaisedFirst:
        return 1;
    case CSingleInstance::Result::Failed:
        // A lock file that cannot be opened (a planted link, an unwritable
        // folder) must not keep the user from their phone.
        std::fprintf(stderr, "Quillon: the single-instance lock %s could not be opened; starting anyway.\n",
                     CSingleInstance::DefaultLockFile().c_str());
        break;
    case CSingleInstance::Result::AlreadyRunning:
        ::MessageBox(NULL_HWND, Text(textid::IDS_ALREADY_RUNNING), Text(textid::IDS_APP_TITLE), MB_OK | MB_ICONINFORMATION);
        return 1;
    }

    int code = 1;
    {
        CPvDoc document;
        MainFrameHandle frame = makeFrame ? makeFrame(document) : MainFrameHandle{};
        if (frame.window) {
            frameWindow = frame.window.get();
            if (frame.hwnd)
                SendMessage(frame.hwnd, WM_UPDATECAPTION, 1, 0);
            frame.window->showNormal();
            code = QApplication::exec();
        }
        // A reload still running ends before the frame and the document go.
        CReloadDlg::CancelAndJoinAll();
    }
    return code;
}
