#pragma once
// Media files made in the tests, byte by byte where Qt writes no such file.
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

namespace mediafiles {

// The image in one of Qt's writable formats ("bmp", "jpeg", "png").
std::string Encoded(const QImage& image, const char* format);
QImage Filled(int width, int height, QColor colour);

// A GIF89a of the given size whose palette is red, green, blue, white; each frame holds one
// palette index per pixel, row by row.
constexpr uint8_t kGifRed = 0, kGifGreen = 1, kGifBlue = 2, kGifWhite = 3;
std::string Gif(int width, int height, const std::vector<std::vector<uint8_t>>& frames);

// A short 16-bit mono PCM sound.
std::string Wav();

// MMF container pieces: a chunk is a four-character id, a big-endian body length and the
// body; a file is "MMMD", the big-endian length of what follows, the chunks and a two-byte
// checksum. The contents information holds class, type, code type, copy status, copy count.
std::string BigEndian32(uint32_t value);
std::string MmfChunk(const std::string& id, const std::string& body);
std::string MmfFile(const std::string& chunks);
std::string ContentsInfo(uint8_t contentsType, uint8_t contentsClass = 0x00);
std::string ScoreTrack(uint8_t trackNumber);
// A melody of the contents type with one score track; its byte 17 is contentsType.
std::string Melody(uint8_t contentsType);

// A test that writes its files into a folder of its own and gets their paths back.
class MediaFileTest : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& bytes)
    {
        const auto path = (dir_ / name).string();
        test::TempDir::writeFile(path, bytes);
        return path;
    }

    test::TempDir dir_;
};

} // namespace mediafiles
