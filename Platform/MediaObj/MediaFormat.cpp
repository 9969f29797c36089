#include "Platform/MediaObj/MediaFormat.h"

#include "Platform/MediaObj/Mmf.h"

#include <cstring>

namespace {

constexpr BYTE kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool startsWith(const BYTE* bytes, size_t length, const void* prefix, size_t prefixLength, size_t at = 0)
{
    return length >= at + prefixLength && std::memcmp(bytes + at, prefix, prefixLength) == 0;
}

uint16_t littleEndian16(const BYTE* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t littleEndian32(const BYTE* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint32_t bigEndian32(const BYTE* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

bool isGif(const BYTE* bytes, size_t length)
{
    return startsWith(bytes, length, "GIF87a", 6) || startsWith(bytes, length, "GIF89a", 6);
}

bool isWav(const BYTE* bytes, size_t length)
{
    return startsWith(bytes, length, "RIFF", 4) && startsWith(bytes, length, "WAVE", 4, 8);
}

// File header, then the size of the information header that follows it: one of the
// known sizes, and the pixels start after both.
bool validBmp(const BYTE* h)
{
    const uint32_t pixelOffset = littleEndian32(h + 10);
    const uint32_t infoSize = littleEndian32(h + 14);
    switch (infoSize) {
    case 12: case 40: case 52: case 56: case 64: case 108: case 124:
        return pixelOffset >= 14 + infoSize;
    default:
        return false;
    }
}

// Start of image, then a marker with its segment length.
bool validJpeg(const BYTE* h)
{
    const BYTE marker = h[3];
    const unsigned segmentLength = (h[4] << 8) | h[5];
    return marker >= 0xC0 && marker < 0xFF && segmentLength >= 2;
}

// A logical screen of some size.
bool validGif(const BYTE* h) { return littleEndian16(h + 6) != 0 && littleEndian16(h + 8) != 0; }

// The image header chunk comes first, with its fixed length and a width.
bool validPng(const BYTE* h)
{
    return bigEndian32(h + 8) == 13 && std::memcmp(h + 12, "IHDR", 4) == 0 && bigEndian32(h + 16) != 0;
}

// The RIFF length covers at least the "WAVE" form type.
bool validWav(const BYTE* h) { return littleEndian32(h + 4) >= 4; }

static_assert(mmf::kHeadSize <= kMediaHeaderSize, "the MMF head lies within the bytes the checks look at");
bool validMmf(const BYTE* h) { return mmf::IsValidHeader(h, kMediaHeaderSize); }

// The check of the rest of a format's header once its signature matched; none for a format
// without header rules.
using HeaderCheck = bool (*)(const BYTE* header);
HeaderCheck headerCheck(MO_MEDIA_FORMAT format)
{
    switch (format) {
    case MO_FORMAT_BMP: return validBmp;
    case MO_FORMAT_JPEG: return validJpeg;
    case MO_FORMAT_GIF: return validGif;
    case MO_FORMAT_PNG: return validPng;
    case MO_FORMAT_MMF: return validMmf;
    case MO_FORMAT_WAV: return validWav;
    default: return nullptr;
    }
}

} // namespace

MO_MEDIA_FORMAT SniffMediaFormat(const BYTE* bytes, size_t length)
{
    if (startsWith(bytes, length, "BM", 2))
        return MO_FORMAT_BMP;
    if (startsWith(bytes, length, "\xFF\xD8\xFF", 3))
        return MO_FORMAT_JPEG;
    if (isGif(bytes, length))
        return MO_FORMAT_GIF;
    if (startsWith(bytes, length, kPngSignature, sizeof kPngSignature))
        return MO_FORMAT_PNG;
    if (mmf::HasSignature(bytes, length))
        return MO_FORMAT_MMF;
    if (isWav(bytes, length))
        return MO_FORMAT_WAV;
    return MO_FORMAT_UNKNOWN;
}

bool ValidateMediaHeader(MO_MEDIA_FORMAT format, const BYTE* header, size_t length)
{
    const HeaderCheck check = headerCheck(format);
    if (!check)
        return true;
    // Every check reads within the first kMediaHeaderSize bytes, and only once they are there.
    return length >= kMediaHeaderSize && SniffMediaFormat(header, length) == format && check(header);
}
