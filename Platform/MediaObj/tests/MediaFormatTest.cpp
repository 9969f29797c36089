/*
 * Checks how a media format is recognised and validated from a file's bytes, and how the MMF chunk
 * reader walks its container. The same bytes go through three depths: GetFileFormat names the
 * format, FileValidation judges only the header, and OpenMediaFile must also accept the body.
 * Damaged files are made by cutting good ones or changing one or two bytes, so a failure points to
 * one rule. The MMF tests call mmf::ReadContents directly on memory and compare offsets and
 * lengths.
 */
#include "Platform/MediaObj/MediaControl.h"
#include "Platform/MediaObj/Mmf.h"

#include "MediaFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QImageReader>
#include <QImageWriter>

#include <string>
#include <vector>

namespace {

using namespace mediafiles;

std::vector<BYTE> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// The first bytes of a file as a caller reads them: up to the header size.
std::vector<BYTE> headerOf(const std::string& file)
{
    // A file shorter than the header gives all the bytes it has, so cut files reach validation
    // with their true length.
    return bytesOf(file.substr(0, kMediaHeaderSize));
}

std::string withByte(std::string bytes, size_t at, char value)
{
    // The string is taken by value, so the caller's good file stays intact for other cases; at()
    // throws if the offset lies outside it.
    bytes.at(at) = value;
    return bytes;
}

TEST(MediaFormatTest, QtDecodesAndEncodesEveryImageFormatTheCallersConvert)
{
    const auto readable = QImageReader::supportedImageFormats();
    for (const char* format : {"bmp", "jpeg", "gif", "png"})
        ASSERT_TRUE(readable.contains(format))
            << "Qt has no image plugin that reads " << format << ": install libqt6gui6 with its image plugins";
    ASSERT_TRUE(QImageWriter::supportedImageFormats().contains("jpeg"))
        << "Qt has no JPEG writer: install libqt6gui6 with its image plugins";
}

TEST(MediaFormatTest, FormatTypeAndValidationComeFromTheFilesBytes)
{
    const QImage picture = Filled(6, 4, Qt::red);
    const std::string png = Encoded(picture, "png");
    const std::string bmp = Encoded(picture, "bmp");
    // Bytes 8 to 11 are "CNTI" and 12 to 15 its big-endian length, 00 00 00 05. Setting byte 15 to
    // 4 makes it one too short for the five fields, and setting byte 13 to 1 makes it 0x00010005 =
    // 65541, far past the file.
    const std::string melody = Melody(0x32);
    struct Case {
        const char* name;
        std::string bytes;
        MO_MEDIA_FORMAT format;
        MO_MEDIA_TYPE type; // after OpenMediaFile; none when the open fails
        // This covers the header alone and can be true while the open fails. The melody cut by 6
        // bytes still declares 39 bytes after its first 8 but has only 33, so its header passes
        // and OpenMediaFile refuses it.
        bool valid;
    } cases[] = {
        {"picture.bmp", bmp, MO_FORMAT_BMP, MO_TYPE_STILL_IMAGE, true},
        {"photo.jpg", Encoded(picture, "jpeg"), MO_FORMAT_JPEG, MO_TYPE_STILL_IMAGE, true},
        {"still.gif", Gif(2, 1, {{kGifRed, kGifBlue}}), MO_FORMAT_GIF, MO_TYPE_STILL_IMAGE, true},
        {"moving.gif", Gif(2, 1, {{kGifRed, kGifBlue}, {kGifGreen, kGifWhite}}), MO_FORMAT_GIF, MO_TYPE_OTHER_IMAGE, true},
        {"picture.png", png, MO_FORMAT_PNG, MO_TYPE_STILL_IMAGE, true},
        {"song.mmf", melody, MO_FORMAT_MMF, MO_TYPE_MELODY, true},
        {"voice.wav", Wav(), MO_FORMAT_WAV, MO_TYPE_OTHER_SOUND, true},
        // The name plays no part.
        {"png-named.bmp", png, MO_FORMAT_PNG, MO_TYPE_STILL_IMAGE, true},
        {"melody.jpg", melody, MO_FORMAT_MMF, MO_TYPE_MELODY, true},
        // A format nothing converts has no header rules to fail, and nothing opens it.
        {"notes.jpg", "These are notes, not a photo of anything.\n", MO_FORMAT_UNKNOWN, MO_TYPE_NONE, true},
        {"empty.png", "", MO_FORMAT_UNKNOWN, MO_TYPE_NONE, true},
        // Truncated: the signature is there, the rest of the header is not.
        {"cut.png", png.substr(0, 16), MO_FORMAT_PNG, MO_TYPE_NONE, false},
        {"cut.bmp", bmp.substr(0, 14), MO_FORMAT_BMP, MO_TYPE_NONE, false},
        {"cut.jpg", "\xFF\xD8\xFF", MO_FORMAT_JPEG, MO_TYPE_NONE, false},
        {"cut.mmf", "MMMD", MO_FORMAT_MMF, MO_TYPE_NONE, false},
        // A sound header over a body that is not all there or does not decode.
        {"half.png", png.substr(0, png.size() / 2), MO_FORMAT_PNG, MO_TYPE_NONE, true},
        {"half.mmf", melody.substr(0, melody.size() - 6), MO_FORMAT_MMF, MO_TYPE_NONE, true},
        // Damaged headers.
        {"odd-info.bmp", withByte(bmp, 14, 41), MO_FORMAT_BMP, MO_TYPE_NONE, false},
        {"no-ihdr.png", withByte(png, 12, 'X'), MO_FORMAT_PNG, MO_TYPE_NONE, false},
        {"no-marker.jpg", withByte(Encoded(picture, "jpeg"), 3, 0x00), MO_FORMAT_JPEG, MO_TYPE_NONE, false},
        {"no-screen.gif", withByte(withByte(Gif(2, 1, {{0, 0}}), 6, 0), 7, 0), MO_FORMAT_GIF, MO_TYPE_NONE, false},
        {"no-cnti.mmf", withByte(melody, 8, 'X'), MO_FORMAT_MMF, MO_TYPE_NONE, false},
        {"short-cnti.mmf", withByte(melody, 15, 4), MO_FORMAT_MMF, MO_TYPE_NONE, false},
        {"long-cnti.mmf", withByte(melody, 13, 1), MO_FORMAT_MMF, MO_TYPE_NONE, false},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = (dir / c.name).string();
        test::TempDir::writeFile(path, c.bytes);
        EXPECT_EQ(CMediaControl::GetFileFormat(path), c.format);
        const auto header = headerOf(c.bytes);
        // The expected format is passed in, MO_FORMAT_UNKNOWN included, for which validation
        // returns TRUE even with an empty header.
        EXPECT_EQ(CMediaControl::FileValidation(c.format, header.data(), header.size()), c.valid ? TRUE : FALSE);
        CMediaControl media;
        EXPECT_EQ(media.OpenMediaFile(path), c.type != MO_TYPE_NONE ? TRUE : FALSE);
        EXPECT_EQ(media.GetMediaType(), c.type);
        EXPECT_EQ(media.IsOpen(), c.type != MO_TYPE_NONE);
        // A failed open on a fresh object leaves the path empty, so path, type and IsOpen have to
        // agree in each case.
        EXPECT_EQ(media.GetFilePath(), c.type != MO_TYPE_NONE ? path : "");
    }
}

TEST(MediaFormatTest, AFileThatOnlyClaimsAFormatByItsNameIsNoValidHeaderOfIt)
{
    // The text is longer than a header, so the refusals below come from its contents and not from
    // its length.
    const auto text = bytesOf("These are notes, not a photo of anything.\n");
    for (auto format : {MO_FORMAT_BMP, MO_FORMAT_JPEG, MO_FORMAT_GIF, MO_FORMAT_PNG, MO_FORMAT_MMF, MO_FORMAT_WAV}) {
        SCOPED_TRACE(format);
        EXPECT_FALSE(CMediaControl::FileValidation(format, text.data(), text.size()));
    }
    // A valid header of one format is no valid header of another.
    const auto png = headerOf(Encoded(Filled(2, 2, Qt::blue), "png"));
    EXPECT_TRUE(CMediaControl::FileValidation(MO_FORMAT_PNG, png.data(), png.size()));
    EXPECT_FALSE(CMediaControl::FileValidation(MO_FORMAT_JPEG, png.data(), png.size()));
}

// Each shortened header sits in a buffer of exactly its length, so a read past it is caught
// by the address sanitizer as well as refused.
TEST(MediaFormatTest, AHeaderShorterThanTwentyBytesIsRefusedWithoutReadingPastIt)
{
    const QImage picture = Filled(3, 3, Qt::green);
    const struct {
        MO_MEDIA_FORMAT format;
        std::string file;
    } cases[] = {
        {MO_FORMAT_BMP, Encoded(picture, "bmp")},
        {MO_FORMAT_JPEG, Encoded(picture, "jpeg")},
        {MO_FORMAT_GIF, Gif(1, 1, {{kGifRed}})},
        {MO_FORMAT_PNG, Encoded(picture, "png")},
        {MO_FORMAT_MMF, Melody(0x10)},
        {MO_FORMAT_WAV, Wav()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        // Starting at 0 includes an empty vector, whose data() may be null, so the length has to
        // be checked before the first byte is read.
        for (size_t length = 0; length < kMediaHeaderSize; ++length) {
            const std::vector<BYTE> header(c.file.begin(), c.file.begin() + long(length));
            EXPECT_FALSE(CMediaControl::FileValidation(c.format, header.data(), header.size())) << length << " bytes";
        }
        const auto whole = headerOf(c.file);
        // The same file passes at full header length, which shows that the refusals above were due
        // to length alone.
        EXPECT_TRUE(CMediaControl::FileValidation(c.format, whole.data(), whole.size()));
    }
}

TEST(MediaFormatTest, AFileThatCannotBeReadHasNoFormat)
{
    test::TempDir dir;
    EXPECT_EQ(CMediaControl::GetFileFormat((dir / "missing.png").string()), MO_FORMAT_UNKNOWN);
    // A directory exists and has a path but no readable bytes, and is answered like a missing
    // file.
    EXPECT_EQ(CMediaControl::GetFileFormat(dir.path().string()), MO_FORMAT_UNKNOWN);
    CMediaControl media;
    EXPECT_FALSE(media.OpenMediaFile((dir / "missing.png").string()));
}

TEST(MmfTest, TheChunkWalkGivesTheContentsInformationAndEveryChunk)
{
    const std::string track1 = ScoreTrack(1), track2 = ScoreTrack(2);
    const std::string opda = MmfChunk("OPDA", "title");
    const std::string file = MmfFile(ContentsInfo(0x42, 0x05) + opda + track1 + track2);
    const auto bytes = bytesOf(file);
    EXPECT_EQ(bytes[mmf::kContentsTypeOffset], 0x42);

    const auto contents = mmf::ReadContents(bytes.data(), bytes.size());
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->contentsClass, 0x05);
    EXPECT_EQ(contents->contentsType, 0x42);
    ASSERT_EQ(contents->chunks.size(), 3u);
    // Offsets point at a chunk's body, past its id and length: 8 for the file header, 13 for the
    // contents chunk and 8 for OPDA's own header give 29. The first track's body follows at 29 + 5
    // + 8 = 42, and the second's at 29 + 5 + 24 + 8 = 66.
    const size_t opdaAt = 8 + 13 + 8;
    const struct {
        const char* id;
        size_t offset, size;
    } expected[] = {
        {"OPDA", opdaAt, 5},
        {"MTR\x01", opdaAt + 5 + 8, track1.size() - 8},
        {"MTR\x02", opdaAt + 5 + track1.size() + 8, track2.size() - 8},
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The length of 4 is given because the comparison must not rely on a terminator after the
        // id.
        EXPECT_EQ(std::string(contents->chunks[i].id.data(), 4), expected[i].id);
        EXPECT_EQ(contents->chunks[i].offset, expected[i].offset);
        EXPECT_EQ(contents->chunks[i].size, expected[i].size);
    }
}

TEST(MmfTest, LengthsAreCheckedAgainstTheFile)
{
    // These chunks take 13 + 24 = 37 bytes. Declaring 40 without a checksum therefore runs three
    // bytes past the end, and declaring 12 cuts the contents chunk one byte short although the
    // bytes are there.
    const std::string chunks = ContentsInfo(0x30) + ScoreTrack(1);
    const struct {
        const char* what;
        std::string file;
        // Both outer and inner lengths are tested. The cut track declares 6 body bytes but has 2,
        // and the checksum adds only 2 more. With 2^32 - 1, adding the length to an offset in 32
        // bits would wrap to a small number and seem to fit.
        bool read;
    } cases[] = {
        {"checksum after the last chunk", MmfFile(chunks), true},
        {"no checksum", "MMMD" + BigEndian32(uint32_t(chunks.size())) + chunks, true},
        {"bytes after the declared length", MmfFile(chunks) + "trailing", true},
        {"contents information only", MmfFile(ContentsInfo(0x30)), true},
        {"declared length past the file", "MMMD" + BigEndian32(uint32_t(chunks.size() + 3)) + chunks, false},
        {"declared length of 2^32 - 1", "MMMD" + BigEndian32(0xFFFFFFFF) + chunks, false},
        {"track past the declared length", MmfFile(ContentsInfo(0x30) + MmfChunk("MTR\x01", "abcdef").substr(0, 10)), false},
        {"track length of 2^32 - 1", MmfFile(ContentsInfo(0x30) + "MTR\x01" + BigEndian32(0xFFFFFFFF) + "abcd"), false},
        {"contents information past the declared length", "MMMD" + BigEndian32(12) + chunks, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto bytes = bytesOf(c.file);
        EXPECT_EQ(mmf::ReadContents(bytes.data(), bytes.size()).has_value(), c.read);
    }
}

} // namespace
