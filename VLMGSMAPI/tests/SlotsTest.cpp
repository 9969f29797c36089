// Image and melody slots over a real pseudo-terminal: capacity and slot
// information, and slot writes with their prompted blocks, cancelled, refused
// in the middle and answered at the header.
#include "VLMGSMAPI/Slots.h"

#include "PhoneFixture.h"
#include "tools/handset/Slots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads, writes and deletes images and melodies on a simulated phone and checks both ends of each
// transfer. The fixture shares one state object with the phone side: tests set its switches before
// a write and look at the stored bytes, block sizes and cancel count afterwards, under its mutex.
// On the caller's side this recorder hands the write a callback that notes each status and block
// and can stop the transfer. The callback points back at the recorder, which must outlive the
// write. The phone must be connected and flagged online before a write.
struct SlotProgress {
    std::vector<int> statuses;
    std::vector<GSM_FS_BLOCKINFO> blocks;
    // Block numbers start at 0, so -1 matches none and the transfer runs to its end.
    int cancelAtBlock = -1;

    GSM_IM2P_CALLBACK callback()
    {
        return [this](GSM_IM2P_TRANSFER_STATUS status, void* data) {
            statuses.push_back(status);
            // Only a block status has its data read as block information; for the others the
            // pointer is left alone.
            if (status != GSM_IM2P_BLOCK)
                return true;
            blocks.push_back(*static_cast<GSM_FS_BLOCKINFO*>(data));
            // Returning false asks the write to stop. With cancelAtBlock = 1, block 0 returns true
            // and block 1 false.
            return static_cast<int>(blocks.back().blockNumber) != cancelAtBlock;
        };
    }
};

class SlotsTest : public test::PhoneFixture {
protected:
    void SetUp() override
    {
        PhoneFixture::SetUp();
        slots_ = handset::SlotsState::sample();
        // The phone side and the test hold the same state, so a switch set later in a test still
        // reaches the phone.
        handset().addFamily(handset::makeSlotsFamily(slots_));
        connect();
        _CGSMBase::SetOnlineFlag(true);
    }

    // The size is independent of the picture's dimensions: 128 x 96 at 16 bits would be 24576
    // bytes, yet the tests write 100 or 3000.
    GSM_I2P_WRITEINFO Image(int slot, const std::string& name, DWORD size)
    {
        GSM_I2P_WRITEINFO info;
        info.slot = slot;
        info.name = name;
        info.type = 1;
        info.size = size;
        info.width = 128;
        info.height = 96;
        info.bitsPerPixel = 16;
        return info;
    }

    // Returns a copy, made while the lock is held, so the caller can compare it without the mutex.
    std::vector<size_t> PhoneBlocks()
    {
        std::lock_guard lock(slots_->mutex);
        return slots_->blocks;
    }

    std::shared_ptr<handset::SlotsState> slots_;
    CGSMI2P images_;
    CGSMM2P melodies_;
};

TEST_F(SlotsTest, CapacityAndSlotInformation)
{
    GSM_I2P_CAPACITY image{};
    images_.GetCapacity(image);
    // number9 is listed before number8, which is why the expected row runs 1000, 9, 8, 10.
    EXPECT_EQ((std::vector<DWORD>{image.firstSlot, image.lastSlot, image.usedSlots, image.number4, image.number5,
                                  image.number6, image.blockSize, image.number9, image.number8, image.number10,
                                  image.number11}),
              (std::vector<DWORD>{1, 20, 2, 4, 5, 6, 1000, 9, 8, 10, 11}));
    GSM_M2P_CAPACITY melody{};
    melodies_.GetCapacity(melody);
    EXPECT_EQ((std::vector<DWORD>{melody.firstSlot, melody.lastSlot, melody.usedSlots, melody.maxSize, melody.number5,
                                  melody.number6, melody.blockSize, melody.number8}),
              (std::vector<DWORD>{1, 10, 1, 32768, 5, 6, 500, 8}));

    GSM_I2P_READINFO info;
    images_.ReadImageInfo(1, &info);
    EXPECT_EQ(info.index, 1);
    EXPECT_EQ(info.name, "Sunrise");
    EXPECT_EQ(info.number4, 128);
    EXPECT_EQ(info.number9, 1);
    GSM_M2P_READINFO chime;
    melodies_.ReadMelodyInfo(2, &chime);
    EXPECT_EQ(chime.name, "Chime");
    EXPECT_EQ(chime.size, 900u);
    EXPECT_EQ(static_cast<int>(chime.type), 3);

    try {
        images_.ReadImageInfo(3, &info);
        ADD_FAILURE() << "an empty slot is reported";
    } catch (const _gsm_error& e) {
        EXPECT_EQ(e.GetErrorCode(), GSM_E_EMPTY_SLOT);
    }
    images_.DeleteImage(1);
    // Taken only after the delete has returned, so the test does not hold the mutex while the
    // phone works on the request.
    std::lock_guard lock(slots_->mutex);
    EXPECT_EQ(slots_->images.slots.count(1), 0u);
}

