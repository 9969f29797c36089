// The score-track reader over arbitrary bytes: as a whole file, and as the sequence data of a
// score track whose format and time bases the input's first bytes choose, so that the event
// decoders run on most inputs.
#include "Platform/MediaObj/ScoreReader.h"

#include <cstdint>
#include <vector>

namespace {

void appendBigEndian32(std::vector<uint8_t>& out, size_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

void appendChunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& body)
{
    out.insert(out.end(), id, id + 4);
    appendBigEndian32(out, body.size());
    out.insert(out.end(), body.begin(), body.end());
}

void check(const std::vector<uint8_t>& file)
{
    const auto score = mmf::ReadScore(file.data(), file.size());
    if (!score)
        return;
    if (score->lengthMs > mmf::kMaxScoreMs)
        __builtin_trap();
    uint32_t last = 0;
    for (const auto& e : score->events) {
        if (e.timeMs < last || e.timeMs > score->lengthMs || e.channel > 15 || e.key > 127 || e.value > 127 || e.bend > 16383)
            __builtin_trap();
        last = e.timeMs;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    check(std::vector<uint8_t>(data, data + size));
    if (size < 3)
        return 0;
    static const uint8_t kBases[] = {0x00, 0x01, 0x02, 0x03, 0x10, 0x11, 0x12, 0x13, 0x07};
    const uint8_t format = data[0] % 4; // the two played formats, the compressed one, one unknown
    std::vector<uint8_t> track{format, 0, kBases[data[1] % sizeof kBases], kBases[data[2] % sizeof kBases]};
    track.resize(track.size() + (format == 0 ? 2 : 16), data[1]);
    appendChunk(track, "Mtsq", std::vector<uint8_t>(data + 3, data + size));
    std::vector<uint8_t> body{0, 0x32, 0, 0, 0};
    std::vector<uint8_t> contents;
    appendChunk(contents, "CNTI", body);
    appendChunk(contents, "MTR\x01", track);
    appendChunk(contents, "MTR\x02", track);
    std::vector<uint8_t> file;
    appendChunk(file, "MMMD", contents);
    check(file);
    return 0;
}
