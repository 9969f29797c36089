// A user's session from end to end, through the whole stack down to the
// simulated handset on a pseudo-terminal: the phone announced, identified and
// put online; a contact, a message and a schedule entry written, read back and
// removed; a file up to the phone and back; the cable pulled and plugged in
// again. And a phonebook reload beside a file transfer, each on a thread of
// its own, as the main window and the file manager run them.
#include "VLMGSMAPI/Basic.h"
#include "VLMGSMAPI/FileSystem.h"
#include "VLMGSMAPI/Organizer.h"
#include "VLMGSMAPI/Phonebook.h"
#include "VLMGSMAPI/Sms.h"
#include "VLMGSMAPI/StoreCounts.h"

#include "PhoneFixture.h"
#include "tools/handset/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using handset::FileSystemState;
using test::TempDir;
using test::ThrownCode;
using Clock = std::chrono::steady_clock;

constexpr DWORD kUpSettleMs = 300;
constexpr DWORD kDownSettleMs = 200;

// Every byte value, so that nothing in the file can pass for a reply's end.
std::string EveryByteFile(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 % 256);
    return bytes;
}

GSM_PB_ITEM SimEntry(std::string name, std::string mobile)
{
    GSM_PB_ITEM e;
    e.name = std::move(name);
    e.mobile = std::move(mobile);
    e.mobileType = 145;
    return e;
}

class PhoneSession : public test::PhoneFixture {
protected:
    VLMGSM_TIMING timing() const override
    {
        VLMGSM_TIMING t;
        t.retryPauseMs = 5;
        // Only the waits of a failure reach the cap; a loaded machine's answers
        // stay well inside it.
        t.commandTimeoutCapMs = 2000;
        t.lineUpSettleMs = kUpSettleMs;
        t.lineDownSettleMs = kDownSettleMs;
        t.deviceCheckMs = 100;
        return t;
    }

    void SetUp() override
    {
        PhoneFixture::SetUp();
        fs_ = FileSystemState::sample();
        handset().addFamily(handset::makeFileSystemFamily(fs_));
        CGSMFileSystem::SizePacket = CGSMFileSystem::kDefaultPacket;
        pc_ = dir_.path() / "pc";
        std::filesystem::create_directories(pc_);
    }

    bool waitForConnects(size_t count)
    {
        return test::pumpUntil([&] { return connects_.size() >= count; }, test::kHandsetWait);
    }

    // The main window opens the port and waits to hear of the phone.
    void openAndWaitForThePhone()
    {
        ASSERT_TRUE(VLMGSM_OpenPort(parent()));
        ASSERT_TRUE(waitForConnects(1));
    }

    std::string phoneFile(const std::string& path)
    {
        std::lock_guard lock(fs_->mutex);
        const handset::PhoneFile* file = fs_->file(path);
        return file ? file->bytes : "<none>";
    }

    unsigned simUsed()
    {
        unsigned used = 0, total = 0;
        pb_.GetStorageInfo(GSM_STORAGE_SM, &used, &total);
        return used;
    }

    unsigned smsUsed()
    {
        unsigned used = 0, total = 0;
        sms_.GetStorageInfo(GSM_STORAGE_SM, &used, &total);
        return used;
    }

    unsigned scheduleUsed()
    {
        unsigned used = 0;
        schedule_.GetStorageInfo(&used, nullptr, nullptr);
        return used;
    }

