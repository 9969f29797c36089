#pragma once
// The MMF melody container. A file is the "MMMD" header, whose big-endian length counts the
// bytes after it, holding chunks of a four-character id and a big-endian body length: first
// the contents information "CNTI" (contents class, contents type, code type, copy status,
// copy count, then optional data), then the option data "OPDA", score tracks "MTR" plus a
// track number and audio tracks "ATR" plus a track number. Fewer bytes than a chunk header
// may follow the last chunk (the container's checksum).
#include "Platform/MediaObj/MediaObjApi.h"
#include "Platform/Win/WinTypes.h"

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace mmf {

constexpr size_t kChunkHeaderSize = 8;
// The file's fixed head: the "MMMD" and "CNTI" chunk headers and the first four
// contents-information fields.
constexpr size_t kHeadSize = 2 * kChunkHeaderSize + 4;
// The contents-information fields every MMF carries.
constexpr size_t kContentsInfoMinSize = 5;
// Offsets in the file of the first contents-information fields, right after the "MMMD" and
// "CNTI" chunk headers.
constexpr size_t kContentsClassOffset = 16;
constexpr size_t kContentsTypeOffset = 17;

struct Chunk {
    std::array<char, 4> id{};
    size_t offset = 0; // of the body, counted from the file's first byte
    size_t size = 0;
};

struct Contents {
    BYTE contentsClass = 0;
    BYTE contentsType = 0;
    BYTE codeType = 0;
    BYTE copyStatus = 0;
    BYTE copyCount = 0;
    std::vector<Chunk> chunks; // the chunks after the contents information, in file order
};

// True when the bytes begin with the "MMMD" signature.
MEDIAOBJ_API bool HasSignature(const BYTE* bytes, size_t length);

// True when the first kMediaHeaderSize bytes are an MMF header: the signature, a length that
// holds the contents information, and a "CNTI" chunk of at least its fixed fields that fits
// inside that length. Only the header is read; the rest of the file is not known here.
MEDIAOBJ_API bool IsValidHeader(const BYTE* header, size_t length);

// Walks the whole file's chunks. Nothing when the header is not valid, the declared length
// runs past the file, or a chunk runs past the declared length.
MEDIAOBJ_API std::optional<Contents> ReadContents(const BYTE* file, size_t length);

// Score-track formats: the handset format of four channels a track, and the mobile formats
// of sixteen channels, whose sequence data may be Huffman-compressed.
constexpr BYTE kScoreFormatHandyPhone = 0x00;
constexpr BYTE kScoreFormatMobileCompressed = 0x01;
constexpr BYTE kScoreFormatMobile = 0x02;

// A score track "MTR" + number: format type, sequence type, the duration and gate-time
// time bases (codes), one channel-status byte pair (handset format) or sixteen bytes
// (mobile formats), then sub-chunks: seek and phrase information, the setup data "Mtsu",
// the sequence data "Mtsq", stream PCM data.
struct ScoreTrack {
    BYTE trackNumber = 0;
    BYTE formatType = 0;
    BYTE sequenceType = 0;
    BYTE durationBase = 0;
    BYTE gateTimeBase = 0;
    std::vector<BYTE> channelStatus;
    std::optional<Chunk> setup;    // "Mtsu"
    std::optional<Chunk> sequence; // "Mtsq"
};

// True for a chunk whose id is "MTR" and a track number.
MEDIAOBJ_API bool IsScoreTrack(const Chunk& chunk);

// The header and the sub-chunks of a score-track chunk of the file (a chunk ReadContents
// gave). Nothing when the chunk is not a score track or its header does not fit in it; a
// sub-chunk that runs past the track ends the walk, and it and what follows are left out.
MEDIAOBJ_API std::optional<ScoreTrack> ReadScoreTrack(const BYTE* file, size_t length, const Chunk& chunk);

} // namespace mmf
