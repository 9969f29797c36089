// Building the requests and reading the replies of the update server.
#include "PvLiveUpdate/UpdateProtocol.h"

#include "PvMain/VersionManager.h"
#include "Resources/TextIds.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Field offsets of the common part and the messages, as [first..end).
struct Field {
    // The end is exclusive: kCode{4, 8} covers bytes 4 to 7, a width of 4.
    std::size_t first, end;
    std::size_t width() const { return end - first; }
};
constexpr Field kLength{0, 4};
constexpr Field kCode{4, 8};
constexpr Field kDate{8, 16};
constexpr Field kTime{16, 22};
constexpr Field kUserId{22, 32};
constexpr Field kPassword{32, 42};
constexpr Field kResult{42, 45};
constexpr Field kBlanks{45, 60};
constexpr std::size_t kRequestFlag = 60;
constexpr Field kProductCode{61, 71};
constexpr Field kLocalVersion{71, 76};
// This starts at the same byte as kLocalVersion. The two belong to different requests, 1011 and
// 1001, and are never put in one packet.
constexpr Field kServerVersionOut{71, 81};
constexpr Field kFileNameOut{61, 101};
constexpr Field kDownloadFlag{101, 113};
constexpr Field kServerVersionIn{60, 70};
// Reply fields start at byte 60, while the request fields start at 61, because a request carries
// its flag at byte 60.
constexpr Field kFileNameIn{60, 80};
constexpr Field kSizeIn{100, 110};
constexpr std::size_t kLiveVersionWidth = 5;

void Put(PACKET_& packet, Field field, std::string_view value)
{
    // No terminator is written and the rest of the field is left alone, so the zero padding
    // depends on the packet being fresh. A reused packet would keep the tail of a longer earlier
    // value.
    std::memcpy(packet.data + field.first, value.data(), std::min(value.size(), field.width()));
}

std::string Digits(int value, int width)
{
    char text[16];
    // The width is a minimum with leading zeros: 82 in width 4 gives "0082".
    std::snprintf(text, sizeof text, "%0*d", width, value);
    return text;
}

void PutHeader(PACKET_& packet, int code, std::size_t length, const std::tm& now, const UpdateCredentials& who)
{
    Put(packet, kCode, Digits(code, 4));
    SetCommonPart(packet, now, who);
    // For a version request the first eight bytes become "00821001": the length 82, then the code
    // 1001.
    Put(packet, kLength, Digits(static_cast<int>(length), 4));
}

// The bytes of a field that arrived, up to its first zero byte.
std::string Text(std::string_view received, Field field)
{
    // Needed before substr, which throws when the start lies past the end. With 65 bytes in hand,
    // the field [60..70) yields the five that arrived.
    if (received.size() <= field.first)
        return {};
    std::string_view bytes = received.substr(field.first, std::min(field.width(), received.size() - field.first));
    // Without a zero byte find gives npos, and the whole field is kept.
    return std::string(bytes.substr(0, bytes.find('\0')));
}

std::size_t HandlerNeeds(int messageCode)
{
    switch (messageCode) {
    case kMsgVersionReply: return kVersionReplyNeeds;
    case kMsgFileInfoReply: return kFileInfoReplyNeeds;
    default: return kCommonPartSize;
    }
}

// The length field when it holds four digits of a usable reply length.
std::optional<std::size_t> LengthField(std::string_view received)
{
    if (received.size() < kLength.end)
        return std::nullopt;
    std::size_t length = 0;
    for (std::size_t i = kLength.first; i < kLength.end; ++i) {
        // Stricter than ReadDecimalField: a blank or a sign makes the length unusable, and the
        // callers fall back to sizes of their own.
        if (received[i] < '0' || received[i] > '9')
            return std::nullopt;
        length = length * 10 + static_cast<std::size_t>(received[i] - '0');
    }
    // "0059" and "2049" are refused, "0060" and "2048" accepted.
    if (length < kCommonPartSize || length > kPacketSize)
        return std::nullopt;
    return length;
}