    // Runs both on threads of their own while this thread handles the
    // connection window's messages, as the main window's thread does.
    static void RunAtOnce(const std::function<void()>& first, const std::function<void()>& second)
    {
        std::packaged_task<void()> a(first), b(second);
        std::future<void> aDone = a.get_future(), bDone = b.get_future();
        std::thread ta(std::move(a)), tb(std::move(b));
        const auto ready = [](std::future<void>& f) { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
        EXPECT_TRUE(test::pumpUntil([&] { return ready(aDone) && ready(bDone); }, 3 * test::kHandsetWait));
        ta.join();
        tb.join();
    }

    std::shared_ptr<FileSystemState> fs_;
    std::filesystem::path pc_;
    CGSMPhonebook pb_;
    CGSMSMS sms_;
    CGSMSchedule schedule_;
    CGSMFileSystem files_;
};

TEST_F(PhoneSession, UserSessionFromPlugInToUnplugAndBack)
{
    // ---- the phone comes: announced once, after its line has settled
    const auto opened = Clock::now();
    openAndWaitForThePhone();
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - opened).count(),
              static_cast<long>(kUpSettleMs));
    EXPECT_EQ(connects_, std::vector<int>{1});

    // ---- who it is
    handset().clearRequests();
    ASSERT_EQ(_CGSMBase::Atz(), GSM_OK);
    EXPECT_EQ(handset().requests(), std::vector<std::string>{"ATZ\r"}) << "answered at once, no wake-up";
    std::string raw;
    ASSERT_EQ(ThrownCode([&] { CGSMBasic().GetModelName(raw); }), GSM_OK);
    EXPECT_EQ(raw, "VELMORA VRN-A100");
    std::string name;
    ASSERT_TRUE(VLMGSM_GetModelName(name));
    EXPECT_EQ(name, "VRN-A100");
    EXPECT_EQ(VLMGSM_GetModelId(), MODELID_A100);

    _CGSMBase::SetOnlineFlag(true);
    GSM_PHONEINFO info{};
    ASSERT_TRUE(VLMGSM_GetPhoneInfo(info));
    EXPECT_EQ(info.dateFormat, static_cast<DWORD>(GSM_DATEFMT_DMY));
    EXPECT_EQ(info.imageWidth, 128u);
    EXPECT_EQ(info.text1, "VRN");
    EXPECT_EQ(info.text2, "1.00");

    // ---- a contact on the SIM
    pb_.SelectStorage(GSM_STORAGE_SM);
    STORAGE_INFO counts{};
    ASSERT_TRUE(VLMGSM_GetPboStorageInfo(GSM_STORAGE_SM, counts, true));
    const unsigned simBefore = counts.used;
    EXPECT_EQ(counts.total, 250u);
    const GSM_PB_ITEM contact = SimEntry("Jörg Groß", "+491701234567");
    pb_.WriteItem(GSM_STORAGE_SM, 7, &contact, false);
    __IncPboUsedCount(GSM_STORAGE_SM);   // as the data library does after an add
    GSM_PB_ITEM back;
    pb_.ReadItem(GSM_STORAGE_SM, 7, &back, false);
    EXPECT_EQ(back.name, contact.name);
    EXPECT_EQ(back.mobile, contact.mobile);
    EXPECT_EQ(back.mobileType, 145);
    EXPECT_EQ(simUsed(), simBefore + 1);
    pb_.DeleteItem(GSM_STORAGE_SM, 7, false);
    EXPECT_EQ(ThrownCode([&] { pb_.ReadItem(GSM_STORAGE_SM, 7, &back, false); }), GSMCmeError(22));
    EXPECT_EQ(simUsed(), simBefore);
    ASSERT_TRUE(VLMGSM_GetPboStorageInfo(GSM_STORAGE_SM, counts, false));
    EXPECT_EQ(counts.used, simBefore) << "the cached count followed the add and the delete";

    // ---- a message saved on the SIM
    sms_.SetMsgFormat(1);
    sms_.ShowDetailHeaderInfo(true);
    const unsigned smsBefore = smsUsed();
    const std::string body = "Grüße aus Köln, \"bis bald\"!\r\nПривет, 你好";
    int index = 0;
    ASSERT_EQ(sms_.SaveMessage(GSM_STORAGE_SM, "+4917012345", 145, GSM_SMS_STO_UNSENT, body, &index, true), GSM_OK);
    EXPECT_EQ(smsUsed(), smsBefore + 1);
    GSM_SMS_ITEM message;
    sms_.ReadItem(GSM_STORAGE_SM, index, &message, false);
    EXPECT_EQ(message.body, body);
    EXPECT_EQ(message.address, "+4917012345");
    EXPECT_EQ(message.stat, GSM_SMS_STO_UNSENT);
    sms_.DeleteItem(GSM_STORAGE_SM, index, false);
    EXPECT_EQ(ThrownCode([&] { sms_.ReadItem(GSM_STORAGE_SM, index, &message, false); }), GSMCmsError(321));
    EXPECT_EQ(smsUsed(), smsBefore);

    // ---- a schedule entry, rewritten and removed
    const unsigned scheduleBefore = scheduleUsed();
    const COleDateTime start(2025, 3, 4, 10, 30, 0), alarm(2025, 3, 4, 10, 0, 0);
    int entry = 0;
    schedule_.WriteSchedule(0, start, 1, alarm, "Zahnarzt, Dr. Müller", entry);
    COleDateTime readStart, readAlarm;
    int alarmFlag = 0;
    std::string text;
    schedule_.ReadSchedule(entry, readStart, &alarmFlag, readAlarm, text);
    EXPECT_EQ(readStart, start);
    EXPECT_EQ(alarmFlag, 1);
    EXPECT_EQ(readAlarm, alarm);
    EXPECT_EQ(text, "Zahnarzt, Dr. Müller");

    const COleDateTime later(2025, 3, 5, 14, 0, 0);
    int rewritten = 0;
    schedule_.WriteSchedule(entry, later, 1, COleDateTime(2025, 3, 5, 13, 30, 0), "Zahnarzt verschoben — 14 Uhr",
                            rewritten);
    schedule_.ReadSchedule(rewritten, readStart, &alarmFlag, readAlarm, text);
    EXPECT_EQ(readStart, later);
    EXPECT_EQ(text, "Zahnarzt verschoben — 14 Uhr");
    EXPECT_EQ(scheduleUsed(), scheduleBefore + 1) << "the rewrite replaced the entry";
    schedule_.DeleteSchedule(rewritten);
    EXPECT_EQ(ThrownCode([&] { schedule_.ReadSchedule(rewritten, readStart, &alarmFlag, readAlarm, text); }),
              GSMCmeError(22));
    EXPECT_EQ(scheduleUsed(), scheduleBefore);

    // ---- a file up to the phone and down again
    const std::string bytes = EveryByteFile(3000);
    TempDir::writeFile(pc_ / "photo.bin", bytes);
    ASSERT_EQ(files_.WriteFile((pc_ / "photo.bin").string(), GSM_FILE_ALL, 0, "/Other/photo.bin", "", nullptr), GSM_OK);
    EXPECT_TRUE(phoneFile("/Other/photo.bin") == bytes) << "the phone holds the file whole";
    const std::filesystem::path returned = pc_ / "back";
    std::filesystem::create_directories(returned);
    ASSERT_EQ(files_.ReadFile(0, "/Other/photo.bin", (returned / "photo.bin").string(), nullptr), GSM_OK);
    EXPECT_TRUE(TempDir::readFile(returned / "photo.bin") == bytes) << "the same bytes came back";
    EXPECT_EQ(test::FilesIn(returned), std::set<std::string>{"photo.bin"}) << "no temporary file left";

    // Nothing in the session made the phone look as if it had come again.
    test::pumpFor(std::chrono::milliseconds(2 * kUpSettleMs));
    EXPECT_EQ(connects_, std::vector<int>{1});

    // ---- the cable is pulled while nothing runs
    handset().hangUp();
    EXPECT_EQ(ThrownCode([&] { CGSMBasic().GetModelName(raw); }), GSM_E_LINK_LOST)
        << "before the window has heard of it";
    ASSERT_TRUE(waitForConnects(2));
    EXPECT_EQ(connects_, (std::vector<int>{1, 0}));
    EXPECT_FALSE(VLMGSM_IsConnected());
    EXPECT_EQ(VLMGSM_GetModelId(), MODELID_NONE) << "the old phone's identity is forgotten";

    struct Refused {
        const char* what;
        std::function<GSM_ERROR()> command;
    } refused[] = {
        {"model name", [&] { return ThrownCode([&] { CGSMBasic().GetModelName(raw); }); }},
        {"phonebook read", [&] { return ThrownCode([&] { pb_.ReadItem(GSM_STORAGE_SM, 1, &back, true); }); }},
        {"message read", [&] { return ThrownCode([&] { sms_.ReadItem(GSM_STORAGE_SM, 1, &message, true); }); }},
        {"schedule counts", [&] { return ThrownCode([&] { scheduleUsed(); }); }},
        {"download", [&] { return files_.ReadFile(0, "/Other/photo.bin", (returned / "again.bin").string(), nullptr); }},
        {"upload", [&] { return files_.WriteFile(bytes.data(), 100, GSM_FILE_ALL, 0, "/Other/x.bin", "", nullptr); }},
    };
    for (const Refused& r : refused)
        EXPECT_EQ(r.command(), GSM_E_LINK_LOST) << r.what;
    EXPECT_EQ(test::FilesIn(returned), std::set<std::string>{"photo.bin"});

    // ---- plugged back in: announced again with nothing called
    handset().plugIn();
    ASSERT_TRUE(waitForConnects(3));
    EXPECT_EQ(connects_, (std::vector<int>{1, 0, 1}));
    ASSERT_EQ(_CGSMBase::Atz(), GSM_OK);
    ASSERT_TRUE(VLMGSM_GetModelName(name));
    EXPECT_EQ(name, "VRN-A100");
    EXPECT_EQ(simUsed(), simBefore);
    EXPECT_EQ(phoneFile("/Other/x.bin"), "<none>");
}

