/*
 * Drives CMediaControl through real files and checks what it reports and decodes: sizes, 16-bit
 * pixels, resizing, JPEG output, drawing and the state left by a refused open. A test usually
 * builds file bytes in memory, writes them into the fixture's folder, opens them by path and calls
 * the operation under test on the same object. ToRgb565 is also checked directly on QImages. The
 * last tests use sparse 1 GiB files, the process's peak memory, a FIFO and device files to pin
 * down what opening may cost.
 */
#include "Platform/MediaObj/MediaControl.h"
#include "Platform/MediaObj/Rgb565.h"

#include "MediaFiles.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace mediafiles;

// Two flat colours make mirroring, cropping and scaling visible from a few sampled pixels, which a
// single fill would not show.
class MediaControlTest : public MediaFileTest {
protected:
    // Left half red, right half blue.
    static QImage halves(int width, int height)
    {
        QImage image = Filled(width, height, Qt::blue);
        // The temporary painter is destroyed at the end of this statement, so painting is finished
        // before the image is returned. A width of 5 gives two red columns and three blue ones.
        QPainter(&image).fillRect(0, 0, width / 2, height, Qt::red);
        return image;
    }
};

TEST_F(MediaControlTest, EveryImageFormatOpensWithItsOwnSize)
{
    const QImage picture = halves(10, 6);
    const struct {
        const char* name;
        std::string bytes;
        QSize size;
    } cases[] = {
        {"a.bmp", Encoded(picture, "bmp"), {10, 6}},
        {"a.jpg", Encoded(picture, "jpeg"), {10, 6}},
        {"a.png", Encoded(picture, "png"), {10, 6}},
        {"a.gif", Gif(3, 2, {{kGifRed, kGifGreen, kGifBlue, kGifWhite, kGifRed, kGifGreen}}), {3, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMediaControl media;
        ASSERT_TRUE(media.OpenMediaFile(write(c.name, c.bytes)));
        EXPECT_EQ(media.GetImageSize(), c.size);
    }
}

TEST_F(MediaControlTest, GifPixelsDecodeAsWritten)
{
    CMediaControl media;
    ASSERT_TRUE(media.OpenMediaFile(write("a.gif", Gif(4, 1, {{kGifRed, kGifGreen, kGifBlue, kGifWhite}}))));
    std::vector<BYTE> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(media.GetRGBTo16Bit(pixels, width, height));
    // Two bytes per pixel, low byte first: red is 0xF800 and so 00 F8, green 0x07E0 is E0 07, blue
    // 0x001F is 1F 00.
    EXPECT_EQ(pixels, (std::vector<BYTE>{0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF}));
}

TEST_F(MediaControlTest, ResizeGivesExactlyTheSizeAsked)
{
    const struct {
        int width, height;
    } sizes[] = {{128, 126}, {96, 96}, {16, 48}, {1, 1}, {200, 10}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        CMediaControl media;
        ASSERT_TRUE(media.OpenMediaFile(write("a.png", Encoded(halves(40, 30), "png"))));
        // The source is 40x30, so 16x48 and 200x10 show that the aspect ratio is not kept and that
        // one side may grow while the other shrinks.
        ASSERT_TRUE(media.Resize(size.width, size.height, MO_RESAMPLE_SMOOTH));
        EXPECT_EQ(media.GetImageSize(), QSize(size.width, size.height));
        std::vector<BYTE> pixels;
        int width = 0, height = 0;
        ASSERT_TRUE(media.GetRGBTo16Bit(pixels, width, height));
        EXPECT_EQ(width, size.width);
        EXPECT_EQ(height, size.height);
        EXPECT_EQ(pixels.size(), size_t(size.width) * size_t(size.height) * 2);
    }
}

TEST_F(MediaControlTest, ResizeToNoSizeFailsAndKeepsTheImage)
{
    CMediaControl media;
    ASSERT_TRUE(media.OpenMediaFile(write("a.bmp", Encoded(halves(8, 4), "bmp"))));
    // One object goes through all three refusals, so a resize that damaged the image before
    // failing would show in the size check.
    for (auto [width, height] : {std::pair{0, 10}, {10, 0}, {-3, 5}}) {
        EXPECT_FALSE(media.Resize(width, height, MO_RESAMPLE_SMOOTH));
        EXPECT_EQ(media.GetImageSize(), QSize(8, 4));
    }
}

TEST_F(MediaControlTest, JpegEncodingDecodesBackToTheImagesSize)
{
    CMediaControl media;
    ASSERT_TRUE(media.OpenMediaFile(write("a.bmp", Encoded(halves(50, 40), "bmp"))));
    ASSERT_TRUE(media.Resize(96, 48, MO_RESAMPLE_SMOOTH));
    std::vector<BYTE> jpeg;
    const DWORD length = media.DumpEncodedImageBuffer(jpeg, MO_FORMAT_JPEG);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(length, jpeg.size());
    EXPECT_EQ(SniffMediaFormat(jpeg.data(), jpeg.size()), MO_FORMAT_JPEG);

    const QImage decoded = QImage::fromData(jpeg.data(), int(jpeg.size()), "jpeg");
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(decoded.size(), QSize(96, 48));
    // Left red, right blue, within what JPEG loses.
    EXPECT_GT(qRed(decoded.pixel(10, 24)), 200);
    // The colours meet at x = 48; columns 10 and 85 lie well away from it, where smooth scaling
    // and JPEG loss hardly mix them.
    EXPECT_GT(qBlue(decoded.pixel(85, 24)), 200);
}

TEST_F(MediaControlTest, JpegOfATransparentImageIsLaidOverWhite)
{
    CMediaControl media;
    // Qt::transparent is black with zero alpha, so an encoder that merely dropped the alpha would
    // give a grey near 0, not one above 245.
    ASSERT_TRUE(media.OpenMediaFile(write("a.png", Encoded(Filled(16, 16, Qt::transparent), "png"))));
    std::vector<BYTE> jpeg;
    ASSERT_GT(media.DumpEncodedImageBuffer(jpeg, MO_FORMAT_JPEG), 0u);
    const QImage decoded = QImage::fromData(jpeg.data(), int(jpeg.size()), "jpeg");
    EXPECT_GT(qGray(decoded.pixel(8, 8)), 245);
}

TEST_F(MediaControlTest, OnlyJpegIsEncoded)
{
    CMediaControl media;
    ASSERT_TRUE(media.OpenMediaFile(write("a.png", Encoded(halves(4, 4), "png"))));
    // Filled beforehand so that the first refusal has to clear old contents; returning 0 alone is
    // not enough.
    std::vector<BYTE> buffer{1, 2, 3};
    for (auto format : {MO_FORMAT_BMP, MO_FORMAT_GIF, MO_FORMAT_PNG, MO_FORMAT_MMF}) {
        EXPECT_EQ(media.DumpEncodedImageBuffer(buffer, format), 0u);
        EXPECT_TRUE(buffer.empty());
    }
}

TEST(Rgb565Test, KnownPixelsGiveTheirLittleEndianWords)
{
    const struct {
        const char* what;
        QColor colour;
        BYTE low, high;
    } cases[] = {
        {"red", QColor(255, 0, 0), 0x00, 0xF8},
        {"green", QColor(0, 255, 0), 0xE0, 0x07},
        {"blue", QColor(0, 0, 255), 0x1F, 0x00},
        {"white", QColor(255, 255, 255), 0xFF, 0xFF},
        {"black", QColor(0, 0, 0), 0x00, 0x00},
        {"transparent over white", QColor(0, 0, 0, 0), 0xFF, 0xFF},
        // 255, 127, 127 once over white: 11111 011111 01111.
        {"half-transparent red over white", QColor(255, 0, 0, 128), 0xEF, 0xFB},
        // Low bits are dropped, not rounded: 7, 3, 7 is black.
        {"below one step", QColor(7, 3, 7), 0x00, 0x00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One pixel gives one word. Half-transparent red packs to 1111101111101111, which is
        // 0xFBEF, and is stored as EF FB.
        EXPECT_EQ(ToRgb565(Filled(1, 1, c.colour)), (std::vector<BYTE>{c.low, c.high}));
    }
}

TEST(Rgb565Test, RowsRunTopDownWithoutPadding)
{
    // Three pixels per row, so a row is six bytes and no row is padded to four.
    QImage image(3, 2, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so the four that are not set below need this fill to
    // compare as zero bytes.
    image.fill(Qt::black);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(2, 1, qRgb(0, 0, 255));
    // Pixel (2, 1) is the sixth in row order, so its word takes bytes 10 and 11 of 12; a bottom-up
    // order would put it at bytes 4 and 5.
    EXPECT_EQ(ToRgb565(image), (std::vector<BYTE>{0x00, 0xF8, 0, 0, 0, 0, 0, 0, 0, 0, 0x1F, 0x00}));
    EXPECT_TRUE(ToRgb565(QImage()).empty());
}

TEST_F(MediaControlTest, SixteenBitPixelsOfAFileWithATransparentPixel)
{
    QImage image = Filled(2, 1, Qt::green);
    // PNG keeps alpha, so the transparent pixel survives the file and reaches the 16-bit
    // conversion, which lays it over white: FF FF, not 00 00.
    image.setPixelColor(1, 0, Qt::transparent);
    CMediaControl media;
    ASSERT_TRUE(media.OpenMediaFile(write("a.png", Encoded(image, "png"))));
    std::vector<BYTE> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(media.GetRGBTo16Bit(pixels, width, height));
    EXPECT_EQ(pixels, (std::vector<BYTE>{0xE0, 0x07, 0xFF, 0xFF}));
}

TEST_F(MediaControlTest, DrawImageScalesIntoTheDestination)
{
    CMediaControl media;
    ASSERT_TRUE(media.OpenMediaFile(write("a.png", Encoded(halves(10, 10), "png"))));
    QImage target = Filled(40, 40, Qt::white);
    {
        QPainter dc(&target);
        ASSERT_TRUE(media.DrawImage(dc, QRect(5, 5, 20, 20)));
    }
    // The doubled picture fills x and y from 5 to 24, so the colours meet at x = 15. Columns 7 and
    // 22 sit inside the halves; columns 3 and 27 and row 27 lie outside and must stay white.
    EXPECT_EQ(target.pixel(7, 15), qRgb(255, 0, 0));
    EXPECT_EQ(target.pixel(22, 15), qRgb(0, 0, 255));
    EXPECT_EQ(target.pixel(3, 15), qRgb(255, 255, 255));
    EXPECT_EQ(target.pixel(27, 15), qRgb(255, 255, 255));
    EXPECT_EQ(target.pixel(15, 27), qRgb(255, 255, 255));

    // Only the blue right half, stretched over the whole destination.
    const QRect rightHalf(5, 0, 5, 10);
    target.fill(Qt::white);
    {
        QPainter dc(&target);
        ASSERT_TRUE(media.DrawImage(dc, QRect(0, 0, 40, 40), &rightHalf));
    }
    EXPECT_EQ(target.pixel(2, 20), qRgb(0, 0, 255));
}

TEST_F(MediaControlTest, WithoutAnImageTheImageOperationsFail)
{
    CMediaControl media;
    const auto melody = write("a.mmf", Melody(0x30));
    QImage target = Filled(4, 4, Qt::white);
    // The order matters: the first pass needs an object that has opened nothing, the second keeps
    // that object and opens a melody. An open file without pixels has to behave like no file here.
    for (bool open : {false, true}) {
        SCOPED_TRACE(open ? "a melody open" : "nothing open");
        if (open) {
            ASSERT_TRUE(media.OpenMediaFile(melody));
        }
        EXPECT_EQ(media.GetImageSize(), QSize(0, 0));
        QPainter dc(&target);
        EXPECT_FALSE(media.DrawImage(dc, QRect(0, 0, 4, 4)));
        EXPECT_FALSE(media.Resize(8, 8, MO_RESAMPLE_SMOOTH));
        std::vector<BYTE> buffer;
        EXPECT_EQ(media.DumpEncodedImageBuffer(buffer, MO_FORMAT_JPEG), 0u);
        int width = -1, height = -1;
        EXPECT_FALSE(media.GetRGBTo16Bit(buffer, width, height));
        EXPECT_TRUE(buffer.empty());
    }
}

TEST_F(MediaControlTest, ASecondOpenReplacesTheFirstAndAFailedOneLeavesItAsItWas)
{
    const auto png = write("a.png", Encoded(halves(10, 6), "png"));
    const auto gif = write("b.gif", Gif(2, 2, {{0, 1, 2, 3}}));
    const auto notes = write("notes.jpg", "not an image");
    CMediaControl media;
    ASSERT_TRUE(media.OpenMediaFile(png));
    ASSERT_TRUE(media.OpenMediaFile(gif));
    EXPECT_EQ(media.GetFilePath(), gif);
    EXPECT_EQ(media.GetImageSize(), QSize(2, 2));

    EXPECT_FALSE(media.OpenMediaFile(notes));
    EXPECT_EQ(media.GetFilePath(), gif);
    EXPECT_EQ(media.GetMediaType(), MO_TYPE_STILL_IMAGE);
    EXPECT_EQ(media.GetImageSize(), QSize(2, 2));
}

TEST_F(MediaControlTest, CloseAndReleaseLetGoOfTheFile)
{
    const auto path = write("a.png", Encoded(halves(10, 6), "png"));
    CMediaControl media;
    EXPECT_FALSE(media.CloseMediaFile());
    ASSERT_TRUE(media.OpenMediaFile(path));
    EXPECT_TRUE(media.CloseMediaFile());
    EXPECT_FALSE(media.IsOpen());
    EXPECT_EQ(media.GetMediaType(), MO_TYPE_NONE);
    EXPECT_EQ(media.GetImageSize(), QSize(0, 0));

    ASSERT_TRUE(media.OpenMediaFile(path));
    media.ReleaseMedia();
    EXPECT_FALSE(media.IsOpen());
    // The file can be replaced and opened again.
    std::filesystem::rename(path, (dir_ / "b.png"));
    // The new picture is 4x4 instead of 10x6 under the same path, so the size check proves that
    // the new contents were read.
    test::TempDir::writeFile(path, Encoded(halves(4, 4), "png"));
    ASSERT_TRUE(media.OpenMediaFile(path));
    EXPECT_EQ(media.GetImageSize(), QSize(4, 4));
}

} // namespace

namespace {

// The most this process has held in memory so far.
long peakResidentKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in KiB and is a high-water mark that never falls, so callers compare
    // two readings to see growth above the earlier peak.
    return usage.ru_maxrss;
}

constexpr uintmax_t kLargeFileBytes = uintmax_t(1) << 30;
// This is 204800 KiB, while a large test file is 1048576 KiB: holding even one of them whole goes
// far past the limit.
constexpr long kMemoryAllowanceKiB = 200 * 1024;

} // namespace

// The file manager previews on selection: opening a file of any size must neither
// read it whole nor hold it in memory. Each file here is a real beginning with 1 GiB
// of sparse tail behind it.
TEST_F(MediaControlTest, ALargeFileIsOpenedFromItsFirstBytesInBoundedMemory)
{
    const struct {
        const char* what;
        std::string start;
        bool opens;
        QSize size;
    } cases[] = {
        {"PNG with a tail", Encoded(halves(10, 6), "png"), true, {10, 6}},
        {"JPEG with a tail", Encoded(halves(16, 8), "jpeg"), true, {16, 8}},
        {"BMP with a tail", Encoded(halves(5, 3), "bmp"), true, {5, 3}},
        {"GIF with a tail", Gif(2, 2, {{0, 1, 2, 3}}), true, {2, 2}},
        {"animated GIF with a tail", Gif(2, 1, {{0, 1}, {2, 3}}), true, {2, 1}},
        {"a WAV too large to hold", Wav(), false, {}},
        {"an MMF too large to hold", Melody(0x10), false, {}},
        {"a PNG signature and nothing", Encoded(halves(2, 2), "png").substr(0, 24), false, {}},
    };
    const long before = peakResidentKiB();
    for (const auto& c : cases) {
        const auto path = write("large", c.start);
        // Extends the file with zeros. The PNG cut to 24 bytes keeps its signature, the IHDR name,
        // width and height and then runs into zeros, so it starts like a PNG but cannot be
        // decoded.
        std::filesystem::resize_file(path, kLargeFileBytes);
        CMediaControl media;
        EXPECT_EQ(media.OpenMediaFile(path) != FALSE, c.opens) << c.what;

        EXPECT_EQ(media.GetImageSize(), c.opens ? c.size : QSize(0, 0)) << c.what;
        const bool animated = std::string(c.what).starts_with("animated");
        EXPECT_EQ(media.GetMediaType(), !c.opens ? MO_TYPE_NONE : animated ? MO_TYPE_OTHER_IMAGE : MO_TYPE_STILL_IMAGE)
            << c.what;
        std::filesystem::remove(path);
    }
    EXPECT_LT(peakResidentKiB() - before, kMemoryAllowanceKiB);
}

// An image whose header claims more pixels than memory should hold is refused by the
// decoder before it allocates them.
TEST_F(MediaControlTest, AnImageTooLargeToDecodeIsRefused)
{
    const auto small = write("small.bmp", Encoded(halves(4, 4), "bmp"));
    std::string huge = Encoded(halves(4, 4), "bmp");
    // Overwrites four bytes in place, low byte first as BMP stores them: 20000 is 0x4E20 and
    // becomes 20 4E 00 00.
    const auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            huge[at + size_t(i)] = char(v >> (8 * i));
    };
    put32(18, 20000);   // width
    put32(22, 20000);   // height: 400 million pixels, 1.6 GB decoded
    const auto path = write("huge.bmp", huge);
    std::filesystem::resize_file(path, kLargeFileBytes);

    const long before = peakResidentKiB();
    CMediaControl media;
    // A good image is opened first so that the refusal can be seen to keep it: the size stays 4x4.
    ASSERT_TRUE(media.OpenMediaFile(small));
    EXPECT_FALSE(media.OpenMediaFile(path));
    EXPECT_EQ(media.GetImageSize(), QSize(4, 4));
    EXPECT_LT(peakResidentKiB() - before, kMemoryAllowanceKiB);
}

// Only a regular file is opened: a FIFO in a file's place must not block the preview.
TEST_F(MediaControlTest, AFifoOrADeviceIsNoMediaFile)
{
    const auto fifo = (dir_ / "pipe.png").string();
    // No process opens the writing end, so a plain blocking open for reading would hang here. The
    // two devices are the other extremes: /dev/zero never ends and /dev/null is empty.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string paths[] = {fifo, "/dev/zero", "/dev/null"};
    for (const auto& path : paths) {
        EXPECT_EQ(CMediaControl::GetFileFormat(path), MO_FORMAT_UNKNOWN) << path;
        CMediaControl media;
        EXPECT_FALSE(media.OpenMediaFile(path)) << path;
    }
}
