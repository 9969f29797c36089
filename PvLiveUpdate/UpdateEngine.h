#pragma once
// The update's work without its windows: ask the server for its version, fetch
// the installer into the user's private download folder, check its signature
// and start exactly the verified program. Every step blocks its thread; the
// update dialog runs them on a worker (CUpdateTask) and shows the step's text.
#include "PvLiveUpdate/LiveUpdateApi.h"
#include "PvLiveUpdate/UpdatePassword.h"
#include "PvLiveUpdate/UpdateSettings.h"
#include "PvMain/VersionManager.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

// The outcome of a step: done, or ended, with the text to show (0: none).
struct UpdateStep {
    bool ok = false;
    unsigned messageId = 0;
};

// Checks a signed installer file and gives its content: true only when the
// signature is good and leads to the publisher. reason says why not.
using InstallerVerifier =
    std::function<bool(const std::string& signedFile, std::string& content, std::string& reason)>;
// Starts a program by its path, without a shell; the process id or -1.
using ProgramStarter = std::function<int(const std::string& path)>;
// The download's progress: bytes received of the bytes announced.
using DownloadProgress = std::function<void(std::uint64_t received, std::int64_t expected)>;

// The file of the installation folder that names the publisher whose
// signature an installer must carry (its subject, "CN=...,O=...,C=...").
constexpr const char* kPublisherFile = "UpdatePublisher.txt";

// The download folder: $XDG_CACHE_HOME/Velmora/Quillon/Download (~/.cache when unset).
PVLIVEUPDATE_API std::string UpdateDownloadDir();

class PVLIVEUPDATE_API CUpdateEngine {
public:
    CUpdateEngine(const CVersionManager& version, UpdateSettings settings, std::shared_ptr<CUpdatePassword> password);
    ~CUpdateEngine();
    CUpdateEngine(const CUpdateEngine&) = delete;
    CUpdateEngine& operator=(const CUpdateEngine&) = delete;

    // The platform's signature check unless replaced; without a verifier
    // nothing is ever started.
    void SetVerifier(InstallerVerifier verifier);
    void SetStarter(ProgramStarter starter);

    // 1001 and its 2001 reply. Then the server's code and the texts for it.
    // A cancel (the flag set from any thread) cuts the connect and the wait short.
    UpdateStep CheckVersion(const std::atomic<bool>* cancel = nullptr);
    const std::string& ServerVersion() const { return m_serverVersion; }
    unsigned VersionStatusTextId() const;
    std::string ServerVersionText() const;

    // 1011 and its 2011 reply, then 1012 and the installer's bytes into the
    // download folder. A cancel (the flag set from any thread) or any failure
    // removes the part received.
    UpdateStep Download(const DownloadProgress& progress, const std::atomic<bool>& cancel);
    const std::string& InstallerName() const { return m_fileName; }
    std::int64_t ExpectedSize() const { return m_expected; }
    // The signed file as received (mode 0600), and where the program goes.
    std::string DownloadPath() const;
    std::string InstallerPath() const;

    // After the user's confirmation: the signature is checked, the verified
    // content written to the installer's file (mode 0700) and that file started.
    // A file that fails is removed and never started.
    UpdateStep VerifyAndStart();
    int StartedProcess() const { return m_started; }

private:
    struct Exchange;
    UpdateStep Ask(const std::string& request, Exchange& exchange, const std::atomic<bool>* cancel);
    std::optional<UpdateCredentials> Credentials();
    UpdateStep ReceiveInstaller(class CUpdateConnection& connection, const std::string& first,
                                const DownloadProgress& progress, const std::atomic<bool>& cancel);
    void RemoveDownload();

    CVersionManager m_version;
    UpdateSettings m_settings;
    std::shared_ptr<CUpdatePassword> m_password;
    InstallerVerifier m_verifier;
    ProgramStarter m_starter;
    std::string m_serverVersion;
    std::string m_fileName;
    std::int64_t m_expected = 0;
    std::string m_folder;
    int m_folderFd = -1;
    int m_started = -1;
};

// Makes the engine of one update: the dialog hands over the prompt that asks
// the user for the password. The program's own reads the settings and the
// keyring (MakeUpdateEngine); tests name their server, keys and starter.
using UpdateEngineFactory =
    std::function<std::unique_ptr<CUpdateEngine>(const CVersionManager& version, PasswordPrompt prompt)>;
PVLIVEUPDATE_API std::unique_ptr<CUpdateEngine> MakeUpdateEngine(const CVersionManager& version, PasswordPrompt prompt);

// Runs one step at a time on a thread of its own, so that the GUI thread never
// waits on the network. The thread is joined before the next step and at the end.
class PVLIVEUPDATE_API CUpdateTask {
public:
    CUpdateTask() = default;
    ~CUpdateTask() { Join(); }
    CUpdateTask(const CUpdateTask&) = delete;
    CUpdateTask& operator=(const CUpdateTask&) = delete;
    void Run(std::function<void()> step)
    {
        Join();
        m_thread = std::thread(std::move(step));
    }
    void Join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::thread m_thread;
};