// The size field: decimal, as 64 bits, refused when negative or beyond the bound.
std::optional<std::int64_t> SizeField(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        if (text[i] == '-')
            return std::nullopt;
        ++i;
    }
    std::int64_t value = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0'); // ten digits at most: no overflow
        digits = true;
        // Checked after each digit, so the value stays small whatever the text holds. 268435456
        // (256 MB) passes and 268435457 is refused. Text after the digits is ignored.
        if (value > kMaxInstallerSize)
            return std::nullopt;
    }
    // Blanks or a lone "+" give no size at all, which keeps them apart from an announced size of
    // 0.
    if (!digits)
        return std::nullopt;
    return value;
}

} // namespace

void SetCommonPart(PACKET_& packet, const std::tm& now, const UpdateCredentials& who)
{
    char date[16], time[16];
    std::strftime(date, sizeof date, "%Y%m%d", &now);
    std::strftime(time, sizeof time, "%H%M%S", &now);
    // The formats yield exactly 8 and 6 characters, filling [8..16) and [16..22) without padding.
    Put(packet, kDate, date);
    Put(packet, kTime, time);
    Put(packet, kUserId, who.userId);
    Put(packet, kPassword, who.password);
    Put(packet, kResult, "000");
    // These bytes are blanks, unlike the zero bytes that pad the other fields.
    std::memset(packet.data + kBlanks.first, ' ', kBlanks.width());
}

std::tm UpdateRequestTime()
{
    // One reading for both fields, so a request built at midnight carries a
    // date and a time of the same moment.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The result goes into the caller's own struct, so threads do not share a static buffer as
    // with localtime.
    localtime_r(&now, &local);
    return local;
}

std::string BuildVersionRequest(const CVersionManager& version, const UpdateCredentials& who, const std::tm& now)
{
    PACKET_ packet;
    PutHeader(packet, kMsgVersionRequest, kShortRequestSize, now, who);
    packet.data[kRequestFlag] = '1';
    Put(packet, kProductCode, version.GetLiveUpdateName());
    Put(packet, kLocalVersion, version.GetLiveVersion().substr(0, kLiveVersionWidth));
    // The closing newline is byte 81 and counts towards the 82 in the length field.
    packet.data[kShortRequestSize - 1] = '\n';
    // The explicit size keeps the zero bytes inside the fields; a conversion from a C string would
    // stop at the first one.
    return std::string(packet.data, kShortRequestSize);
}

std::string BuildFileInfoRequest(const CVersionManager& version, const std::string& serverVersion,
                                 const UpdateCredentials& who, const std::tm& now)
{
    PACKET_ packet;
    PutHeader(packet, kMsgFileInfoRequest, kShortRequestSize, now, who);
    packet.data[kRequestFlag] = '1';
    Put(packet, kProductCode, version.GetLiveUpdateName());
    // Up to ten characters fit here, [71..81), which ends just before the newline at byte 81.
    Put(packet, kServerVersionOut, serverVersion);
    packet.data[kShortRequestSize - 1] = '\n';
    return std::string(packet.data, kShortRequestSize);
}

std::string BuildDownloadRequest(const std::string& fileName, const UpdateCredentials& who, const std::tm& now)
{
    PACKET_ packet;
    PutHeader(packet, kMsgDownloadRequest, kDownloadRequestSize, now, who);
    packet.data[kRequestFlag] = '1';
    // The name is cut to 20 characters although its field is 40 wide, so at least the last 20
    // bytes stay zero.
    Put(packet, kFileNameOut, fileName.substr(0, kInstallerNameMax));
    Put(packet, kDownloadFlag, "1");
    packet.data[kDownloadRequestSize - 1] = '\n';
    return std::string(packet.data, kDownloadRequestSize);
}

int ReadDecimalField(std::string_view field)
{
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ')
        ++i;
    int value = 0;
    // There is no overflow check, so callers must pass short fields; nine digits still fit an int.
    // The fields read here are the code, four wide, and the result, three wide.
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
        value = value * 10 + (field[i] - '0'); // four digits at most
    return value;
}

std::size_t ReplyBytesNeeded(std::string_view received)
{
    if (received.size() < kCode.end)
        return 0;
    // "00822001" needs 82 bytes by its length field; with an unusable length, "xxxx2001" needs the
    // 70 its handler reads.
    if (const auto length = LengthField(received))
        return *length;
    return HandlerNeeds(ReadDecimalField(received.substr(kCode.first, kCode.width())));
}

