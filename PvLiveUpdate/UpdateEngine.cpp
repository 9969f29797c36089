// The update's steps: the exchanges with the server, the download into the
// private folder, the signature check and the start of the verified program.
#include "PvLiveUpdate/UpdateEngine.h"

#include "Platform/Trust/InstallerSignature.h"
#include "Platform/Win/Paths.h"
#include "Platform/Win/Settings.h"
#include "PvLiveUpdate/UpdateConnection.h"
#include "Resources/TextIds.h"

#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Carries out the update in three blocking steps: ask the server for its version, fetch the
// installer, then verify and start it. Each request uses its own connection through Ask, which
// checks the reply's result and code before a step relies on it. CheckVersion comes first because
// its server version goes into the file request, and Download sets the file name and folder that
// VerifyAndStart needs. The signed file arrives under this suffix, while the plain name is given
// only to content the verifier has returned. Files are created, read and removed through one open
// folder descriptor.
constexpr const char* kDownloadSuffix = ".download";
constexpr std::size_t kReadBlock = kPacketSize;

// A write may take only part of the data, so the loop advances by what was taken and repeats after
// an interrupting signal. A return of 0 counts as failure, since looping on it might never end.
bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Creates the folder and those above it (mode 0700), then opens the folder
// itself without following a link and makes sure it is this user's, private.
int OpenPrivateFolder(const std::string& path)
{
    // For /home/u/.cache this tries /home, then /home/u, and the full path follows after the loop.
    // Results are ignored because existing folders are normal; the open below decides whether the
    // folder is usable.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0700);
    ::mkdir(path.c_str(), 0700);
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    // The checks and the mode change work on the open descriptor, so they concern the very folder
    // that was opened even if the path is changed meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || ::fchmod(fd, 0700) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A file of the private folder, read whole with its size bounded.
bool ReadPrivateFile(int folder, const std::string& name, std::string& bytes)
{
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // Only a regular file within the size limit is read, so a pipe or device cannot stall the read
    // and the buffer stays bounded.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxInstallerSize;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        while (ok && done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            // A read of 0 before the expected size means the file shrank after fstat; that is a
            // failure, so the caller never gets a short file as a whole one.
            ok = n > 0;
            done += ok ? static_cast<std::size_t>(n) : 0;
        }
    }
    ::close(fd);
    return ok;
}

UpdateStep Failed(unsigned messageId) { return {false, messageId}; }

// The publisher the installer must be signed by: the setting, else the first
// line of the file the installation folder carries.
std::string PublisherName(const UpdateSettings& settings)
{
    // The setting wins over the file. If neither gives a name the result is empty and goes into
    // the trust options as it is.
    if (!settings.publisher.empty())
        return settings.publisher;
    std::string name;
    if (FILE* file = std::fopen((winpath::InstallDir() + "/" + kPublisherFile).c_str(), "re")) {
        char line[512];
        if (std::fgets(line, sizeof line, file))
            name = line;
        std::fclose(file);
    }
    // Strips the line end, including the carriage return of a file with CRLF lines, so that it
    // does not become part of the name.
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
        name.pop_back();
    return name;
}

// The platform's signature check: the chain to the roots, validity, code
// signing, and the publisher as the signer.
InstallerVerifier TrustVerifier(const UpdateSettings& settings)
{
    trust::TrustOptions options;
    options.publisher = PublisherName(settings);
    options.rootStore = settings.trustRoots;
    options.maxBytes = static_cast<std::size_t>(kMaxInstallerSize);
    // The options are captured by value, so the publisher and roots are fixed when the verifier is
    // made, and the lambda does not depend on the settings object. content is filled only on
    // success.
    return [options](const std::string& signedFile, std::string& content, std::string& reason) {
        trust::TrustResult result = trust::VerifyInstaller(signedFile.data(), signedFile.size(), options);
        reason = result.text;
        if (!result.ok())
            return false;
        content.assign(result.content.begin(), result.content.end());
        return true;
    };
}

} // namespace

// Relative values in either variable are ignored, as they would make the folder depend on the
// current directory; the temporary folder is the last resort.
std::string UpdateDownloadDir()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    std::string base;
    if (cache && cache[0] == '/')
        base = cache;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        base = std::string(home) + "/.cache";
    else
        base = winpath::TempDir();
    return base + "/Velmora/Quillon/Download";
}

