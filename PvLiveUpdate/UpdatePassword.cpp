// The update password in the desktop keyring.
#include "PvLiveUpdate/UpdatePassword.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {

// Supplies the update password from memory, the desktop keyring or the user, in that order. Get
// reads the store until a password is found or the prompt has run, and from then on returns what
// it holds. The user's answer is saved only when the store reported Missing, so an unavailable
// keyring is never written to. Both store calls start a QtKeychain job and block in Run.
constexpr const char* kKeyringService = "Velmora Quillon";
constexpr const char* kKeyringKey = "update password";

class CKeyringPasswordStore final : public IPasswordStore {
public:
    explicit CKeyringPasswordStore(int timeoutMs) : m_timeoutMs(timeoutMs) {}

    Read Load(std::string& password) override
    {
        QKeychain::ReadPasswordJob job(QString::fromLatin1(kKeyringService));
        // The job lives on the stack, so it must not delete itself when it finishes.
        job.setAutoDelete(false);
        // Without a usable keyring the job then fails instead of falling back to plain-text
        // storage.
        job.setInsecureFallback(false);
        job.setKey(QString::fromLatin1(kKeyringKey));
        if (!Run(job))
            return Read::Unavailable;
        switch (job.error()) {
        case QKeychain::NoError: password = job.textData().toStdString(); return Read::Found;
        case QKeychain::EntryNotFound: return Read::Missing;
        default: return Read::Unavailable;
        }
    }

    bool Save(const std::string& password) override
    {
        QKeychain::WritePasswordJob job(QString::fromLatin1(kKeyringService));
        job.setAutoDelete(false);
        job.setInsecureFallback(false);
        job.setKey(QString::fromLatin1(kKeyringKey));
        job.setTextData(QString::fromStdString(password));
        return Run(job) && job.error() == QKeychain::NoError;
    }

private:
    // Runs a job to its end on this thread's own event loop; false after the time-out.
    bool Run(QKeychain::Job& job)
    {
        QEventLoop loop;
        bool finished = false;
        QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
            finished = true;
            loop.quit();
        });
        // The loop is the context object, so a timer still pending when Run returns dies with it.
        QTimer::singleShot(m_timeoutMs, &loop, &QEventLoop::quit);
        job.start();
        // If the job finished inside start(), quit() came before exec() and had no effect;
        // entering the loop would then wait out the full time-out.
        if (!finished)
            loop.exec();
        return finished;
    }

    int m_timeoutMs;
};

} // namespace

std::unique_ptr<IPasswordStore> MakeKeyringPasswordStore(int timeoutMs)
{
    return std::make_unique<CKeyringPasswordStore>(timeoutMs);
}

CUpdatePassword::CUpdatePassword(std::unique_ptr<IPasswordStore> store, PasswordPrompt prompt)
    : m_store(std::move(store)), m_prompt(std::move(prompt))
{
}

CUpdatePassword::~CUpdatePassword() = default;

std::optional<std::string> CUpdatePassword::Get()
{
    // After a cancelled prompt m_known is empty and m_asked is true, so the empty result is
    // returned again.
    if (m_known || m_asked)
        return m_known;
    std::string stored;
    const auto read = m_store ? m_store->Load(stored) : IPasswordStore::Read::Unavailable;
    if (read == IPasswordStore::Read::Found) {
        m_known = stored;
        return m_known;
    }
    if (!m_prompt)
        return std::nullopt;
    m_asked = true;
    m_known = m_prompt();
    // Missing can only have come from Load, so m_store is not null here.
    if (m_known && read == IPasswordStore::Read::Missing)
        m_store->Save(*m_known);
    return m_known;
}