TEST_F(SlotsTest, ImageGoesInPromptedBlocks)
{
    const std::string bytes(3000, 'p');
    const GSM_I2P_WRITEINFO info = Image(5, "Bl\xC3\xBCte", 3000);
    SlotProgress progress;
    EXPECT_EQ(images_.WriteImage(&info, 1000, bytes.data(), bytes.size(), progress.callback()), GSM_OK);
    // The statuses open with 0, give one 1 for each of the three blocks and close with 3.
    EXPECT_EQ(progress.statuses, (std::vector<int>{0, 1, 1, 1, 3}));
    ASSERT_EQ(progress.blocks.size(), 3u);
    for (DWORD i = 0; i < 3; ++i) {
        EXPECT_EQ(progress.blocks[i].blockNumber, i);
        EXPECT_EQ(progress.blocks[i].byteCount, 1000u);
    }
    // The name travels as its UTF-8 bytes, and the last field is the CRC-32 of the whole image,
    // written in decimal.
    EXPECT_EQ(handset().requests().at(0), "AT+IMXW=5,\"Bl\xC3\xBCte\",1,3000,128,96,0,0,16,1,0,"
                                              + std::to_string(GSMCrc32(bytes.data(), bytes.size())) + "\r\n");
    std::lock_guard lock(slots_->mutex);
    EXPECT_EQ(slots_->images.slots.at(5).bytes, bytes);
    EXPECT_EQ(slots_->images.slots.at(5).name, "Bl\xC3\xBCte");
}

TEST_F(SlotsTest, MelodyGoesInPromptedBlocks)
{
    const std::string bytes(1200, 'm');
    GSM_M2P_READINFO info;
    info.slot = 3;
    info.name = "Tune";
    info.size = 1200;
    info.type = static_cast<GSM_M2P_FILE_T>(2);
    EXPECT_EQ(melodies_.WriteMelody(&info, 500, bytes.data(), bytes.size(), nullptr), GSM_OK);
    // 1200 bytes in blocks of 500 leave a short last block of 200. The null callback passed above
    // is accepted and simply reports nothing.
    EXPECT_EQ(PhoneBlocks(), (std::vector<size_t>{500, 500, 200}));
    std::lock_guard lock(slots_->mutex);
    EXPECT_EQ(slots_->melodies.slots.at(3).bytes, bytes);
}

TEST_F(SlotsTest, BlocksThatBeginWithTheCancelLineAreData)
{
    const std::string cancel = "!!CANCEL!!\r\n";
    std::string bytes(3000, 'd');
    // Each offset is the start of a 1000-byte block. The replacement is as long as what it
    // replaces, so the size stays 3000.
    for (size_t at : {0, 1000, 2000})
        bytes.replace(at, cancel.size(), cancel);
    const GSM_I2P_WRITEINFO info = Image(8, "Lines", 3000);
    SlotProgress progress;
    EXPECT_EQ(images_.WriteImage(&info, 1000, bytes.data(), bytes.size(), progress.callback()), GSM_OK);
    EXPECT_EQ(progress.statuses, (std::vector<int>{0, 1, 1, 1, 3}));
    std::lock_guard lock(slots_->mutex);
    EXPECT_EQ(slots_->cancels, 0);
    EXPECT_EQ(slots_->images.slots.at(8).bytes, bytes);
}

TEST_F(SlotsTest, CancelAfterABlockTellsThePhone)
{
    const std::string bytes(3000, 'c');
    const GSM_I2P_WRITEINFO info = Image(6, "Cancelled", 3000);
    SlotProgress progress;
    progress.cancelAtBlock = 1;
    EXPECT_EQ(images_.WriteImage(&info, 1000, bytes.data(), bytes.size(), progress.callback()), GSM_E_ABORT);
    // The callback runs after its block has gone out, so stopping at block 1 still leaves two
    // blocks sent; the third never follows.
    EXPECT_EQ(PhoneBlocks(), (std::vector<size_t>{1000, 1000}));
    // The phone takes the line once nothing follows it: the header, two blocks, the line.
    ASSERT_TRUE(handset().waitForRequests(4, test::kHandsetWait));
    EXPECT_EQ(handset().requests().back(), "!!CANCEL!!\r\n");
    std::lock_guard lock(slots_->mutex);
    EXPECT_EQ(slots_->cancels, 1);
    // A cancelled transfer leaves no partial image in the slot.
    EXPECT_EQ(slots_->images.slots.count(6), 0u);
}