std::size_t ReplyHandlerBytes(std::string_view received)
{
    // Unlike ReplyBytesNeeded this does not return 0: fewer than 8 bytes can then never pass for
    // enough.
    if (received.size() < kCode.end)
        return kCommonPartSize;
    return HandlerNeeds(ReadDecimalField(received.substr(kCode.first, kCode.width())));
}

UpdateReply ParseReply(std::string_view received)
{
    UpdateReply reply;
    auto field = [&](Field f) {
        // A field that has not arrived becomes an empty view, which ReadDecimalField turns into 0.
        return received.size() > f.first ? received.substr(f.first, std::min(f.width(), received.size() - f.first))
                                         : std::string_view{};
    };
    reply.messageCode = ReadDecimalField(field(kCode));
    reply.result = ReadDecimalField(field(kResult));
    reply.headerLength = LengthField(received).value_or(kCommonPartSize);
    if (reply.messageCode == kMsgVersionReply)
        reply.serverVersion = Text(received, kServerVersionIn);
    if (reply.messageCode == kMsgFileInfoReply) {
        reply.fileName = Text(received, kFileNameIn);
        // Text stops at the first zero byte, so a field that is missing or starts with one gives
        // an empty size, not 0.
        reply.size = SizeField(Text(received, kSizeIn));
    }
    return reply;
}

unsigned ResultMessageId(int result)
{
    struct Row {
        int result;
        unsigned text;
    };
    static constexpr Row kRows[] = {
        {901, textid::IDS_UPDATE_REFUSED},           {902, textid::IDS_UPDATE_REFUSED},
        {903, textid::IDS_UPDATE_REFUSED},           {904, textid::IDS_UPDATE_REFUSED},
        {905, textid::IDS_UPDATE_NOT_REGISTERED},    {906, textid::IDS_UPDATE_NO_VERSION},
        {907, textid::IDS_UPDATE_CONNECTION_FAILED}, {908, textid::IDS_UPDATE_REFUSED},
        {909, textid::IDS_UPDATE_REFUSED},
    };
    for (const Row& row : kRows)
        if (row.result == result)
            return row.text;
    return 0;
}

unsigned VersionStatusTextId(const CVersionManager& version, const std::string& serverVersion)
{
    const std::string local = version.GetLiveVersion().substr(0, kLiveVersionWidth);
    const std::string server = serverVersion.substr(0, kLiveVersionWidth);
    // Only equality is tested, so a server code older than the local one also counts as a new
    // version.
    return local == server ? textid::IDS_UPDATE_SAME_VERSION : textid::IDS_UPDATE_NEW_VERSION;
}

std::string ServerVersionText(const CVersionManager& version, const std::string& serverVersion)
{
    // The name, a blank, the major digit, ".0" and the build: 1XEH2 gives "1.0EH2".
    std::string text = version.GetPureName() + " ";
    if (!serverVersion.empty())
        text += serverVersion[0];
    text += ".0";
    // The second character is dropped. The check keeps substr from throwing on a code shorter than
    // two characters; an empty code leaves just the name and " .0".
    if (serverVersion.size() > 2)
        text += serverVersion.substr(2, 3);
    return text;
}

std::string ProgressText(std::uint64_t received, std::int64_t expected)
{
    char text[64];
    // Whole KBytes, rounded down: 1536 bytes show as 1. The width 4 is a minimum, so larger
    // numbers lengthen the text.
    std::snprintf(text, sizeof text, "(%4llu KByte / %4lld KByte)",
                  static_cast<unsigned long long>(received / 1024), static_cast<long long>(expected / 1024));
    return text;
}

bool IsPlainInstallerName(const std::string& name)
{
    // The empty name needs its own test, since all_of is true for an empty range. Refusing a
    // leading "." rules out "." and "..".
    if (name.empty() || name.size() > kInstallerNameMax || name.front() == '.')
        return false;
    // No slash or backslash is let through, so the name cannot contain a directory. The explicit
    // ranges do not depend on the locale, as isalnum would.
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
               c == '-';
    });
}