std::unique_ptr<CUpdateEngine> MakeUpdateEngine(const CVersionManager& version, PasswordPrompt prompt)
{
    return std::make_unique<CUpdateEngine>(
        version, LoadUpdateSettings(),
        std::make_shared<CUpdatePassword>(MakeKeyringPasswordStore(), std::move(prompt)));
}

UpdateSettings LoadUpdateSettings()
{
    CSettings& store = CSettings::Instance();
    UpdateSettings settings;
    settings.host = store.GetString(kUpdateSection, "Host");
    const int port = store.GetInt(kUpdateSection, "Port", kDefaultUpdatePort);
    // Checked before the narrowing cast: 65536 would otherwise wrap to 0. Values such as 0, -1 or
    // 70000 give the default port.
    settings.port = port > 0 && port <= 65535 ? static_cast<std::uint16_t>(port) : kDefaultUpdatePort;
    settings.userId = store.GetString(kUpdateSection, "UserId");
    settings.trustRoots = store.GetString(kUpdateSection, "TrustRoots");
    settings.publisher = store.GetString(kUpdateSection, "Publisher");
    return settings;
}

// The state of one request. The connection closes when this goes out of scope, and extra holds
// bytes that arrived behind the reply, which after a download request are the start of the
// installer.
struct CUpdateEngine::Exchange {
    CUpdateConnection connection;
    UpdateReply reply;
    std::string extra;
};

// m_verifier is built from m_settings, not from the parameter, which has been moved from by then;
// this relies on m_settings being declared before m_verifier.
CUpdateEngine::CUpdateEngine(const CVersionManager& version, UpdateSettings settings,
                             std::shared_ptr<CUpdatePassword> password)
    : m_version(version), m_settings(std::move(settings)), m_password(std::move(password)),
      m_verifier(TrustVerifier(m_settings)), m_starter([](const std::string& path) { return StartProgram(path, {}); })
{
}

CUpdateEngine::~CUpdateEngine()
{
    if (m_folderFd >= 0)
        ::close(m_folderFd);
}

void CUpdateEngine::SetVerifier(InstallerVerifier verifier) { m_verifier = std::move(verifier); }
void CUpdateEngine::SetStarter(ProgramStarter starter) { m_starter = std::move(starter); }

// No password object means an empty password, while an object that yields nothing means the step
// must end. This can block while the user is being asked.
std::optional<UpdateCredentials> CUpdateEngine::Credentials()
{
    UpdateCredentials who{m_settings.userId, {}};
    if (m_password) {
        auto password = m_password->Get();
        if (!password)
            return std::nullopt; // the user did not give one
        who.password = std::move(*password);
    }
    return who;
}

// Connects, sends and waits for one reply. The server's result is tested before the message code,
// so a reported error gets its own text. Cancel is passed to the connect and the wait, but the
// send is bounded only by its time-out.
UpdateStep CUpdateEngine::Ask(const std::string& request, Exchange& exchange, const std::atomic<bool>* cancel)
{
    if (!exchange.connection.Connect(m_settings.host, m_settings.port, m_settings.connectTimeoutMs, cancel))
        return Failed(textid::IDS_UPDATE_CONNECTION_FAILED);
    if (!exchange.connection.SendAll(request, m_settings.connectTimeoutMs)) {
        // Only the file-information request says so; the others end silently.
        const bool fileInfo = request.compare(4, 4, "1011") == 0;
        return Failed(fileInfo ? textid::IDS_UPDATE_CONNECTION_FAILED : 0);
    }
    std::string reply;
    switch (exchange.connection.ReadReply(reply, exchange.extra, m_settings.replyTimeoutMs, cancel)) {
    case CUpdateConnection::Io::Ok: break;
    case CUpdateConnection::Io::Cancelled: return Failed(textid::IDS_UPDATE_CANCELLED);
    default: return Failed(textid::IDS_UPDATE_CONNECTION_FAILED);
    }
    exchange.reply = ParseReply(reply);
    if (exchange.reply.result != 0)
        return Failed(ResultMessageId(exchange.reply.result));
    // The request's code is the four digits at offset 4, and its reply is numbered 1000 higher:
    // 1011 expects 2011.
    const int expected = ReadDecimalField(std::string_view(request).substr(4, 4)) + 1000;
    if (exchange.reply.messageCode != expected)
        return Failed(0); // a reply to some other question ends the update without a word
    return {true, 0};
}