TEST_F(PhoneSession, PhonebookReloadBesideAFileTransferKeepsEachRequestWhole)
{
    openAndWaitForThePhone();
    _CGSMBase::SetOnlineFlag(true);
    constexpr int kPages = 3;
    constexpr int kPerPage = 4;
    constexpr int kSlots = kPages * kPerPage;
    std::vector<GSM_PB_ITEM> contacts;
    for (int slot = 1; slot <= kSlots; ++slot) {
        contacts.push_back(SimEntry("Jörg " + std::to_string(slot), "+4917000" + std::to_string(slot)));
        pb_.WriteItem(GSM_STORAGE_SM, slot, &contacts.back(), slot == 1);
    }
    const std::string bytes = EveryByteFile(6 * CGSMFileSystem::kDefaultPacket + 100);
    handset().clearRequests();

    // The reload goes a page at a time: a store selection and its reads under
    // the phone lock, the lock given up between pages. The
    // upload starts while the first page holds the phone; the second page asks
    // for it while the upload is between its blocks.
    std::promise<void> firstPageHoldsThePhone, firstBlockSent;
    std::shared_future<void> pageStarted = firstPageHoldsThePhone.get_future().share();
    std::shared_future<void> blockSent = firstBlockSent.get_future().share();
    std::atomic<bool> secondPageAsking{false};
    std::vector<std::string> names;
    GSM_ERROR reloadCode = GSM_E_UNEXPECTED;
    GSM_ERROR uploadCode = GSM_E_UNEXPECTED;

    const auto reload = [&] {
        CGSMPhonebook pb;
        reloadCode = ThrownCode([&] {
            for (int page = 0; page < kPages; ++page) {
                if (page == 1) {
                    blockSent.wait_for(test::kHandsetWait);
                    secondPageAsking = true;
                }
                std::lock_guard session(_CGSMBase::PhoneLock());
                pb.SelectStorage(GSM_STORAGE_SM);
                if (page == 0)
                    firstPageHoldsThePhone.set_value();
                for (int slot = page * kPerPage + 1; slot <= (page + 1) * kPerPage; ++slot) {
                    GSM_PB_ITEM item;
                    pb.ReadItem(GSM_STORAGE_SM, slot, &item, false);
                    names.push_back(item.name);
                }
            }
        });
    };
    const auto upload = [&] {
        pageStarted.wait_for(test::kHandsetWait);
        bool first = true;
        CGSMFileSystem files;
        uploadCode = files.WriteFile(bytes.data(), static_cast<DWORD>(bytes.size()), GSM_FILE_ALL, 0,
                                     "/Other/parallel.bin", "",
                                     [&](GSM_FILETRANSFER_STATUS status, void*) {
                                         if (status == GSM_FT_UPLOAD_BLOCK && first) {
                                             first = false;
                                             firstBlockSent.set_value();
                                             // Give the reload time to be waiting for the phone.
                                             const auto end = Clock::now() + test::kHandsetWait;
                                             while (!secondPageAsking && Clock::now() < end)
                                                 std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                             std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                         }
                                         return true;
                                     });
    };
    RunAtOnce(reload, upload);

    EXPECT_EQ(reloadCode, GSM_OK);
    EXPECT_EQ(uploadCode, GSM_OK);
    std::vector<std::string> expectedNames;
    for (const GSM_PB_ITEM& c : contacts)
        expectedNames.push_back(c.name);
    EXPECT_EQ(names, expectedNames);
    EXPECT_TRUE(phoneFile("/Other/parallel.bin") == bytes) << "the phone holds the file whole";

    // The phone saw the first page whole, then the whole transfer, then the
    // other pages: each selection with its reads, each block behind the last.
    std::vector<std::string> expected;
    const auto page = [&](int p) {
        expected.push_back("AT+CPBS=\"SM\"\r\n");
        for (int slot = p * kPerPage + 1; slot <= (p + 1) * kPerPage; ++slot)
            expected.push_back("AT+CPBR=" + std::to_string(slot) + "\r\n");
    };
    page(0);
    expected.push_back("AT+FSFW=0,\"/Other/parallel.bin\",0,\"\"," + std::to_string(bytes.size()) + "," +
                       std::to_string(GSMCrc32(bytes.data(), bytes.size())) + "\r\n");
    for (size_t offset = 0; offset < bytes.size(); offset += CGSMFileSystem::kDefaultPacket)
        expected.push_back(bytes.substr(offset, CGSMFileSystem::kDefaultPacket));
    for (int p = 1; p < kPages; ++p)
        page(p);

    const std::vector<std::string> seen = handset().requests();
    EXPECT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < std::min(seen.size(), expected.size()); ++i)
        EXPECT_TRUE(seen[i] == expected[i]) << "request " << i << " was " << handset::printable(seen[i].substr(0, 40))
                                            << ", not " << handset::printable(expected[i].substr(0, 40));
}

} // namespace
