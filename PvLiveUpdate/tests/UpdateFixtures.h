#pragma once
// What the engine's and the dialogs' tests share: a keyring in memory, the
// server's usual replies, and the download folder moved into the test's own.
#include "PvLiveUpdate/UpdatePassword.h"
#include "PvLiveUpdate/tests/UpdateServer.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace test {

// A keyring kept in memory.
class MemoryPasswordStore final : public IPasswordStore {
public:
    MemoryPasswordStore(Read state, std::string password, std::string* saved = nullptr)
        : m_state(state), m_password(std::move(password)), m_saved(saved)
    {
    }
    Read Load(std::string& password) override
    {
        if (m_state == Read::Found)
            password = m_password;
        return m_state;
    }
    bool Save(const std::string& password) override
    {
        if (m_state == Read::Unavailable)
            return false;
        if (m_saved)
            *m_saved = password;
        return true;
    }

private:
    Read m_state;
    std::string m_password;
    std::string* m_saved;
};

inline std::string VersionReply(const std::string& code) { return MakeReply("2001", "000", 82, {{60, code}}); }
inline std::string FileReply(const std::string& name, const std::string& size)
{
    return MakeReply("2011", "000", 120, {{60, name}, {100, size}});
}
inline std::string DownloadHeader() { return MakeReply("2012", "000", 60); }

// XDG_CACHE_HOME inside `base` while it lives, so the download folder is the test's.
class CacheHome {
public:
    explicit CacheHome(const std::filesystem::path& base)
    {
        if (const char* old = std::getenv("XDG_CACHE_HOME")) {
            m_old = old;
            m_had = true;
        }
        setenv("XDG_CACHE_HOME", (base / "cache").c_str(), 1);
        m_download = base / "cache" / "Velmora" / "Quillon" / "Download";
    }
    ~CacheHome()
    {
        if (m_had)
            setenv("XDG_CACHE_HOME", m_old.c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
    }
    CacheHome(const CacheHome&) = delete;
    CacheHome& operator=(const CacheHome&) = delete;
    const std::filesystem::path& DownloadDir() const { return m_download; }

private:
    std::string m_old;
    bool m_had = false;
    std::filesystem::path m_download;
};

} // namespace test