UpdateStep CUpdateEngine::CheckVersion(const std::atomic<bool>* cancel)
{
    const auto who = Credentials();
    if (!who)
        return Failed(0);
    Exchange exchange;
    const UpdateStep step = Ask(BuildVersionRequest(m_version, *who, UpdateRequestTime()), exchange, cancel);
    // Stored only on success, so a failed request leaves the earlier server version as it was.
    if (step.ok)
        m_serverVersion = exchange.reply.serverVersion;
    return step;
}

unsigned CUpdateEngine::VersionStatusTextId() const { return ::VersionStatusTextId(m_version, m_serverVersion); }
std::string CUpdateEngine::ServerVersionText() const { return ::ServerVersionText(m_version, m_serverVersion); }

std::string CUpdateEngine::DownloadPath() const { return m_folder + "/" + m_fileName + kDownloadSuffix; }
std::string CUpdateEngine::InstallerPath() const { return m_folder + "/" + m_fileName; }

// Removes both the received file and the program file. Missing files are fine, so it also serves
// as clean-up before a new download.
void CUpdateEngine::RemoveDownload()
{
    if (m_folderFd < 0 || m_fileName.empty())
        return;
    ::unlinkat(m_folderFd, (m_fileName + kDownloadSuffix).c_str(), 0);
    ::unlinkat(m_folderFd, m_fileName.c_str(), 0);
}

UpdateStep CUpdateEngine::Download(const DownloadProgress& progress, const std::atomic<bool>& cancel)
{
    const auto who = Credentials();
    if (!who)
        return Failed(0);
    // Cleared first, so that if the file request fails, VerifyAndStart finds no name and refuses
    // instead of using an earlier download.
    m_fileName.clear();
    m_expected = 0;
    {
        // Kept in a scope of its own so that this connection is closed before the download opens
        // the next one.
        Exchange info;
        const UpdateStep step = Ask(BuildFileInfoRequest(m_version, m_serverVersion, *who, UpdateRequestTime()),
                                    info, &cancel);
        if (!step.ok)
            return step;
        // The name becomes a file of the download folder, so it must be a
        // plain name: no folder, no hidden file, nothing outside the folder.
        if (!IsPlainInstallerName(info.reply.fileName))
            return Failed(textid::IDS_UPDATE_CANNOT_CREATE_FILE);
        if (!info.reply.size)
            return Failed(textid::IDS_UPDATE_BAD_REPLY);
        m_fileName = info.reply.fileName;
        m_expected = *info.reply.size;
    }
    // The folder is opened and checked once, then reused by later downloads of this engine; the
    // destructor closes it.
    if (m_folderFd < 0) {
        m_folder = UpdateDownloadDir();
        m_folderFd = OpenPrivateFolder(m_folder);
        if (m_folderFd < 0)
            return Failed(textid::IDS_UPDATE_CANNOT_CREATE_FILE);
    }
    Exchange download;
    const UpdateStep step = Ask(BuildDownloadRequest(m_fileName, *who, UpdateRequestTime()), download, &cancel);
    if (!step.ok)
        return step;
    return ReceiveInstaller(download.connection, download.extra, progress, cancel);
}

