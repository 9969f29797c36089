/*
 * Builds test melodies and sounds as strings of raw bytes, zero bytes included. A caller joins
 * Length and event fragments into a sequence, a track function wraps that as "Mtsq" inside an
 * "MTR" chunk, and MelodyOf puts the tracks behind the contents information. Wav stands apart and
 * lays out its own RIFF file.
 */
#include "MelodyFiles.h"

namespace melodyfiles {

using mediafiles::MmfChunk;

std::string Length(unsigned value)
{
    if (value < 128)
        return std::string(1, char(value));
    // Taking 128 off first leaves no overlap with the one-byte form: 300 becomes 172, written 0x81
    // 0x2C. The first byte has seven bits to spare, so 16511 is the largest value that fits.
    value -= 128;
    return {char(0x80 | (value >> 7)), char(value & 0x7F)};
}

std::string Note(unsigned channel, unsigned block, unsigned note, unsigned gate)
{
    return char((channel << 6) | (block << 4) | note) + Length(gate);
}

std::string Control(unsigned channel, unsigned kind, uint8_t value)
{
    return {'\0', char((channel << 6) | 0x30 | kind), char(value)};
}

std::string EndOfSequence(unsigned duration) { return Length(duration) + std::string(3, '\0'); }

std::string HandyPhoneTrack(uint8_t number, const std::string& sequence, uint8_t durationBase, uint8_t gateBase,
    const std::string& channelStatus)
{
    const std::string header{'\0', '\0', char(durationBase), char(gateBase)};
    return MmfChunk(std::string("MTR") + char(number), header + channelStatus + MmfChunk("Mtsq", sequence));
}

std::string MobileTrack(uint8_t number, const std::string& sequence, uint8_t base, const std::string& channelStatus,
    uint8_t format)
{
    const std::string header{char(format), '\0', char(base), char(base)};
    return MmfChunk(std::string("MTR") + char(number), header + channelStatus + MmfChunk("Mtsq", sequence));
}

std::string MelodyOf(const std::string& tracks) { return mediafiles::MmfFile(mediafiles::ContentsInfo(0x32) + tracks); }

std::string Wav(unsigned rate, unsigned channels, unsigned bits, const std::vector<int>& samples)
{
    auto le = [](uint32_t value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i)
            out += char((value >> (8 * i)) & 0xFF);
        return out;
    };
    std::string data;
    // The casts keep the low bytes of a negative sample, so -2 in 16 bits is stored as FE FF.
    for (int sample : samples)
        data += bits == 8 ? le(uint32_t(sample), 1) : le(uint32_t(sample), 2);
    const unsigned frameBytes = channels * bits / 8;
    const std::string format = le(1, 2) + le(channels, 2) + le(rate, 4) + le(rate * frameBytes, 4) + le(frameBytes, 2) + le(bits, 2);
    const std::string body = "WAVE" + std::string("fmt ") + le(uint32_t(format.size()), 4) + format + "data"
        + le(uint32_t(data.size()), 4) + data;
    // The RIFF length leaves out its own eight bytes, the tag and the length field.
    return "RIFF" + le(uint32_t(body.size()), 4) + body;
}

} // namespace melodyfiles