TEST_F(SlotsTest, PhoneErrorInTheMiddleComesBackAsItself)
{
    {
        // The inner scope releases the mutex before the write begins.
        std::lock_guard lock(slots_->mutex);
        slots_->errorAtBlock = 1;
        slots_->blockError = 20;   // memory full
    }
    const std::string bytes(3000, 'e');
    const GSM_I2P_WRITEINFO info = Image(7, "Full", 3000);
    SlotProgress progress;
    EXPECT_EQ(images_.WriteImage(&info, 1000, bytes.data(), bytes.size(), progress.callback()), GSMCmeError(20));
    // Block 0 is reported, block 1 is refused and therefore not reported.
    EXPECT_EQ(progress.statuses, (std::vector<int>{0, 1})) << "no completion is reported";
}

TEST_F(SlotsTest, BlockRefusedWithAPlainErrorIsAFailure)
{
    {
        std::lock_guard lock(slots_->mutex);
        slots_->errorAtBlock = 0;
        // A block error of 0 makes the phone refuse with a plain error, which carries no number to
        // hand on; the caller gets GSM_E_ABORT instead.
        slots_->blockError = 0;
    }
    const std::string bytes(2000, 'p');
    const GSM_M2P_READINFO info{3, "Plain", 2000, static_cast<GSM_M2P_FILE_T>(1)};
    SlotProgress progress;
    EXPECT_EQ(melodies_.WriteMelody(&info, 500, bytes.data(), bytes.size(), progress.callback()), GSM_E_ABORT);
    EXPECT_EQ(progress.statuses, (std::vector<int>{0}));
}

TEST_F(SlotsTest, HeaderAnswers)
{
    const std::string bytes(100, 'h');
    const GSM_I2P_WRITEINFO info = Image(8, "Header", 100);

    // Serves the first write only; the next one meets the headerAnsweredOk switch instead.
    handset().addRule(handset::Rule::error("AT+IMXW="));
    try {
        images_.WriteImage(&info, 1000, bytes.data(), bytes.size(), nullptr);
        ADD_FAILURE() << "a refused header throws";
    } catch (const _gsm_error& e) {
        EXPECT_EQ(e.GetErrorCode(), GSM_PLAIN_ERROR);
    }
    EXPECT_TRUE(PhoneBlocks().empty()) << "no data after a refused header";

    {
        std::lock_guard lock(slots_->mutex);
        slots_->headerAnsweredOk = true;
    }
    // The phone took no data: the write failed, with a code that reads as one.
    SlotProgress progress;
    EXPECT_EQ(test::ThrownCode([&] { images_.WriteImage(&info, 1000, bytes.data(), bytes.size(), progress.callback()); }),
              GSM_E_UNEXPECTED);
    // The start is reported before the header's answer is known, so a failed write still shows the
    // 0.
    EXPECT_EQ(progress.statuses, (std::vector<int>{0}));
    EXPECT_TRUE(PhoneBlocks().empty());
    {
        std::lock_guard lock(slots_->mutex);
        slots_->headerAnsweredOk = false;
    }

    SlotProgress refused;
    refused.cancelAtBlock = -1;
    // Refuses at the very first status, before the header is sent, which is why the log stays
    // empty.
    auto cancelAtStart = [](GSM_IM2P_TRANSFER_STATUS status, void*) { return status != GSM_IM2P_START; };
    // Empties the log so that the check below speaks only for the three writes that follow.
    handset().clearRequests();
    EXPECT_EQ(images_.WriteImage(&info, 1000, bytes.data(), bytes.size(), cancelAtStart), GSM_E_ABORT);
    EXPECT_EQ(images_.WriteImage(&info, 1000, bytes.data(), 99, nullptr), GSM_E_INVALIDARG) << "data shorter than the size";
    EXPECT_EQ(images_.WriteImage(&info, 0, bytes.data(), bytes.size(), nullptr), GSM_E_INVALIDARG) << "no block size";
    EXPECT_TRUE(handset().requests().empty());

    // Being offline is thrown as an exception, unlike the bad arguments above, which come back as
    // return values.
    _CGSMBase::SetOnlineFlag(false);
    try {
        images_.WriteImage(&info, 1000, bytes.data(), bytes.size(), nullptr);
        ADD_FAILURE() << "an offline phone is not written";
    } catch (const _gsm_error& e) {
        EXPECT_EQ(e.GetErrorCode(), GSM_E_LINK_LOST);
    }
}

} // namespace
