#pragma once
// The update password: kept in the desktop keyring, never in the settings file.
// Without a keyring it is asked for each time and kept only in memory.
#include "PvLiveUpdate/LiveUpdateApi.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class PVLIVEUPDATE_API IPasswordStore {
public:
    virtual ~IPasswordStore() = default;
    enum class Read { Found, Missing, Unavailable };
    virtual Read Load(std::string& password) = 0;
    virtual bool Save(const std::string& password) = 0;
};

// The desktop keyring through QtKeychain (Secret Service or KWallet). Each call
// waits for the keyring on the calling thread, at most timeoutMs.
PVLIVEUPDATE_API std::unique_ptr<IPasswordStore> MakeKeyringPasswordStore(int timeoutMs = 5000);

// Asks the user for the password; empty optional when they cancel. The
// update dialog supplies it.
using PasswordPrompt = std::function<std::optional<std::string>()>;

// The password for the requests: from the store, else asked for; an answer is
// saved only in a keyring that is there. Asked at most once per object
// (one update), so a user who cancels is not asked again for each request.
class PVLIVEUPDATE_API CUpdatePassword {
public:
    CUpdatePassword(std::unique_ptr<IPasswordStore> store, PasswordPrompt prompt);
    ~CUpdatePassword();
    CUpdatePassword(const CUpdatePassword&) = delete;
    CUpdatePassword& operator=(const CUpdatePassword&) = delete;
    std::optional<std::string> Get();

private:
    std::unique_ptr<IPasswordStore> m_store;
    PasswordPrompt m_prompt;
    std::optional<std::string> m_known;
    bool m_asked = false; // a user who gave none is not asked again
};
