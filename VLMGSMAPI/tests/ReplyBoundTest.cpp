// What the library writes it can read back: the longest counted blocks a phone's
// block size allows come back whole through the transport's reply bound.
#include "VLMGSMAPI/FileSystem.h"

#include "PhoneFixture.h"
#include "tools/handset/FileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class ReplyBound : public test::PhoneFixture {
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

TEST_F(ReplyBound, FileGoesUpAndComesBackInTheLargestBlocksThePhoneUses)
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

} // namespace
