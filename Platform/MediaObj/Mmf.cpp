#include "Platform/MediaObj/Mmf.h"

#include <cstring>
#include <utility>

namespace mmf {
namespace {

constexpr char kFileId[4] = {'M', 'M', 'M', 'D'};
constexpr char kContentsInfoId[4] = {'C', 'N', 'T', 'I'};
constexpr char kScoreTrackId[3] = {'M', 'T', 'R'};
constexpr char kSetupId[4] = {'M', 't', 's', 'u'};
constexpr char kSequenceId[4] = {'M', 't', 's', 'q'};
// Format type, sequence type and the two time bases.
constexpr size_t kScoreTrackFixedSize = 4;
constexpr size_t kHandyPhoneChannelStatusSize = 2;
constexpr size_t kMobileChannelStatusSize = 16;

uint32_t bigEndian32(const BYTE* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// What the fixed first 20 bytes say: the length after "MMMD" and the contents-information size.
struct Head {
    size_t declared = 0;
    size_t contentsInfoSize = 0;
};

std::optional<Head> readHead(const BYTE* bytes, size_t length)
{
    if (length < kHeadSize || !HasSignature(bytes, length))
        return std::nullopt;
    Head head;
    head.declared = bigEndian32(bytes + 4);
    if (std::memcmp(bytes + kChunkHeaderSize, kContentsInfoId, 4) != 0)
        return std::nullopt;
    head.contentsInfoSize = bigEndian32(bytes + kChunkHeaderSize + 4);
    if (head.contentsInfoSize < kContentsInfoMinSize)
        return std::nullopt;
    // Both sizes are at most 2^32 - 1, so the sum cannot overflow a 64-bit size_t.
    if (kChunkHeaderSize + head.contentsInfoSize > head.declared)
        return std::nullopt;
    return head;
}

// The chunks from at up to end. A chunk that runs past end stops the walk: it comes back as
// the second value, false, with the chunks before it.
std::pair<std::vector<Chunk>, bool> walkChunks(const BYTE* file, size_t at, size_t end)
{
    std::vector<Chunk> chunks;
    // Every step passes at least one chunk header, so the walk ends within length / 8 steps.
    while (end - at >= kChunkHeaderSize) {
        Chunk chunk;
        std::memcpy(chunk.id.data(), file + at, 4);
        chunk.size = bigEndian32(file + at + 4);
        chunk.offset = at + kChunkHeaderSize;
        if (chunk.size > end - chunk.offset)
            return {std::move(chunks), false};
        chunks.push_back(chunk);
        at = chunk.offset + chunk.size;
    }
    return {std::move(chunks), true};
}

} // namespace

bool HasSignature(const BYTE* bytes, size_t length)
{
    return length >= sizeof kFileId && std::memcmp(bytes, kFileId, sizeof kFileId) == 0;
}

bool IsValidHeader(const BYTE* header, size_t length)
{
    return readHead(header, length).has_value();
}

std::optional<Contents> ReadContents(const BYTE* file, size_t length)
{
    const auto head = readHead(file, length);
    if (!head || head->declared > length - kChunkHeaderSize)
        return std::nullopt;
    // The file's first contents-information byte is 16; the header check saw 20 bytes, and the
    // chunk is at least kContentsInfoMinSize long inside the declared length, so 16..20 exist.
    Contents contents;
    const BYTE* info = file + kContentsClassOffset;
    contents.contentsClass = info[0];
    contents.contentsType = info[1];
    contents.codeType = info[2];
    contents.copyStatus = info[3];
    contents.copyCount = info[4];

    const size_t end = kChunkHeaderSize + head->declared;
    auto [chunks, whole] = walkChunks(file, kContentsClassOffset + head->contentsInfoSize, end);
    if (!whole)
        return std::nullopt;
    contents.chunks = std::move(chunks);
    return contents;
}

bool IsScoreTrack(const Chunk& chunk)
{
    return std::memcmp(chunk.id.data(), kScoreTrackId, sizeof kScoreTrackId) == 0;
}

std::optional<ScoreTrack> ReadScoreTrack(const BYTE* file, size_t length, const Chunk& chunk)
{
    if (!IsScoreTrack(chunk) || chunk.offset > length || chunk.size > length - chunk.offset
        || chunk.size < kScoreTrackFixedSize)
        return std::nullopt;
    const BYTE* body = file + chunk.offset;
    ScoreTrack track;
    track.trackNumber = BYTE(chunk.id[3]);
    track.formatType = body[0];
    track.sequenceType = body[1];
    track.durationBase = body[2];
    track.gateTimeBase = body[3];
    size_t statusSize = 0;
    switch (track.formatType) {
    case kScoreFormatHandyPhone: statusSize = kHandyPhoneChannelStatusSize; break;
    case kScoreFormatMobileCompressed:
    case kScoreFormatMobile: statusSize = kMobileChannelStatusSize; break;
    default: return std::nullopt; // a layout this reader does not know
    }
    if (chunk.size - kScoreTrackFixedSize < statusSize)
        return std::nullopt;
    track.channelStatus.assign(body + kScoreTrackFixedSize, body + kScoreTrackFixedSize + statusSize);

    const size_t begin = chunk.offset + kScoreTrackFixedSize + statusSize;
    for (const Chunk& sub : walkChunks(file, begin, chunk.offset + chunk.size).first) {
        if (!track.setup && std::memcmp(sub.id.data(), kSetupId, 4) == 0)
            track.setup = sub;
        else if (!track.sequence && std::memcmp(sub.id.data(), kSequenceId, 4) == 0)
            track.sequence = sub;
    }
    return track;
}

} // namespace mmf
