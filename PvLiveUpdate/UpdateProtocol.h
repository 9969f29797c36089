#pragma once
// The wire format of the update server: fixed-width ASCII messages over TCP.
// Requests are built into a zeroed block; every field is copied with its width
// in hand (shorter values end in zero bytes, longer ones are cut). Replies are
// read from the bytes received only.
#include "PvLiveUpdate/LiveUpdateApi.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

class CVersionManager;

// A message block: 2048 bytes and one spare, zeroed before use.
constexpr std::size_t kPacketSize = 2048;
struct PACKET_ {
    char data[kPacketSize + 1] = {};
};

constexpr int kMsgVersionRequest = 1001;
constexpr int kMsgFileInfoRequest = 1011;
constexpr int kMsgDownloadRequest = 1012;
constexpr int kMsgVersionReply = 2001;
constexpr int kMsgFileInfoReply = 2011;
constexpr int kMsgDownloadReply = 2012;

constexpr std::size_t kCommonPartSize = 60;
constexpr std::size_t kShortRequestSize = 82;    // 1001 and 1011
constexpr std::size_t kDownloadRequestSize = 114; // 1012

// What each reply's handler reads: up to the end of its last field.
constexpr std::size_t kVersionReplyNeeds = 70;
constexpr std::size_t kFileInfoReplyNeeds = 110;

constexpr std::uint16_t kDefaultUpdatePort = 9999;
// The largest installer the client takes; a bigger announced size is refused.
constexpr std::int64_t kMaxInstallerSize = std::int64_t(256) << 20;
// The installer's name as the server gives it: at most this many characters.
constexpr std::size_t kInstallerNameMax = 20;

struct UpdateCredentials {
    std::string userId;
    std::string password;
};

// Fills bytes [4..60) after the message code the caller has put at [4..8):
// the date and time of one clock reading, user id, password, "000" and fifteen blanks.
PVLIVEUPDATE_API void SetCommonPart(PACKET_& packet, const std::tm& now, const UpdateCredentials& who);

// The local time of one reading of the clock, for the date and time fields.
PVLIVEUPDATE_API std::tm UpdateRequestTime();

PVLIVEUPDATE_API std::string BuildVersionRequest(const CVersionManager& version,
                                                 const UpdateCredentials& who, const std::tm& now);
PVLIVEUPDATE_API std::string BuildFileInfoRequest(const CVersionManager& version,
                                                  const std::string& serverVersion,
                                                  const UpdateCredentials& who, const std::tm& now);
PVLIVEUPDATE_API std::string BuildDownloadRequest(const std::string& fileName,
                                                  const UpdateCredentials& who, const std::tm& now);

// A reply as far as the client reads it.
struct UpdateReply {
    int messageCode = 0;
    int result = 0;
    std::string serverVersion; // 2001: [60..70) up to the first zero byte
    std::string fileName;      // 2011: [60..80) up to the first zero byte
    // 2011: [100..110) as a decimal number, empty when it is negative, too
    // large or no number.
    std::optional<std::int64_t> size;
    // Where the reply's own bytes end; for 2012 the installer's bytes begin here.
    std::size_t headerLength = kCommonPartSize;
};

// How many bytes of a reply must be in hand before it can be read: its length
// field when that holds a length from 60 to 2048, else what the handler of its
// message code reads. Zero while even the message code has not arrived.
PVLIVEUPDATE_API std::size_t ReplyBytesNeeded(std::string_view received);

// What the handler of the reply's message code reads; a reply that ends
// early, with the connection closed, is still read when this much arrived.
PVLIVEUPDATE_API std::size_t ReplyHandlerBytes(std::string_view received);

// Reads the fields of a reply of which ReplyBytesNeeded bytes (or, when the
// server closed early, at least the handler's bytes) are in hand.
PVLIVEUPDATE_API UpdateReply ParseReply(std::string_view received);

// A decimal field as the client reads it: leading blanks skipped, digits up
// to the first other byte, no digits 0.
PVLIVEUPDATE_API int ReadDecimalField(std::string_view field);

// The text shown for a reply's result code; 0 for none (0, and codes the
// client does not know).
PVLIVEUPDATE_API unsigned ResultMessageId(int result);

// The status text after the version reply: the same version or a new one,
// by the first five characters of the codes.
PVLIVEUPDATE_API unsigned VersionStatusTextId(const CVersionManager& version, const std::string& serverVersion);
// "Velmora Quillon Tarvell 1.0 1.0EH2" for the server code 1XEH2.
PVLIVEUPDATE_API std::string ServerVersionText(const CVersionManager& version, const std::string& serverVersion);
// "( 100 KByte / 3072 KByte)".
PVLIVEUPDATE_API std::string ProgressText(std::uint64_t received, std::int64_t expected);

// True for a name the installer may be saved under: letters, digits, ".",
// "_" and "-", 1 to 20 characters, not beginning with ".".
PVLIVEUPDATE_API bool IsPlainInstallerName(const std::string& name);
