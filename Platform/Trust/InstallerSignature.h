#pragma once
// The signature check of a downloaded installer. The installer comes as a CMS
// signed-data file (DER) whose content is the installer itself. It is trusted
// only when all of these hold:
// - the signature matches the content;
// - the signer's certificate chains to a trusted root (the system's, or the
//   root store the caller names) and every certificate of the chain is valid at
//   the check time (now, unless the caller sets one);
// - the signer's certificate is for code signing (extended key usage present and
//   naming code signing; a key usage, where present, allowing signatures);
// - the signer is the product's publisher: its subject is exactly the one the
//   caller passes.
// Only then are the content bytes handed back; on any failure nothing is, and
// the result says why.
#include "Platform/Trust/TrustApi.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace trust {

// The largest signed file looked at; larger ones are refused unread.
constexpr size_t kMaxSignedFileBytes = 256u << 20;

enum class Reason {
    kVerified = 0,
    kTooLarge,        // beyond the size bound
    kNotSigned,       // no CMS signed-data: a plain file, or other data
    kTruncated,       // the signed data end before their own length says
    kDamaged,         // the signed data cannot be decoded, or bytes follow them
    kNoContent,       // signed data without the installer inside
    kBadSignature,    // the signature does not match the content (a changed byte)
    kUntrusted,       // the signer does not chain to a trusted root
    kExpired,         // a certificate of the chain is not valid at the check time
    kNotCodeSigning,  // the signer's certificate is not for code signing
    kWrongPublisher,  // signed by someone other than the publisher
    kNoPublisher,     // the caller named no publisher
    kNoTrustStore,    // the root store named cannot be loaded
    kWriteFailed,     // the content could not be written to the descriptor
};

struct TrustOptions {
    // The publisher's subject name in RFC 2253 form, most specific part first:
    // "CN=Velmora Software,O=Velmora,C=DE".
    std::string publisher;
    // A PEM file of root certificates or a folder of them (hashed names, as
    // c_rehash makes); empty: the system's trusted roots.
    std::string rootStore;
    std::optional<time_t> checkTime;
    size_t maxBytes = kMaxSignedFileBytes;
};

struct TrustResult {
    Reason reason = Reason::kNotSigned;
    std::string text;              // what failed, in words (English, for the log and a message's detail)
    std::vector<uint8_t> content;  // the verified installer; empty unless verified
    bool ok() const { return reason == Reason::kVerified; }
};

// Checks a signed file in memory and hands back its content.
TRUST_API TrustResult VerifyInstaller(const void* data, size_t size, const TrustOptions& options);

// The same, writing the verified content to `fd` (from its current position)
// instead of handing it back; nothing is written unless every check passed. A
// write that fails on the way (kWriteFailed) may leave part of the content in
// the file, which the caller then removes.
TRUST_API TrustResult VerifyInstallerTo(const void* data, size_t size, const TrustOptions& options, int fd);

// The name of a reason ("untrusted", "expired" ...).
TRUST_API const char* ReasonName(Reason reason);

} // namespace trust
