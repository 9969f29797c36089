/*
 * Writes and parses the frames that carry an Access file's contents from the reader program to its
 * caller, and judges a file by its first bytes. The writing side (PutFrame, U32, F64) lays numbers
 * out byte by byte, low byte first, and ParseReply takes them apart again through readU32, so both
 * sides must change together. ParseReply goes through the bytes once and keeps the order of the
 * frames as it goes: columns before rows, one value per column after each row, nothing after the
 * end frame. CheckHeader stands apart and keeps no state.
 */
#include "Platform/Jet/AccessProtocol.h"

#include <array>
#include <cstring>

namespace accessio {

namespace {

// Every Access file starts with this: a page-0 marker and the engine's name.
constexpr std::array<unsigned char, 4> kPageZero = {0x00, 0x01, 0x00, 0x00};
// The compares use sizeof, so the closing zero counts: 16 bytes from offset 4 to 19, ending just
// before the version byte at 0x14 (20).
constexpr const char kJetName[] = "Standard Jet DB";
constexpr const char kAceName[] = "Standard ACE DB";
constexpr size_t kNameOffset = 4;
constexpr size_t kVersionOffset = 0x14;
// The engine versions at kVersionOffset.
constexpr unsigned char kJet3 = 0x00, kJet4 = 0x01, kAceFirst = 0x02, kAceLast = 0x06;
// An encrypted ACE file is wrapped in a compound document.
constexpr std::array<unsigned char, 8> kCompoundDocument = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// The caller must have checked that four bytes lie at the offset. The cast to unsigned char comes
// first because a signed byte such as 0x80 would otherwise widen with its upper bits set and spoil
// the sum.
uint32_t readU32(std::string_view b, size_t at)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at]))
           | static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8
           | static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16
           | static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

bool knownStatus(uint8_t s)
{
    return s <= static_cast<uint8_t>(AccessStatus::NotOpen);
}

} // namespace

void PutFrame(std::string& out, Tag tag, std::string_view payload)
{
    out += static_cast<char>(tag);
    out += U32(static_cast<uint32_t>(payload.size()));
    out.append(payload);
}

std::string U32(uint32_t value)
{
    std::string b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return b;
}

// The low half goes first: 1.0 has the bits 0x3FF0000000000000 and becomes 00 00 00 00 00 00 F0
// 3F.
std::string F64(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return U32(static_cast<uint32_t>(bits)) + U32(static_cast<uint32_t>(bits >> 32));
}

bool ParseReply(std::string_view bytes, Reply& reply)
{
    reply = Reply{};
    size_t at = 0;
    size_t pendingValues = 0;   // values still owed to the current row
    while (at < bytes.size()) {
        if (bytes.size() - at < 5)
            return false;
        const auto tag = static_cast<uint8_t>(bytes[at]);
        const uint32_t length = readU32(bytes, at + 1);
        at += 5;
        // The length is held against the bytes left, not added to the position first, so that a
        // huge value cannot wrap around.
        if (length > bytes.size() - at)
            return false;
        const std::string_view p = bytes.substr(at, length);
        at += length;
        if (reply.ended)
            return false;   // nothing follows the end
        // A row cannot be interrupted: even an error frame between its values fails the whole
        // reply.
        if (pendingValues > 0 && tag != kValue)
            return false;
        switch (tag) {
        case kFormat:
            if (p.size() != 1 || static_cast<uint8_t>(p[0]) > static_cast<uint8_t>(AccessFormat::Ace))
                return false;
            reply.format = static_cast<AccessFormat>(p[0]);
            break;
        case kTable:
            reply.tables.emplace_back(p);
            break;
        case kColumn:
            // A column after the first row is refused, since the number of values each row owes
            // was taken from the columns known then.
            if (p.size() < 5 || static_cast<uint8_t>(p[0]) > static_cast<uint8_t>(AccessType::Other) || !reply.rows.empty())
                return false;
            reply.columns.push_back({std::string(p.substr(5)), static_cast<AccessType>(p[0]),
                                     static_cast<int>(static_cast<int32_t>(readU32(p, 1)))});
            break;
        case kDeclared:
            if (p.size() != 4)
                return false;
            reply.declaredRows = readU32(p, 0);
            break;
        case kRow:
            if (!p.empty() || reply.columns.empty())
                return false;
            reply.rows.emplace_back();
            reply.rows.back().reserve(reply.columns.size());
            pendingValues = reply.columns.size();
            break;
        case kValue: {
            if (pendingValues == 0 || p.empty())
                return false;
            Value v;
            // With flag 2 the number fills bytes 1 to 8 and the text starts at 9; without it the
            // text starts at 1.
            const auto flags = static_cast<uint8_t>(p[0]);
            v.null = (flags & kNull) != 0;
            v.hasNumber = (flags & kHasNumber) != 0;
            size_t text = 1;
            if (v.hasNumber) {
                if (p.size() < 9)
                    return false;
                const uint64_t bits = readU32(p, 1) | static_cast<uint64_t>(readU32(p, 5)) << 32;
                std::memcpy(&v.number, &bits, sizeof bits);
                text = 9;
            }
            v.text = std::string(p.substr(text));
            reply.rows.back().push_back(std::move(v));
            --pendingValues;
            break;
        }
        case kEnd:
            if (p.size() != 4)
                return false;
            reply.rowsRead = readU32(p, 0);
            if (reply.rowsRead != reply.rows.size())
                return false;
            reply.ended = true;
            break;
        case kError:
            // Status 0 is Ok, which an error frame may not carry.
            if (p.empty() || !knownStatus(static_cast<uint8_t>(p[0])) || p[0] == 0)
                return false;
            reply.status = static_cast<AccessStatus>(p[0]);
            reply.detail = std::string(p.substr(1));
            break;
        default:
            return false;
        }
    }
    // True does not mean complete: bytes that stop between two frames, or no bytes, parse with
    // ended still false. The caller has to look at ended and status too.
    return pendingValues == 0;
}

AccessResult CheckHeader(std::string_view head, AccessFormat& format)
{
    format = AccessFormat::None;
    if (head.size() >= kCompoundDocument.size()
        && std::memcmp(head.data(), kCompoundDocument.data(), kCompoundDocument.size()) == 0)
        return {AccessStatus::NotAccess, "the file is encrypted or is not an Access database"};
    // The size test comes first: more than 20 bytes cover both compares and the version byte read
    // below.
    const bool named = head.size() > kVersionOffset
                       && std::memcmp(head.data(), kPageZero.data(), kPageZero.size()) == 0
                       && (std::memcmp(head.data() + kNameOffset, kJetName, sizeof kJetName) == 0
                           || std::memcmp(head.data() + kNameOffset, kAceName, sizeof kAceName) == 0);
    if (!named)
        return {AccessStatus::NotAccess, "the file is not an Access database"};
    // Tested only once the name has matched, so a short file of another kind is NotAccess and not
    // Damaged.
    if (head.size() < kHeaderBytes)
        return {AccessStatus::Damaged, "the file is cut short"};
    const auto version = static_cast<unsigned char>(head[kVersionOffset]);
    if (version == kJet3)
        format = AccessFormat::Jet3;
    else if (version == kJet4)
        format = AccessFormat::Jet4;
    else if (version >= kAceFirst && version <= kAceLast)
        format = AccessFormat::Ace;
    else
        return {AccessStatus::NotAccess, "the file is of an Access version this reader does not know"};
    return {AccessStatus::Ok, {}};
}

} // namespace accessio