UpdateStep CUpdateEngine::ReceiveInstaller(CUpdateConnection& connection, const std::string& first,
                                           const DownloadProgress& progress, const std::atomic<bool>& cancel)
{
    // Needed before the open below, because O_EXCL refuses a name that already exists, such as a
    // file left by an earlier run.
    RemoveDownload();
    const std::string name = m_fileName + kDownloadSuffix;
    const int fd = ::openat(m_folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return Failed(textid::IDS_UPDATE_CANNOT_CREATE_FILE);

    const std::uint64_t expected = static_cast<std::uint64_t>(m_expected);
    std::uint64_t received = 0;
    // Bytes beyond the announced size are never written.
    auto take = [&](const char* data, std::size_t size) {
        // With 1000 bytes announced and 900 received, a block of 4096 writes only 100, and
        // received then equals expected, which ends the loop. received never passes expected, so
        // the subtraction cannot wrap.
        const std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(size, expected - received));
        if (!WriteAll(fd, data, room))
            return false;
        received += room;
        if (progress)
            progress(received, m_expected);
        return true;
    };

    UpdateStep outcome{true, 0};
    // These bytes came in together with the reply and are already off the socket, so they must be
    // written before more is read. A small installer may be complete here.
    if (!first.empty() && !take(first.data(), first.size()))
        outcome = Failed(textid::IDS_UPDATE_CANNOT_CREATE_FILE);
    char block[kReadBlock];
    while (outcome.ok && received < expected) {
        std::size_t got = 0;
        // The time-out applies to each wait for data, not to the whole download, so a slow but
        // steady transfer may take longer.
        switch (connection.ReadSome(block, sizeof block, got, m_settings.stallTimeoutMs, &cancel)) {
        case CUpdateConnection::Io::Ok:
            if (!take(block, got))
                outcome = Failed(textid::IDS_UPDATE_CANNOT_CREATE_FILE);
            break;
        case CUpdateConnection::Io::Cancelled: outcome = Failed(textid::IDS_UPDATE_CANCELLED); break;
        // Fewer bytes than announced, a silent server or a broken connection.
        default: outcome = Failed(textid::IDS_UPDATE_CONNECTION_FAILED); break;
        }
    }
    connection.Close();
    // Closing can report a write error that was held back, so it counts as a failed download, but
    // it does not replace an earlier reason.
    if (::close(fd) != 0 && outcome.ok)
        outcome = Failed(textid::IDS_UPDATE_CANNOT_CREATE_FILE);
    // Catches a cancel that came with the last block, after which the loop does not read again.
    if (outcome.ok && cancel.load())
        outcome = Failed(textid::IDS_UPDATE_CANCELLED);
    if (!outcome.ok)
        RemoveDownload();
    return outcome;
}

UpdateStep CUpdateEngine::VerifyAndStart()
{
    if (m_folderFd < 0 || m_fileName.empty())
        return Failed(textid::IDS_UPDATE_NOT_SIGNED);
    // The preset reason is what the log shows if the file cannot be read or no verifier is set, as
    // the verifier then never runs to replace it.
    std::string signedFile, content, reason = "no signature check available";
    const bool verified = ReadPrivateFile(m_folderFd, m_fileName + kDownloadSuffix, signedFile) && m_verifier &&
                          m_verifier(signedFile, content, reason);
    if (!verified) {
        qWarning("Update: %s refused: %s", m_fileName.c_str(), reason.c_str());
        RemoveDownload();
        return Failed(textid::IDS_UPDATE_NOT_SIGNED);
    }
    // Only the verified content becomes the program, in a file of its own
    // that nobody else can write, and exactly that file is started.
    ::unlinkat(m_folderFd, m_fileName.c_str(), 0);
    const int fd = ::openat(m_folderFd, m_fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    // The mode given to openat is reduced by the umask, so fchmod sets the exact 0700. A failure
    // at any point of this chain skips the rest.
    bool written = fd >= 0 && ::fchmod(fd, 0700) == 0 && WriteAll(fd, content.data(), content.size()) &&
                   ::fsync(fd) == 0;
    // Closed before the start, because Linux refuses to execute a file that is still open for
    // writing. It is closed also after a failed write, so the descriptor does not leak.
    if (fd >= 0 && ::close(fd) != 0)
        written = false;
    ::unlinkat(m_folderFd, (m_fileName + kDownloadSuffix).c_str(), 0);
    if (!written) {
        RemoveDownload();
        return Failed(textid::IDS_UPDATE_CANNOT_CREATE_FILE);
    }
    // Without a starter the result is -1 and takes the same path as a failed start, which removes
    // the program file. After a successful start the file stays, since it is running.
    m_started = m_starter ? m_starter(InstallerPath()) : -1;
    if (m_started < 0) {
        RemoveDownload();
        return Failed(textid::IDS_UPDATE_CANNOT_START);
    }
    return {true, 0};
}
