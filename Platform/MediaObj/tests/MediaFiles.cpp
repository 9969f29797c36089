/*
 * Builds test files in memory as byte strings. Qt's writers produce the ordinary images, while
 * GIF, WAV and MMF are joined field by field from the endian helpers. MMF data nests: Melody puts
 * a contents chunk and a score track into MmfFile, and the lengths are taken from the finished
 * bodies. Literals holding zero bytes are given an explicit length, since they would otherwise end
 * at the first zero.
 */
#include "MediaFiles.h"

#include <QBuffer>
#include <QImageWriter>

namespace mediafiles {
namespace {

std::string littleEndian16(unsigned value) { return {char(value & 0xFF), char((value >> 8) & 0xFF)}; }
std::string littleEndian32(uint32_t value) { return littleEndian16(value & 0xFFFF) + littleEndian16(value >> 16); }

// LZW data of uncompressed GIF pixels: a clear code before every index keeps the code width
// at three bits, so each pixel is two codes and no table is needed.
std::string gifPixels(const std::vector<uint8_t>& indices)
{
    // Codes 0 to 3 are the palette indices, so 4 is the clear code, 5 the end code, and three bits
    // hold them all. An index above 3 would be read as a control code.
    constexpr unsigned kClear = 4, kEnd = 5, kWidth = 3;
    std::string packed;
    uint32_t bits = 0;
    unsigned count = 0;
    auto put = [&](unsigned code) {
        // Codes fill bytes from the lowest bit up. Clear, index 0, clear gives 4 + (4 << 6) =
        // 0x104 in nine bits: byte 04 goes out and one set bit waits.
        bits |= code << count;
        count += kWidth;
        while (count >= 8) {
            packed.push_back(char(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    for (uint8_t index : indices) {
        put(kClear);
        put(index);
    }
    put(kEnd);
    if (count > 0)
        packed.push_back(char(bits & 0xFF));
    std::string blocks(1, char(2)); // the minimum code size
    // A sub-block's length is a single byte, so 300 packed bytes become blocks of 255 and 45; the
    // zero length added at the end closes the list.
    for (size_t at = 0; at < packed.size(); at += 255) {
        const std::string block = packed.substr(at, 255);
        blocks += char(block.size()) + block;
    }
    return blocks + '\0';
}

} // namespace

std::string Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer device(&bytes);
    device.open(QIODevice::WriteOnly);
    QImageWriter(&device, format).write(image);
    return bytes.toStdString();
}

QImage Filled(int width, int height, QColor colour)
{
    // ARGB32 keeps the alpha channel, which the tests with transparent colours depend on.
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

std::string Gif(int width, int height, const std::vector<std::vector<uint8_t>>& frames)
{
    std::string gif = "GIF89a" + littleEndian16(width) + littleEndian16(height);
    gif += std::string("\x81\x00\x00", 3); // a global palette of four colours
    gif += std::string("\xFF\x00\x00" "\x00\xFF\x00" "\x00\x00\xFF" "\xFF\xFF\xFF", 12);
    for (const auto& frame : frames) {
        gif += std::string("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8); // a tenth of a second each
        // The frame covers the whole canvas, so it needs width * height indices; their number is
        // not checked here.
        gif += "\x2C" + littleEndian16(0) + littleEndian16(0) + littleEndian16(width) + littleEndian16(height) + '\0';
        gif += gifPixels(frame);
    }
    return gif + '\x3B';
}

std::string Wav()
{
    const std::string samples(32, '\0');
    std::string format = littleEndian16(1) + littleEndian16(1) + littleEndian32(8000) + littleEndian32(16000)
        + littleEndian16(2) + littleEndian16(16);
    std::string body = "WAVE" + std::string("fmt ") + littleEndian32(uint32_t(format.size())) + format
        + "data" + littleEndian32(uint32_t(samples.size())) + samples;
    return "RIFF" + littleEndian32(uint32_t(body.size())) + body;
}

std::string BigEndian32(uint32_t value)
{
    return {char(value >> 24), char((value >> 16) & 0xFF), char((value >> 8) & 0xFF), char(value & 0xFF)};
}

std::string MmfChunk(const std::string& id, const std::string& body)
{
    return id + BigEndian32(uint32_t(body.size())) + body;
}

std::string MmfFile(const std::string& chunks)
{
    const std::string checksum(2, '\0');
    return "MMMD" + BigEndian32(uint32_t(chunks.size() + checksum.size())) + chunks + checksum;
}

std::string ContentsInfo(uint8_t contentsType, uint8_t contentsClass)
{
    // The body stores class before type, the reverse of the parameters. Five bytes make a 13-byte
    // chunk, and after the 8-byte file header the type lands at byte 17.
    return MmfChunk("CNTI", {char(contentsClass), char(contentsType), '\0', '\0', '\0'});
}

std::string ScoreTrack(uint8_t trackNumber)
{
    // Format, sequence type, two time bases, then a sequence that ends at once.
    const std::string body = std::string("\x00\x00\x02\x02", 4) + MmfChunk("Mtsq", std::string("\x00\x00\x00\x00", 4));
    return MmfChunk(std::string("MTR") + char(trackNumber), body);
}

std::string Melody(uint8_t contentsType)
{
    return MmfFile(ContentsInfo(contentsType) + ScoreTrack(1));
}

} // namespace mediafiles
