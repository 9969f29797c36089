#pragma once
// Where the update server is and who asks it. The host, port and user id are
// settings; the password is kept in the desktop keyring (UpdatePassword.h).
#include "PvLiveUpdate/LiveUpdateApi.h"
#include "PvLiveUpdate/UpdateProtocol.h"

#include <cstdint>
#include <string>

constexpr const char* kUpdateSection = "1.0\\Tarvell\\LiveUpdate";

struct UpdateSettings {
    std::string host; // no built-in default: without one the update cannot connect
    std::uint16_t port = kDefaultUpdatePort;
    std::string userId;
    // Waits, in milliseconds: for the connection, for a whole reply, and for the
    // next installer bytes before a silent server counts as gone.
    int connectTimeoutMs = 10000;
    int replyTimeoutMs = 30000;
    int stallTimeoutMs = 30000;
    // The roots and the publisher the installer's signature must lead to; empty
    // for the system's roots and the publisher named in the installation folder.
    std::string trustRoots;
    std::string publisher;
};

// The settings of section kUpdateSection: "Host", "Port", "UserId", and for
// tests "TrustRoots" and "Publisher".
PVLIVEUPDATE_API UpdateSettings LoadUpdateSettings();
