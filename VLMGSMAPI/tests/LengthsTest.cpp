// Texts and replies taken by their length: what the library writes it can read
// back (the longest counted blocks a phone's block size allows come back whole
// through the transport's reply bound), and a text with a NUL inside never
// reaches the phone cut at it.
#include "VLMGSMAPI/FileSystem.h"
#include "VLMGSMAPI/Slots.h"

#include "PhoneFixture.h"
#include "tools/handset/FileSystem.h"
#include "tools/handset/Slots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

class Lengths : public test::PhoneFixture {
protected:
    void SetUp() override
    {
        PhoneFixture::SetUp();
        fs_ = handset::FileSystemState::sample();
        handset().addFamily(handset::makeFileSystemFamily(fs_));
        CGSMFileSystem::SizePacket = CGSMFileSystem::kDefaultPacket;
        connect();
        _CGSMBase::SetOnlineFlag(true);
    }

    void TearDown() override
    {
        CGSMFileSystem::SizePacket = CGSMFileSystem::kDefaultPacket;
        PhoneFixture::TearDown();
    }

    std::shared_ptr<handset::FileSystemState> fs_;
    CGSMFileSystem files_;
};

TEST_F(Lengths, FileGoesUpAndComesBackInTheLargestBlocksThePhoneUses)
{
    // A phone whose blocks are just past a kilobyte, and one with 64 KiB blocks.
    for (int block : {1010, 64 * 1024}) {
        SCOPED_TRACE(block);
        {
            std::lock_guard lock(fs_->mutex);
            fs_->blockSize = block;
            fs_->downloadBlockSize = block;
        }
        GSM_FILESYSTEM_INFO info;
        ASSERT_EQ(files_.GetFileSystemInfo(&info), GSM_OK);
        ASSERT_EQ(CGSMFileSystem::SizePacket.load(), static_cast<unsigned>(block));
        std::string bytes(3 * static_cast<size_t>(block) + 17, '\0');
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>('a' + i % 26);
        ASSERT_EQ(files_.WriteFile(bytes.data(), static_cast<DWORD>(bytes.size()), GSM_FILE_ALL, 0, "/Other/big.bin", "",
                                   nullptr), GSM_OK);
        handset().clearRequests();
        const std::filesystem::path target = dir_.path() / "big.bin";
        ASSERT_EQ(files_.ReadFile(0, "/Other/big.bin", target.string(), nullptr), GSM_OK);
        EXPECT_EQ(test::TempDir::readFile(target), bytes);
        // Each block asked for once: none timed out and came again.
        EXPECT_LE(handset().requests().size(), 8u);
    }
}

TEST_F(Lengths, TextWithANulInsideIsRefusedUnsent)
{
    handset().clearRequests();
    EXPECT_EQ(files_.RemoveDir(std::string("/Other\0/Music", 13)), GSM_E_INVALIDARG);

    auto slots = handset::SlotsState::sample();
    handset().addFamily(handset::makeSlotsFamily(slots));
    GSM_M2P_READINFO melody{5, std::string("Ring\0tone", 9), 3, static_cast<GSM_M2P_FILE_T>(1)};
    CGSMM2P melodies;
    EXPECT_EQ(test::ThrownCode([&] { melodies.WriteMelody(&melody, 500, "abc", 3, nullptr); }), GSM_E_INVALIDARG);
    EXPECT_TRUE(handset().requests().empty());
    std::lock_guard lock(fs_->mutex);
    EXPECT_TRUE(std::any_of(fs_->folders.begin(), fs_->folders.end(), [](const handset::PhoneFolder& f) { return f.path == "/Other"; }));
}

} // namespace
