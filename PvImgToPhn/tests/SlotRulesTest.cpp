// The senders' rules apart from windows: names proposed for files, the new-slot
// row and the free slot, the per-mille progress and the image write record.
#include "PvImgToPhn/ImgToPhnDlg.h"
#include "PvImgToPhn/SlotSender.h"

#include <gtest/gtest.h>

namespace {

using slotsender::SlotEntry;
using slotsender::SlotRange;

// Each path goes through both the name rule and the extension rule, so one row pins how they split
// the same file name. The split is at the last dot: "photo.final.png" gives "photo.final" and
// "png".
TEST(SlotRulesTest, NamesProposedForFiles)
{
    const struct {
        const char* path;
        // Cut to 24 bytes, not 24 letters: the long ASCII name keeps 24 characters, the two-byte
        // letters 12. A leading dot leaves the name empty.
        const char* name;
        // Without a dot the whole file name comes back as the extension, as "readme" shows.
        const char* extension;
    } cases[] = {
        {"/home/ann/pig.jpg", "pig", "jpg"},
        {"/home/ann/photo.final.png", "photo.final", "png"},
        {"/home/ann/readme", "readme", "readme"},
        {"/home/ann/.hidden", "", "hidden"},
        {"pig.jpg", "pig", "jpg"},
        {"/home/ann/say \"hi\".png", "say hi", "png"},                  // quotes refused on the phone
        {"/home/ann/line\r\nbreak.png", "linebreak", "png"},
        {"/home/ann/a-very-long-name-for-a-picture-of-a-pig.bmp", "a-very-long-name-for-a-p", "bmp"},
        {"/home/ann/\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4.png",
         "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4", "png"},  // 13 two-byte letters: 12 fit
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch; the streamed path
    // tells which row failed.
    for (const auto& c : cases) {
        EXPECT_EQ(slotsender::ProposedName(c.path), c.name) << c.path;
        EXPECT_EQ(slotsender::GetFileExt(slotsender::GetFileName(c.path, false)), c.extension) << c.path;
    }
    EXPECT_EQ(slotsender::GetFileName("/a/b/photo.final.png", false), "photo.final.png");
}

TEST(SlotRulesTest, NewSlotRowAndFreeSlot)
{
    const struct {
        const char* what;
        // First slot, last slot and number of used slots. The count must agree with the list in
        // used, because HasNewSlotRow sees only the range.
        SlotRange range;
        std::vector<int> used;
        bool newSlotRow;
        // The lowest unused number within the range, so holes are filled first: with 1, 2 and 4
        // used it is 3.
        int freeSlot;
    } cases[] = {
        {"slots 1-20, 1 2 4 used", {1, 20, 3}, {1, 2, 4}, true, 3},
        {"nothing used", {1, 20, 0}, {}, true, 1},
        {"all used", {1, 3, 3}, {1, 2, 3}, false, slotsender::kNoSlot},
        {"first slot 10", {10, 15, 2}, {10, 11}, true, 12},
        {"first slot 10, used below the last number", {10, 12, 3}, {10, 11, 12}, false, slotsender::kNoSlot},
        {"slots from 0", {0, 4, 2}, {0, 1}, true, 2},
        {"a hole at the start", {5, 9, 2}, {6, 7}, true, 5},
    };
    for (const auto& c : cases) {
        std::vector<SlotEntry> used;
        for (int slot : c.used)
            used.push_back({slot, "x"});
        // Capacity is last - first + 1, not the last number: 10 to 12 with 3 used is full,
        // although 3 is less than 12.
        EXPECT_EQ(slotsender::HasNewSlotRow(c.range), c.newSlotRow) << c.what;
        EXPECT_EQ(slotsender::FreeSlot(c.range, used), c.freeSlot) << c.what;
    }
    EXPECT_EQ(slotsender::SlotRowText("Slot", 4, "Logo"), "Slot 4 : Logo");
}

TEST(SlotRulesTest, ProgressInThousandths)
{
    const struct {
        uint64_t done, expected;
        // Rounded down, so 2 of 3 is 666. An expected size of 0 gives 0 instead of a division by
        // zero, and an overrun stops at 1000.
        int perMille;
    } cases[] = {
        {0, 32256, 0}, {1000, 32256, 31}, {32000, 32256, 992}, {32256, 32256, 1000},
        {1, 3, 333}, {2, 3, 666}, {500, 0, 0}, {4000, 3000, 1000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(slotsender::PerMille(c.done, c.expected), c.perMille) << c.done << " of " << c.expected;
}

TEST(SlotRulesTest, ImageWriteRecord)
{
    const struct {
        int width, height;
        MO_MEDIA_FORMAT format;
        int type;
        // Two bytes a pixel, matching the 16 bits checked below: 16 * 16 * 2 = 512.
        DWORD size;
        // The offsets centre the image in 128 x 126: a 96 x 96 one gets (128 - 96) / 2 = 16 and
        // (126 - 96) / 2 = 15.
        int x, y;
    } cases[] = {
        {128, 126, MO_FORMAT_BMP, 1, 128 * 126 * 2, 0, 0},
        {96, 96, MO_FORMAT_JPEG, 5, 96 * 96 * 2, 16, 15},
        {16, 16, MO_FORMAT_GIF, 6, 512, 56, 55},
        {128, 16, MO_FORMAT_PNG, 0, 4096, 0, 55},
        {112, 112, MO_FORMAT_UNKNOWN, 0, 112 * 112 * 2, 8, 7},
    };
    for (const auto& c : cases) {
        const GSM_I2P_WRITEINFO info = CImgToPhnDlg::MakeWriteInfo(3, "pig", c.format, c.width, c.height);
        EXPECT_EQ(info.slot, 3);
        EXPECT_EQ(info.name, "pig");
        EXPECT_EQ(info.type, c.type) << c.format;
        EXPECT_EQ(info.size, c.size);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.xOffset, c.x) << c.width;
        EXPECT_EQ(info.yOffset, c.y) << c.height;
        EXPECT_EQ(info.bitsPerPixel, 16);
        // These two values stay the same whatever the format or size.
        EXPECT_EQ(info.value1, 1);
        EXPECT_EQ(info.value2, 0);
    }
}

} // namespace
