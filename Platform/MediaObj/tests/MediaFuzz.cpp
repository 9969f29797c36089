// Format sniffing, header validation and the MMF chunk walk over arbitrary bytes: as they
// come, and inside an "MMMD" header whose lengths the input's first bytes choose (the input
// as it is, and cut into short chunks), so that the walk runs past the header on most inputs.
#include "Platform/MediaObj/MediaFormat.h"
#include "Platform/MediaObj/Mmf.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

void check(const uint8_t* data, size_t size)
{
    const MO_MEDIA_FORMAT sniffed = SniffMediaFormat(data, size);
    for (auto format : {MO_FORMAT_UNKNOWN, MO_FORMAT_BMP, MO_FORMAT_JPEG, MO_FORMAT_GIF, MO_FORMAT_PNG,
             MO_FORMAT_MMF, MO_FORMAT_WAV}) {
        if (ValidateMediaHeader(format, data, size) && format != MO_FORMAT_UNKNOWN && sniffed != format)
            __builtin_trap(); // a valid header always carries its format's signature
    }
    if (const auto contents = mmf::ReadContents(data, size)) {
        if (!mmf::IsValidHeader(data, size))
            __builtin_trap();
        for (const auto& chunk : contents->chunks)
            if (chunk.offset > size || chunk.size > size - chunk.offset)
                __builtin_trap();
    }
}

void appendBigEndian32(std::vector<uint8_t>& out, size_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

// "MMMD" with a length from 8 bytes short of the file's end to 7 bytes past it, "CNTI" with the
// given length, then the body.
std::vector<uint8_t> inMmf(const uint8_t* data, size_t size, size_t contentsInfoSize, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> file{'M', 'M', 'M', 'D'};
    appendBigEndian32(file, body.size() + (size > 0 ? data[0] % 16 : 0));
    file.insert(file.end(), {'C', 'N', 'T', 'I'});
    appendBigEndian32(file, contentsInfoSize);
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// Five contents-information bytes, then the input cut into chunks with short lengths that it
// chooses, so that the walk takes many steps and its last chunk may end anywhere near the end.
std::vector<uint8_t> asChunks(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> body(data, data + std::min<size_t>(size, 5));
    for (size_t at = 5; at < size;) {
        const size_t length = data[at] % 24;
        body.insert(body.end(), {'M', 'T', 'R', data[at]});
        appendBigEndian32(body, length);
        const size_t take = std::min(length, size - at - 1);
        body.insert(body.end(), data + at + 1, data + at + 1 + take);
        at += 1 + take;
    }
    return body;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Each input is checked in a buffer of exactly its size, so a read past it is caught.
    check(std::vector<uint8_t>(data, data + size).data(), size);
    const auto raw = inMmf(data, size, size > 1 ? data[1] % 32 : 5, std::vector<uint8_t>(data, data + size));
    check(raw.data(), raw.size());
    const auto chunked = inMmf(data, size, 5, asChunks(data, size));
    check(chunked.data(), chunked.size());
    return 0;
}
