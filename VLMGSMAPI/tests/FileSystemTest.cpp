// The phone's file system over a real pseudo-terminal: folder information, the
// paged listing, and uploads and downloads in checked blocks, with the phone
// misbehaving in the middle of a transfer.
#include "VLMGSMAPI/FileSystem.h"

#include "PhoneFixture.h"
#include "Platform/Win/MessageBox.h"
#include "tools/handset/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using handset::FileSystemState;
using test::TempDir;

// What a transfer told its caller.
struct Progress {
    // The statuses in the order they came, as plain numbers, so that a test can compare a whole
    // transfer at once.
    std::vector<int> statuses;
    std::vector<GSM_FS_BLOCKINFO> blocks;
    std::vector<GSM_ERROR> failures;   // the codes of statuses 2, 7 and 11
    GSM_FS_FILEHEADER header;
    // With -1 no status matches, so the transfer is never cancelled from here.
    int cancelAt = -1;                 // the status whose callback answers false

    // The returned function keeps a pointer to this object, so the Progress must outlive the
    // transfer and stay where it is. Blocks and the header are copied out of data, which lets a
    // test look at them after the transfer has ended.
    GSM_FILETRANSFER_CALLBACK callback()
    {
        return [this](GSM_FILETRANSFER_STATUS status, void* data) {
            statuses.push_back(status);
            switch (status) {
            case GSM_FT_DOWNLOAD_BLOCK:
            case GSM_FT_UPLOAD_BLOCK:
                blocks.push_back(*static_cast<GSM_FS_BLOCKINFO*>(data));
                break;
            case GSM_FT_DOWNLOAD_HEADER:
                header = *static_cast<GSM_FS_FILEHEADER*>(data);
                break;
            case GSM_FT_DOWNLOAD_FAILED:
            case GSM_FT_UPLOAD_FAILED:
            case GSM_FT_DOWNLOAD_REFUSED:
                // For these three statuses data carries an error code, not a block or a header. A
                // refused download reports two of them and so leaves two entries.
                failures.push_back(GSMErrorFromStatusData(data));
                break;
            default:
                break;
            }
            // False asks the transfer to stop. The status is recorded above first, so the
            // cancelled step still appears in statuses.
            return status != cancelAt;
        };
    }
};

// Every byte value, with the texts that end a reply placed at the ends of
// 512-byte blocks, where they would end a block read by its patterns.
std::string EveryByteFile(size_t size)
{
    std::string bytes(size, '\0');
    // 7 shares no factor with 256, so any 256 bytes in a row hold every value once: 0, 7, 14 and
    // so on, with index 37 giving 259 % 256 = 3.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 % 256);
    const std::string enders[] = {"OK\r\n", "#OK#\r\n", "\r\n+CME ERROR: 3\r\n", "ERROR\r\n", "OK\r\n\n", "##>\r\n"};
    // Text k ends at byte 512 * (k + 1), as long as the file reaches that far. 1100 bytes take the
    // first two texts, ending at 512 and 1024; 64 KB take all six.
    for (size_t k = 0; k < std::size(enders) && 512 * (k + 1) <= size; ++k) {
        const size_t end = 512 * (k + 1);
        // Overwrites as many bytes as the text is long, so the file keeps its size: "OK\r\n" fills
        // bytes 508 to 511.
        bytes.replace(end - enders[k].size(), enders[k].size(), enders[k]);
    }
    return bytes;
}

// A connected phone with the sample file system, and a PC folder of its own for each test. Tests
// set up faults through fs_, run commands through fsCommands_, and compare what both sides hold
// afterwards.
class FileSystemTest : public test::PhoneFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first because it provides the handset; the file-system commands
        // are added before connect, so the phone knows them from its first exchange.
        PhoneFixture::SetUp();
        fs_ = FileSystemState::sample();
        handset().addFamily(handset::makeFileSystemFamily(fs_));
        // The packet size is static and a phone's answer can change it, as the 1000-byte test
        // below does, so each test starts from the default.
        CGSMFileSystem::SizePacket = CGSMFileSystem::kDefaultPacket;
        connect();
        // Listings are refused with GSM_E_NOT_ONLINE while this flag is off.
        _CGSMBase::SetOnlineFlag(true);
        // A folder of its own, so that FilesIn(pc_) lists just what the transfers and the test put
        // there, and a temporary file left behind shows.
        pc_ = dir_.path() / "pc";
        std::filesystem::create_directories(pc_);
    }

    void TearDown() override
    {
        // Handlers set by the tests capture their local variables, so the handler must go before
        // anything can call it again.
        SetMessageBoxHandler(nullptr);
        PhoneFixture::TearDown();
    }

    std::string PhoneFile(const std::string& path)
    {
        std::lock_guard lock(fs_->mutex);
        const handset::PhoneFile* file = fs_->file(path);
        return file ? file->bytes : "<none>";
    }

    // The phone's folders ("d /Music") and files ("f /Music/ring.mmf"), sorted.
    std::vector<std::string> PhoneTree()
    {
        std::lock_guard lock(fs_->mutex);
        std::vector<std::string> tree;
        for (const auto& folder : fs_->folders)
            tree.push_back("d " + folder.path);
        for (const auto& file : fs_->files)
            tree.push_back("f " + file.path);
        std::sort(tree.begin(), tree.end());
        return tree;
    }

    // The sample's folders and files again, none of them opened.
    void ResetPhone()
    {
        // The fresh sample is built before the lock is taken. Folders, files, unlocked folders and
        // the current folder go back; switches such as stallAtBlock or errorAtBlock keep their
        // values.
        const auto sample = FileSystemState::sample();
        std::lock_guard lock(fs_->mutex);
        fs_->folders = sample->folders;
        fs_->files = sample->files;
        fs_->unlocked.clear();
        fs_->currentFolder = "/";
    }

    void PutPhoneFile(const std::string& path, const std::string& bytes)
    {
        std::lock_guard lock(fs_->mutex);
        handset::PhoneFile file;
        file.path = path;
        file.bytes = bytes;
        // Appended at the end without a look for an existing path, so the order of calls is the
        // order in which a listing shows the files.
        fs_->files.push_back(file);
    }

    // Runs a transfer on a worker, as the file manager does, while this thread
    // handles the connection window's messages.
    GSM_ERROR OnWorker(const std::function<GSM_ERROR()>& transfer, const std::function<void()>& meanwhile)
    {
        std::packaged_task<GSM_ERROR()> task(transfer);
        // The future is taken before the task moves into the thread; afterwards the local task is
        // empty.
        std::future<GSM_ERROR> result = task.get_future();
        std::thread worker(std::move(task));
        // Runs on this thread while the transfer is under way. An ASSERT that fails in it leaves
        // just that function, so the wait and the join below still happen.
        meanwhile();
        // Waiting in result.get() would stop this thread's messages, and the connection window
        // needs them to notice a lost phone; the future is polled while messages are pumped.
        EXPECT_TRUE(test::pumpUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                    test::kHandsetWait));
        // Joined even when the wait ran out, since destroying a thread that is still joinable ends
        // the program.
        worker.join();
        return result.get();
    }

    // Shared with the command family inside the handset, so what a test changes here takes effect
    // on the phone. Access goes through its mutex.
    std::shared_ptr<FileSystemState> fs_;
    std::filesystem::path pc_;
    CGSMFileSystem fsCommands_;
};

// ---- replies as they arrive --------------------------------------------------------

TEST(FileSystemReplies, ChildFolderPathsJoinTheAskedFolder)
{
    // A slash at the end of the folder is not doubled, and a name that begins with a slash is
    // taken as a whole path: "/a/" with "/b" gives "/b", not "/a/b".
    struct Case {
        const char* folder;
        const char* name;
        const char* path;
    } cases[] = {
        {"/Pictures", "Holiday", "/Pictures/Holiday"},
        {"/", "Music", "/Music"},
        {"/a/", "/b", "/b"},
        {"/a/", "b", "/a/b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CGSMFileSystem::JoinChildPath(c.folder, c.name), c.path) << c.folder << " " << c.name;
}

TEST(FileSystemReplies, ListingLines)
{
    GSM_FS_CONTENTINFO entry;
    // Starts as true so that the check below proves that the parser writes false for a line within
    // a page.
    bool pageEnds = true;
    ASSERT_TRUE(CGSMFileSystem::ParseContentLine(
        "0,\"sun set.jpg\",106,\"x\",0,4,2000,9,\"2005/12/31,23:59:58\",\"06/01/02,08:30:00\",\"2006/01/02,08:30:00\"",
        entry, pageEnds));
    EXPECT_FALSE(pageEnds);
    EXPECT_EQ(entry.name, "sun set.jpg");
    EXPECT_EQ(entry.fileType, GSM_FILE_JPG);
    EXPECT_EQ(entry.text2, "x");
    EXPECT_EQ(entry.kind, 0);
    EXPECT_EQ(entry.number4, 4);
    EXPECT_EQ(entry.size, 2000);
    EXPECT_EQ(entry.number6, 9);
    // Both ways of writing a year are read: "2005/12/31" as it stands, and "06/01/02" as 2 January
    // 2006.
    EXPECT_EQ(entry.date1, COleDateTime(2005, 12, 31, 23, 59, 58));
    EXPECT_EQ(entry.date2, COleDateTime(2006, 1, 2, 8, 30, 0));

    ASSERT_TRUE(CGSMFileSystem::ParseContentLine("1,\"Holiday\",0,\"\",1,0,0,0,\"\",\"\",\"\"#OK#", entry, pageEnds));
    EXPECT_TRUE(pageEnds) << "a # behind the last quote ends the page";
    EXPECT_EQ(entry.kind, 1);

    // Lines cut short at different places: after the type, empty, a bare number, one date too few,
    // and a last date without its closing quote. None may pass as an entry.
    for (const char* broken : {"0,\"a\",106", "", "2000", "0,\"a\",106,\"\",0,0,5,0,\"d1\",\"d2\"",
                               "0,\"a\",106,\"\",0,0,5,0,\"d1\",\"d2\",\"d3"})
        EXPECT_FALSE(CGSMFileSystem::ParseContentLine(broken, entry, pageEnds)) << broken;
}

TEST(FileSystemReplies, FolderInformationKeepsTheAcceptedTypes)
{
    GSM_DIRINFO info;
    ASSERT_TRUE(CGSMFileSystem::ParseDirInfo(
        "1,\"/Pictures\",2,\"t\",3,100000,5,\"101;106;0;109\",32,7,1,\"2005/12/31,23:59:58\",\"\",\"\"", info, false));
    EXPECT_EQ(info.number1, 1);
    EXPECT_EQ(info.path, "/Pictures");
    EXPECT_EQ(info.number2, 2);
    EXPECT_EQ(info.text2, "t");
    EXPECT_EQ(info.number3, 3);
    EXPECT_EQ(info.maxFileSize, 100000);
    EXPECT_EQ(info.number5, 5);
    // The list in the reply is "101;106;0;109". The 0 is dropped and the other three become BMP,
    // JPG and PNG in that order.
    EXPECT_EQ(info.fileTypes, (std::vector<GSM_FILE_T>{GSM_FILE_BMP, GSM_FILE_JPG, GSM_FILE_PNG}));
    EXPECT_EQ(info.maxNameLength, 32);
    EXPECT_EQ(info.number7, 7);
    EXPECT_EQ(info.lockState, 1);
    // Cut off inside the quoted type list, so the whole reply is refused.
    EXPECT_FALSE(CGSMFileSystem::ParseDirInfo("1,\"/Pictures\",2,\"t\",3,100000,5,\"101", info, false));
}

TEST(FileSystemReplies, DownloadBlocksAreTakenByTheirCount)
{
    // A reply with what it must give. The first two carry data that look like the end of a reply,
    // \"OK\\r\\n\" and \"#OK#\\r\\n\", and are told from the real end by the byte count alone; the
    // third carries zero bytes, so it needs an explicit length.
    struct Case {
        std::string reply;
        bool parsed;
        DWORD count;
        DWORD number;
    } cases[] = {
        {"+FSFR: 4,0,OK\r\n#OK#\r\n", true, 4, 0},
        {"+FSFR: 6,7,#OK#\r\n#OK#\r\n", true, 6, 7},
        {std::string("+FSFR: 3,1,\0\0\0#OK#\r\n", 20), true, 3, 1},
        {"+FSFR: 9,1,short#OK#\r\n", false, 0, 0},          // the count runs past the reply
        {"+FSFR: 2,1,abX#OK#\r\n", false, 0, 0},           // no "#" behind the data
        {"+FSFR: ,1,ab#OK#\r\n", false, 0, 0},
        {"+FSFR: 99999999999,1,ab#OK#\r\n", false, 0, 0},
        {"\r\nOK\r\n", false, 0, 0},
    };
    for (const Case& c : cases) {
        GSM_FS_BLOCKINFO block{};
        const char* data = nullptr;
        // The length is passed along because the data may contain zero bytes, which would end the
        // reply early if it were read as a C string.
        EXPECT_EQ(CGSMFileSystem::ParseBlock(c.reply.data(), static_cast<DWORD>(c.reply.size()), block, data), c.parsed)
            << handset::printable(c.reply);
        // The failing cases list 0 for count and number as fillers, so those are compared just for
        // replies that parse.
        if (c.parsed) {
            EXPECT_EQ(block.byteCount, c.count);
            EXPECT_EQ(block.blockNumber, c.number);
        }
    }
}

TEST(FileSystemReplies, ChecksumIsTheStandardCrc32)
{
    // 0xCBF43926 is the well-known check value of CRC-32 for the text "123456789".
    EXPECT_EQ(GSMCrc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(GSMCrc32("", 0), 0u);
    // The third argument is the checksum of the bytes before, so a file can be summed piece by
    // piece and give the same result as in one call.
    EXPECT_EQ(GSMCrc32("6789", 4, GSMCrc32("12345", 5)), 0xCBF43926u) << "continued over pieces";
}

// ---- folders and listing ------------------------------------------------------------

TEST_F(FileSystemTest, FolderInformationAndChildFolders)
{
    GSM_DIRINFO pictures;
    ASSERT_EQ(fsCommands_.GetDirInfo("/Pictures", &pictures), GSM_OK);
    EXPECT_EQ(pictures.path, "/Pictures");
    EXPECT_EQ(pictures.maxFileSize, 100000);
    EXPECT_EQ(pictures.maxNameLength, 32);
    EXPECT_EQ(pictures.fileTypes, (std::vector<GSM_FILE_T>{GSM_FILE_BMP, GSM_FILE_JPG, GSM_FILE_PNG}));

    std::vector<GSM_DIRINFO> children;
    ASSERT_EQ(fsCommands_.GetChildDirInfo("/", children), GSM_OK);
    std::vector<std::string> paths;
    for (const auto& child : children)
        paths.push_back(child.path);
    // The children come in the phone's order, which makes index 2 /Private, the locked folder.
    EXPECT_EQ(paths, (std::vector<std::string>{"/Pictures", "/Music", "/Private", "/Other"}));
    EXPECT_EQ(children[2].lockState, 1);

    ASSERT_EQ(fsCommands_.GetChildDirInfo("/Pictures", children), GSM_OK);
    // The vector held four folders from the call before; a size of one shows that it is replaced
    // and not added to.
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].path, "/Pictures/Holiday");

    // A refusal by the phone comes back as GSMCmeError with the phone's number; these file-system
    // commands return it, whereas the call-record commands throw.
    EXPECT_EQ(fsCommands_.GetDirInfo("/Nowhere", &pictures), GSMCmeError(2021));
}

TEST_F(FileSystemTest, CurrentFolderAndInformation)
{
    std::string folder;
    ASSERT_EQ(fsCommands_.SetCurrentDir("/Music"), GSM_OK);
    ASSERT_EQ(fsCommands_.GetCurrentDir(folder), GSM_OK);
    EXPECT_EQ(folder, "/Music");
    {
        std::lock_guard lock(fs_->mutex);
        // Written straight into the phone's state to make its next answer an empty path.
        fs_->currentFolder = "";
    }
    ASSERT_EQ(fsCommands_.GetCurrentDir(folder), GSM_OK);
    EXPECT_EQ(folder, "/") << "an empty answer is the root";

    GSM_FILESYSTEM_INFO info;
    ASSERT_EQ(fsCommands_.GetFileSystemInfo(&info), GSM_OK);
    // The upload block size of the sample phone, the same 512 bytes as the blocks in the transfer
    // tests.
    EXPECT_EQ(info.blockSize, 512);
    EXPECT_EQ(info.text1, "VFS");
    EXPECT_TRUE(info.flag7);
    EXPECT_EQ(info.separatorFlag, 1);
    EXPECT_EQ(info.text2, "1.0");
}

TEST_F(FileSystemTest, ThreePageListingComesInPageOrder)
{
    for (int i = 0; i < 5; ++i)
        PutPhoneFile("/Other/file" + std::to_string(i) + ".bin", std::string(10 + i, 'x'));
    {
        std::lock_guard lock(fs_->mutex);
        // Set under the lock before the listing begins; the scope ends the lock so that the
        // handset can take it while it answers.
        fs_->pageSize = 2;   // five entries: pages of 2, 2 and 1
    }
    std::vector<GSM_FS_CONTENTINFO> contents;
    ASSERT_EQ(fsCommands_.GetContentsInfo("/Other", contents), GSM_OK);
    ASSERT_EQ(contents.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        // Each file has a size of its own, 10 to 14 bytes, so an entry with the wrong size or out
        // of order would show.
        EXPECT_EQ(contents[i].name, "file" + std::to_string(i) + ".bin");
        EXPECT_EQ(contents[i].size, 10 + i);
        EXPECT_EQ(contents[i].kind, 0);
    }
    size_t nextPageRequests = 0;
    // The comparison adds 1 for a request that asks for the next page and 0 for the others.
    for (const auto& request : handset().requests())
        nextPageRequests += request == "##>\r\n";
    EXPECT_EQ(nextPageRequests, 3u) << "two more pages, then the closing OK";

    ASSERT_EQ(fsCommands_.GetContentsInfo("/Pictures", contents), GSM_OK);
    // The sample folder holds two files and the folder Holiday; the five entries of the listing
    // before are gone.
    ASSERT_EQ(contents.size(), 3u);
    EXPECT_EQ(contents[0].name, "Holiday");
    EXPECT_EQ(contents[0].kind, 1);
}

TEST_F(FileSystemTest, ListingQuestionAnsweredNoEndsTheListing)
{
    for (int i = 0; i < 6; ++i)
        PutPhoneFile("/Other/f" + std::to_string(i), "x");
    {
        std::lock_guard lock(fs_->mutex);
        // Makes the phone interrupt the listing at this page with an error that the user may
        // continue from.
        fs_->questionAtPage = 1;
    }
    std::vector<std::string> asked;
    int answer = IDNO;
    // Stands in for the message box. It reads answer by reference, so the same handler says no to
    // the first listing and yes to the second.
    SetMessageBoxHandler([&](HWND, const std::string& text, const std::string&, UINT type) {
        asked.push_back(text);
        // The mask checks the button bits alone; an icon or other flags in type do not matter.
        EXPECT_EQ(type & MB_YESNO, MB_YESNO);
        return answer;
    });
    std::vector<GSM_FS_CONTENTINFO> contents;
    EXPECT_EQ(fsCommands_.GetContentsInfo("/Other", contents), GSM_E_ABORT);
    EXPECT_EQ(asked, std::vector<std::string>{"CME ERROR: 2000\n\nDo you want to continue?"});
    // The phone sends three entries per page here, so three of the six files were read before the
    // question.
    EXPECT_EQ(contents.size(), 3u) << "the first page stays";
    {
        std::lock_guard lock(fs_->mutex);
        // A no must also tell the phone that the listing is over, which it counts as one end line.
        EXPECT_EQ(fs_->endsReceived, 1);
    }

    answer = IDYES;
    EXPECT_EQ(fsCommands_.GetContentsInfo("/Other", contents), GSM_OK);
    // Six entries, not nine: the second listing starts afresh and does not add to the three kept
    // from the first.
    EXPECT_EQ(contents.size(), 6u) << "the question page's entries are read too";
}

TEST_F(FileSystemTest, LockedFolderOpensWithItsPassword)
{
    std::vector<GSM_FS_CONTENTINFO> contents;
    // Before it is opened, the folder's listing fails with the same code as a wrong password, and
    // the failed attempt with "0000" must not open it.
    EXPECT_EQ(fsCommands_.GetContentsInfo("/Private", contents), GSM_E_WRONG_PASSWORD);
    EXPECT_EQ(fsCommands_.SetLockState(-1, "/Private", GSM_FS_ATTR_FOLDER, GSM_FS_UNLOCK, "0000"), GSM_E_WRONG_PASSWORD);
    EXPECT_EQ(fsCommands_.SetLockState(-1, "/Private", GSM_FS_ATTR_FOLDER, GSM_FS_UNLOCK, "1234"), GSM_OK);
    // The unlock is remembered by the phone, so the listing itself needs no password.
    ASSERT_EQ(fsCommands_.GetContentsInfo("/Private", contents), GSM_OK);
    ASSERT_EQ(contents.size(), 1u);
    EXPECT_EQ(contents[0].name, "diary.txt");
}

TEST_F(FileSystemTest, TextsThatWouldEndTheirFieldAreRefusedBeforeSending)
{
    std::vector<GSM_FS_CONTENTINFO> contents;
    std::vector<GSM_DIRINFO> children;
    // The quote would close the path's field, and the rest would be read as a further argument of
    // the command.
    const std::string bad = "/Other\",\"x";
    EXPECT_EQ(fsCommands_.GetContentsInfo(bad, contents), GSM_E_INVALIDARG);
    EXPECT_EQ(fsCommands_.GetChildDirInfo("/a\r\nAT+FSFE=-1,\"x\"", children), GSM_E_INVALIDARG);
    EXPECT_EQ(fsCommands_.SetLockState(-1, "/Private", GSM_FS_ATTR_FOLDER, GSM_FS_UNLOCK, "12\"34"), GSM_E_INVALIDARG);
    EXPECT_EQ(fsCommands_.DeleteFileA(-1, "a\x1A"), GSM_E_INVALIDARG);
    Progress progress;
    EXPECT_EQ(fsCommands_.ReadFile(0, bad, (pc_ / "x").string(), progress.callback()), GSM_E_INVALIDARG);
    EXPECT_EQ(fsCommands_.WriteFile("x", 1, GSM_FILE_ALL, 0, bad, "", progress.callback()), GSM_E_INVALIDARG);
    // Checked once for the whole group: the texts are judged before a request is built, so not
    // even the first line of a transfer went out.
    EXPECT_TRUE(handset().requests().empty());
}

TEST_F(FileSystemTest, ListingNeedsThePhoneOnline)
{
    // SetUp switched the flag on. The phone is still connected, so the refusal comes from the flag
    // alone.
    _CGSMBase::SetOnlineFlag(false);
    std::vector<GSM_FS_CONTENTINFO> contents;
    EXPECT_EQ(fsCommands_.GetContentsInfo("/", contents), GSM_E_NOT_ONLINE);
    EXPECT_TRUE(handset().requests().empty());
}

// ---- folder and file operations -----------------------------------------------------

TEST_F(FileSystemTest, FolderAndFileOperationsChangeThePhonesFileSystem)
{
    using Command = std::function<GSM_ERROR(CGSMFileSystem&)>;
    // "ü" 16 and 17 times: 32 and 34 UTF-8 bytes, against the 32 of /Pictures.
    std::string ue16;
    // Each "ü" takes two bytes in UTF-8, so 16 of them are 32 bytes, exactly the limit, and one
    // more gives 34. A limit counted in characters would let both pass.
    for (int i = 0; i < 16; ++i)
        ue16 += "\xC3\xBC";
    const std::string ue17 = ue16 + "\xC3\xBC";
    // One command with the exact line it must send, the code it must return, and the change it
    // must make to the phone's tree. Refused commands list no change, so for them the tree has to
    // stay as it was.
    struct Case {
        const char* what;
        Command command;
        std::string request;
        GSM_ERROR code;
        std::vector<std::string> gone;
        std::vector<std::string> added;
    } cases[] = {
        {"remove a folder with what is in it", [](CGSMFileSystem& c) { return c.RemoveDir("/Pictures"); },
         "AT+FSDE=\"/Pictures\"\r\n", GSM_OK,
         {"d /Pictures", "d /Pictures/Holiday", "f /Pictures/logo.png", "f /Pictures/sunset.jpg"}, {}},
        {"move a folder", [](CGSMFileSystem& c) { return c.MoveDir("/Pictures/Holiday", "/Other/Holiday"); },
         "AT+FSDM=\"/Pictures/Holiday\",\"/Other/Holiday\"\r\n", GSM_OK, {"d /Pictures/Holiday"}, {"d /Other/Holiday"}},
        {"copy a folder to a UTF-8 name", [](CGSMFileSystem& c) { return c.CopyDir("/Music", "/Other/M\xC3\xA9lodies"); },
         "AT+FSDC=\"/Music\",\"/Other/M\xC3\xA9lodies\"\r\n", GSM_OK, {},
         {"d /Other/M\xC3\xA9lodies", "f /Other/M\xC3\xA9lodies/ring.mmf"}},
        {"rename a folder", [](CGSMFileSystem& c) { return c.RenameDir("/Other", "\xC3\x9C" "brige"); },
         "AT+FSDN=\"/Other\",\"\xC3\x9C" "brige\",\"\"\r\n", GSM_OK, {"d /Other"}, {"d /\xC3\x9C" "brige"}},
        {"create a folder", [](CGSMFileSystem& c) { return c.CreateDir("/Other", "Neu", 1, 2); },
         "AT+FSDK=\"/Other\",\"Neu\",1,2,\"\"\r\n", GSM_OK, {}, {"d /Other/Neu"}},
        {"create a folder whose name fills the limit in UTF-8 bytes",
         [&](CGSMFileSystem& c) { return c.CreateDir("/Pictures", ue16, 0, 0); },
         "AT+FSDK=\"/Pictures\",\"" + ue16 + "\",0,0,\"\"\r\n", GSM_OK, {}, {"d /Pictures/" + ue16}},
        {"move a file", [](CGSMFileSystem& c) { return c.MoveFileA("/Pictures/logo.png", "/Pictures/Holiday/logo.png"); },
         "AT+FSFM=\"/Pictures/logo.png\",\"/Pictures/Holiday/logo.png\"\r\n", GSM_OK, {"f /Pictures/logo.png"},
         {"f /Pictures/Holiday/logo.png"}},
        {"copy a file", [](CGSMFileSystem& c) { return c.CopyFileA("/Music/ring.mmf", "/Other/ring copy.mmf"); },
         "AT+FSFC=\"/Music/ring.mmf\",\"/Other/ring copy.mmf\"\r\n", GSM_OK, {}, {"f /Other/ring copy.mmf"}},
        {"rename a file to a UTF-8 name",
         [](CGSMFileSystem& c) { return c.RenameFile("/Pictures/sunset.jpg", "Abend \xE2\x98\x80.jpg"); },
         "AT+FSFN=\"/Pictures/sunset.jpg\",\"Abend \xE2\x98\x80.jpg\",\"\"\r\n", GSM_OK, {"f /Pictures/sunset.jpg"},
         {"f /Pictures/Abend \xE2\x98\x80.jpg"}},

        {"delete a file", [](CGSMFileSystem& c) { return c.DeleteFileA(-1, "/Music/ring.mmf"); },
         "AT+FSFE=-1,\"/Music/ring.mmf\"\r\n", GSM_OK, {"f /Music/ring.mmf"}, {}},

        {"delete a file in a locked folder", [](CGSMFileSystem& c) { return c.DeleteFileA(-1, "/Private/diary.txt"); },
         "AT+FSFE=-1,\"/Private/diary.txt\"\r\n", GSMCmeError(2020), {}, {}},
        {"remove a missing folder", [](CGSMFileSystem& c) { return c.RemoveDir("/Nowhere"); },
         "AT+FSDE=\"/Nowhere\"\r\n", GSMCmeError(2021), {}, {}},
        {"remove a locked folder", [](CGSMFileSystem& c) { return c.RemoveDir("/Private"); },
         "AT+FSDE=\"/Private\"\r\n", GSMCmeError(2020), {}, {}},
        {"remove the root", [](CGSMFileSystem& c) { return c.RemoveDir("/"); }, "AT+FSDE=\"/\"\r\n", GSMCmeError(2007), {}, {}},
        {"move a folder onto one that exists", [](CGSMFileSystem& c) { return c.MoveDir("/Music", "/Pictures"); },
         "AT+FSDM=\"/Music\",\"/Pictures\"\r\n", GSMCmeError(2007), {}, {}},
        {"move a folder into itself", [](CGSMFileSystem& c) { return c.MoveDir("/Pictures", "/Pictures/Holiday/P"); },
         "AT+FSDM=\"/Pictures\",\"/Pictures/Holiday/P\"\r\n", GSMCmeError(2007), {}, {}},
        {"copy a folder into a missing one", [](CGSMFileSystem& c) { return c.CopyDir("/Music", "/Nowhere/Music"); },
         "AT+FSDC=\"/Music\",\"/Nowhere/Music\"\r\n", GSMCmeError(2021), {}, {}},
        {"rename a folder to a name that exists", [](CGSMFileSystem& c) { return c.RenameDir("/Other", "Music"); },
         "AT+FSDN=\"/Other\",\"Music\",\"\"\r\n", GSMCmeError(2007), {}, {}},
        {"create a folder whose name is too long in UTF-8 bytes",
         [&](CGSMFileSystem& c) { return c.CreateDir("/Pictures", ue17, 0, 0); },
         "AT+FSDK=\"/Pictures\",\"" + ue17 + "\",0,0,\"\"\r\n", GSMCmeError(2007), {}, {}},
        {"create a folder in a locked one", [](CGSMFileSystem& c) { return c.CreateDir("/Private", "x", 0, 0); },
         "AT+FSDK=\"/Private\",\"x\",0,0,\"\"\r\n", GSMCmeError(2020), {}, {}},
        {"move a file into a folder that does not take its type",
         [](CGSMFileSystem& c) { return c.MoveFileA("/Music/ring.mmf", "/Pictures/ring.mmf"); },
         "AT+FSFM=\"/Music/ring.mmf\",\"/Pictures/ring.mmf\"\r\n", GSMCmeError(2007), {}, {}},
        {"move a file out of a locked folder", [](CGSMFileSystem& c) { return c.MoveFileA("/Private/diary.txt", "/Other/d.txt"); },
         "AT+FSFM=\"/Private/diary.txt\",\"/Other/d.txt\"\r\n", GSMCmeError(2020), {}, {}},
        {"copy a missing file", [](CGSMFileSystem& c) { return c.CopyFileA("/Pictures/none.jpg", "/Other/none.jpg"); },
         "AT+FSFC=\"/Pictures/none.jpg\",\"/Other/none.jpg\"\r\n", GSMCmeError(2021), {}, {}},
        {"copy a file onto one that exists", [](CGSMFileSystem& c) { return c.CopyFileA("/Pictures/logo.png", "/Pictures/sunset.jpg"); },
         "AT+FSFC=\"/Pictures/logo.png\",\"/Pictures/sunset.jpg\"\r\n", GSMCmeError(2007), {}, {}},
        {"rename a file to a name too long for its folder",
         [&](CGSMFileSystem& c) { return c.RenameFile("/Pictures/logo.png", ue17); },
         "AT+FSFN=\"/Pictures/logo.png\",\"" + ue17 + "\",\"\"\r\n", GSMCmeError(2007), {}, {}},
    };
    for (const Case& c : cases) {
        // Each case starts from the sample tree, so the cases do not depend on their order or on
        // what an earlier one moved or deleted.
        ResetPhone();
        std::vector<std::string> expected = PhoneTree();
        // The expected tree is the sample without the gone entries and with the added ones, sorted
        // again because PhoneTree sorts its result.
        for (const auto& gone : c.gone)
            expected.erase(std::remove(expected.begin(), expected.end(), gone), expected.end());
        expected.insert(expected.end(), c.added.begin(), c.added.end());
        std::sort(expected.begin(), expected.end());
        handset().clearRequests();
        EXPECT_EQ(c.command(fsCommands_), c.code) << c.what;
        // The whole list is compared, so a command that sent a second line or tried again would
        // fail here.
        EXPECT_EQ(handset().requests(), std::vector<std::string>{c.request}) << c.what;
        EXPECT_EQ(PhoneTree(), expected) << c.what;
    }
}

TEST_F(FileSystemTest, OperationsOnTextsThatWouldEndTheirFieldSendNothing)
{
    // Each command has one text with a character that would end its field or line: a quote, CR,
    // LF, 0x1A or 0x1B. They sit in different arguments, so each argument has to be checked,
    // including the optional third one of RenameDir.
    const std::function<GSM_ERROR(CGSMFileSystem&)> commands[] = {
        [](CGSMFileSystem& c) { return c.RemoveDir("/Other\",\"x"); },
        [](CGSMFileSystem& c) { return c.MoveDir("/Music", "/Other/a\r\nAT+FSDE=\"/\""); },
        [](CGSMFileSystem& c) { return c.CopyDir("/Mu\x1Asic", "/Other/Music"); },
        [](CGSMFileSystem& c) { return c.RenameDir("/Other", "Other", "\x1B"); },
        [](CGSMFileSystem& c) { return c.CreateDir("/Other", "a\"b", 0, 0); },
        [](CGSMFileSystem& c) { return c.MoveFileA("/Music/ring.mmf\n", "/Other/ring.mmf"); },
        [](CGSMFileSystem& c) { return c.CopyFileA("/Music/ring.mmf", "/Other/\""); },
        [](CGSMFileSystem& c) { return c.RenameFile("/Music/ring.mmf", "r\rng.mmf"); },
    };
    const std::vector<std::string> before = PhoneTree();
    for (const auto& command : commands)
        EXPECT_EQ(command(fsCommands_), GSM_E_INVALIDARG);
    EXPECT_TRUE(handset().requests().empty());
    // The phone's side is compared as well, which would catch a command that reached it by another
    // way than the recorded requests.
    EXPECT_EQ(PhoneTree(), before);
}

TEST_F(FileSystemTest, OpenedLockedFolderTakesOperations)
{
    // The same file could not be moved while the folder was locked; the unlock is the one
    // difference from that case in the table above.
    ASSERT_EQ(fsCommands_.SetLockState(-1, "/Private", GSM_FS_ATTR_FOLDER, GSM_FS_UNLOCK, "1234"), GSM_OK);
    EXPECT_EQ(fsCommands_.MoveFileA("/Private/diary.txt", "/Other/diary.txt"), GSM_OK);
    EXPECT_EQ(fsCommands_.RenameDir("/Private", "Secret"), GSM_OK);
    // The phone's record of opened folders has to follow the rename, or this create in /Secret
    // would be refused as locked.
    EXPECT_EQ(fsCommands_.CreateDir("/Secret", "Notes", 0, 0), GSM_OK) << "the opened folder stays open under its new name";
    EXPECT_EQ(PhoneFile("/Other/diary.txt"), "dear diary");
    const std::vector<std::string> tree = PhoneTree();
    EXPECT_NE(std::find(tree.begin(), tree.end(), "d /Secret/Notes"), tree.end());
}

// ---- uploads -------------------------------------------------------------------------

TEST_F(FileSystemTest, UploadGoesInBlocksOfThePacketSize)
{
    // 1100 bytes make two full blocks of 512 and a last one of 76.
    const std::string bytes = EveryByteFile(1100);
    Progress progress;
    ASSERT_EQ(fsCommands_.WriteFile(bytes.data(), 1100, GSM_FILE_ALL, 0, "/Other/a.bin", "", progress.callback()), GSM_OK);
    // 5 is the start, 6 a block and 8 the end of a successful upload; 7, the failure, must not
    // appear.
    EXPECT_EQ(progress.statuses, (std::vector<int>{5, 6, 6, 6, 8}));
    ASSERT_EQ(progress.blocks.size(), 3u);
    EXPECT_EQ((std::vector<DWORD>{progress.blocks[0].blockNumber, progress.blocks[1].blockNumber, progress.blocks[2].blockNumber}),
              (std::vector<DWORD>{0, 1, 2}));
    EXPECT_EQ((std::vector<DWORD>{progress.blocks[0].byteCount, progress.blocks[1].byteCount, progress.blocks[2].byteCount}),
              (std::vector<DWORD>{512, 512, 76}));
    // The first line gives the size and the checksum of the whole file, so the checksum is worked
    // out before the first block goes out.
    EXPECT_EQ(handset().requests().at(0),
              "AT+FSFW=0,\"/Other/a.bin\",0,\"\",1100," + std::to_string(GSMCrc32(bytes.data(), bytes.size())) + "\r\n");
    EXPECT_EQ(PhoneFile("/Other/a.bin"), bytes);
}

TEST_F(FileSystemTest, PhoneBlockSizeIsTakenForTheNextUpload)
{
    {
        std::lock_guard lock(fs_->mutex);
        // A size other than the default 512, so that taking it over can be seen.
        fs_->blockSize = 1000;
    }
    GSM_FILESYSTEM_INFO info;
    ASSERT_EQ(fsCommands_.GetFileSystemInfo(&info), GSM_OK);
    // Asking for the information stores the phone's block size in the static SizePacket, where
    // uploads made afterwards find it.
    EXPECT_EQ(CGSMFileSystem::SizePacket.load(), 1000u);
    const std::string bytes(2500, 'b');
    ASSERT_EQ(fsCommands_.WriteFile(bytes.data(), 2500, GSM_FILE_ALL, 0, "/Other/b.bin", "", nullptr), GSM_OK);
    // Locked after the transfer, because the handset needs the same state while it takes the
    // blocks.
    std::lock_guard lock(fs_->mutex);
    // 2500 bytes at 1000 per block leave a last block of 500.
    EXPECT_EQ(fs_->uploadBlocks, (std::vector<size_t>{1000, 1000, 500}));
}

TEST_F(FileSystemTest, UploadEndsOnThePhonesOwnTerms)
{
    // How an upload is made to stop, and what must follow: the returned code, the statuses the
    // caller saw, and the number of end lines the phone received. Either cancelAt or errorAtBlock
    // is set, and -1 switches the other off.
    struct Case {
        const char* what;
        int cancelAt;
        int errorAtBlock;
        GSM_ERROR code;
        std::vector<int> statuses;
        int ends;
    } cases[] = {
        {"cancelled before anything is sent", GSM_FT_UPLOAD_START, -1, GSM_E_ABORT, {5}, 0},
        {"cancelled at a block", GSM_FT_UPLOAD_BLOCK, -1, GSM_E_CONTINUE, {5, 6, 7}, 1},
        // The phone has left the transfer already and answers the "#END>" all the same.
        {"refused block", -1, 1, GSMCmeError(2007), {5, 6, 7}, 1},
    };
    for (const Case& c : cases) {
        {
            std::lock_guard lock(fs_->mutex);
            fs_->errorAtBlock = c.errorAtBlock;
            // The counter runs on from case to case, so it is cleared for each one; errorAtBlock
            // is set again too, even when it is -1.
            fs_->endsReceived = 0;
        }
        Progress progress;
        progress.cancelAt = c.cancelAt;
        const std::string bytes(1100, 'c');
        EXPECT_EQ(fsCommands_.WriteFile(bytes.data(), 1100, GSM_FILE_ALL, 0, "/Other/c.bin", "", progress.callback()), c.code)
            << c.what;
        EXPECT_EQ(progress.statuses, c.statuses) << c.what;
        // A cancel at the start ends with status 5 and reports no failure; the other two end with
        // status 7, which carries the same code as the return value.
        if (c.statuses.back() == GSM_FT_UPLOAD_FAILED) {
            EXPECT_EQ(progress.failures, std::vector<GSM_ERROR>{c.code}) << c.what;
        }
        // The phone must not keep the part of the file that it had already received.
        EXPECT_EQ(PhoneFile("/Other/c.bin"), "<none>") << c.what;
        std::lock_guard lock(fs_->mutex);
        // A transfer that was cancelled before its first line has nothing to end, hence 0; the
        // other two send one end line.
        EXPECT_EQ(fs_->endsReceived, c.ends) << c.what;
    }
    EXPECT_TRUE(VLMGSM_IsConnected()) << "the phone took every #END>";
}

TEST_F(FileSystemTest, BlocksThatBeginWithTheEndLineAreData)
{
    const std::string end = "#END>\r\n";
    std::string threeBlocks(1100, 'e');
    // 0, 512 and 1024 are the starts of the three blocks, so each block begins with the seven
    // bytes of the end line.
    for (size_t at : {0, 512, 1024})
        threeBlocks.replace(at, end.size(), end);
    // The second file is 515 bytes long: a full block that begins with the end line, and a last
    // block of the three bytes \"#EN\", which must not be held back as an unfinished end line.
    const std::string files[] = {
        threeBlocks,
        end + std::string(512 - end.size(), 'f') + "#EN",   // the last block is the line's beginning
    };
    for (const std::string& bytes : files) {
        Progress up;
        ASSERT_EQ(fsCommands_.WriteFile(bytes.data(), static_cast<DWORD>(bytes.size()), GSM_FILE_ALL, 0, "/Other/end.bin",
                                        "", up.callback()),
                  GSM_OK);
        EXPECT_EQ(up.statuses.back(), GSM_FT_UPLOAD_DONE);
        EXPECT_EQ(PhoneFile("/Other/end.bin"), bytes);

        Progress down;
        // The same bytes are fetched again, so they have to pass as data in both directions.
        ASSERT_EQ(fsCommands_.ReadFile(0, "/Other/end.bin", (pc_ / "end.bin").string(), down.callback()), GSM_OK);
        EXPECT_EQ(TempDir::readFile(pc_ / "end.bin"), bytes);
        std::lock_guard lock(fs_->mutex);
        EXPECT_EQ(fs_->endsReceived, 0) << "no transfer was ended";
        // Removed so that the second file's upload finds the name free, as the first did.
        fs_->files.erase(std::remove_if(fs_->files.begin(), fs_->files.end(),
                                        [](const handset::PhoneFile& f) { return f.path == "/Other/end.bin"; }),
                         fs_->files.end());
    }
}

TEST_F(FileSystemTest, UploadOfAMissingLocalFile)
{
    Progress progress;
    // This form takes a path on the PC. The file is looked for before the upload starts, so the
    // failure is the one status and no start comes before it.
    EXPECT_EQ(fsCommands_.WriteFile((pc_ / "missing").string(), GSM_FILE_ALL, 0, "/Other/m", "", progress.callback()),
              GSM_E_NO_LOCAL_FILE);
    EXPECT_EQ(progress.statuses, std::vector<int>{GSM_FT_UPLOAD_FAILED});
    EXPECT_EQ(progress.failures, std::vector<GSM_ERROR>{GSM_E_NO_LOCAL_FILE});
}

// ---- downloads -----------------------------------------------------------------------

TEST_F(FileSystemTest, EveryByteValueRoundTripsUpAndDown)
{
    // 65536 bytes are 128 blocks of 512, and the first six of them end with the texts that look
    // like the end of a reply.
    const std::string bytes = EveryByteFile(64 * 1024);
    TempDir::writeFile(pc_ / "up.bin", bytes);
    ASSERT_EQ(fsCommands_.WriteFile((pc_ / "up.bin").string(), GSM_FILE_ALL, 0, "/Other/every.bin", "", nullptr), GSM_OK);
    // An ASSERT, because a damaged upload would make the comparison after the download
    // meaningless.
    ASSERT_EQ(PhoneFile("/Other/every.bin"), bytes);

    // Each of the first blocks reaches the PC in two pieces, the first ending
    // where its data end: "+FSFR: 512,k," and 512 bytes.
    handset().setSplit(handset::Split::AtOffset, std::string("+FSFR: 512,0,").size() + 512);
    Progress progress;
    ASSERT_EQ(fsCommands_.ReadFile(0, "/Other/every.bin", (pc_ / "down.bin").string(), progress.callback()), GSM_OK);
    EXPECT_EQ(TempDir::readFile(pc_ / "down.bin"), bytes);
    EXPECT_EQ(progress.header.size, 64 * 1024);
    EXPECT_EQ(progress.header.name, "every.bin");
    // The split replies must not be counted twice: 128 blocks, one callback for each.
    EXPECT_EQ(progress.blocks.size(), 128u);
    EXPECT_EQ(progress.statuses.front(), GSM_FT_DOWNLOAD_HEADER);
    EXPECT_EQ(progress.statuses.back(), GSM_FT_DOWNLOAD_DONE);
    // Only the source and the finished target remain; the temporary file of the download is gone.
    EXPECT_EQ(test::FilesIn(pc_), (std::set<std::string>{"up.bin", "down.bin"}));
}

TEST_F(FileSystemTest, DownloadReplacesAnOldTarget)
{
    // The old file is longer than the 8 bytes of the new one, so a target that was overwritten in
    // place without being cut would keep old text at its end.
    TempDir::writeFile(pc_ / "logo.png", "old logo, longer than the new one");
    ASSERT_EQ(fsCommands_.ReadFile(0, "/Pictures/logo.png", (pc_ / "logo.png").string(), nullptr), GSM_OK);
    EXPECT_EQ(TempDir::readFile(pc_ / "logo.png"), "PNG logo");
    EXPECT_EQ(test::FilesIn(pc_), std::set<std::string>{"logo.png"});
}

TEST_F(FileSystemTest, DownloadedFileKeepsTheUsersPermissions)
{
    // A new file is made as any other new file of the user's (their umask); a
    // replaced one keeps the permissions it had.
    struct Case {
        // The process mask during the download. A new file gets 0666 without the masked bits: 077
        // gives 0600, 022 gives 0644 and 002 gives 0664.
        mode_t umask;
        int oldMode;   // -1: no old file
        mode_t mode;
    } cases[] = {
        {077, -1, 0600},
        {022, -1, 0644},
        {002, -1, 0664},
        {077, 0664, 0664},
    };
    for (const Case& c : cases) {
        const std::filesystem::path target = pc_ / "sunset.jpg";
        // Takes away the file of the case before, so that an oldMode of -1 really begins without a
        // target.
        std::filesystem::remove(target);
        if (c.oldMode >= 0) {
            TempDir::writeFile(target, "the old sunset");
            // Set with chmod because the mode of a newly written file depends on the mask in force
            // at that moment.
            ASSERT_EQ(::chmod(target.c_str(), static_cast<mode_t>(c.oldMode)), 0);
        }
        // The mask belongs to the whole process, so it is changed for the download alone and put
        // back before an assertion can leave the test.
        const mode_t before = ::umask(c.umask);
        const GSM_ERROR code = fsCommands_.ReadFile(0, "/Pictures/sunset.jpg", target.string(), nullptr);
        ::umask(before);
        SCOPED_TRACE(testing::Message() << std::oct << "umask " << c.umask << ", old mode " << c.oldMode);
        ASSERT_EQ(code, GSM_OK);
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        // The mask 07777 removes the file-type bits from st_mode and leaves the permissions.
        EXPECT_EQ(st.st_mode & 07777, c.mode);
    }
}

TEST_F(FileSystemTest, FailedDownloadLeavesTheOldTargetAndNoTemporaryFile)
{
    // Every failure ends with "#END>", which the phone answers whether it is
    // still in the transfer or back in command state after the last block.
    struct Case {
        // One way for a download to fail: through the phone, by the switch that misbehave sets, or
        // through the caller, by the status in cancelAt. The last two cases leave the phone well
        // behaved.
        const char* what;
        void (*misbehave)(FileSystemState&);
        int cancelAt;
        GSM_ERROR code;
    } cases[] = {
        {"wrong checksum", [](FileSystemState& s) { s.wrongChecksum = true; }, -1, GSM_E_CHECKSUM},
        {"header that does not parse", [](FileSystemState& s) { s.damagedHeader = true; }, -1, GSM_E_INVALIDARG},
        {"corrupt block", [](FileSystemState& s) { s.corruptBlock = 2; }, -1, GSM_E_CHECKSUM},
        {"malformed block", [](FileSystemState& s) { s.malformedBlock = 1; }, -1, GSM_E_BAD_BLOCK},
        {"cancelled at the header", [](FileSystemState&) {}, GSM_FT_DOWNLOAD_HEADER, GSM_E_ABORT},
        {"cancelled at a block", [](FileSystemState&) {}, GSM_FT_DOWNLOAD_BLOCK, GSM_E_CONTINUE},
    };
    for (const Case& c : cases) {
        {
            std::lock_guard lock(fs_->mutex);
            // The switches stay set between cases, so they are all cleared before this case sets
            // its own.
            fs_->wrongChecksum = fs_->damagedHeader = false;
            fs_->corruptBlock = fs_->malformedBlock = -1;
            fs_->endsReceived = 0;
            c.misbehave(*fs_);
        }
        // Written anew for each case, so damage done by one case does not make the next one fail.
        TempDir::writeFile(pc_ / "sunset.jpg", "the old sunset");
        Progress progress;
        progress.cancelAt = c.cancelAt;
        EXPECT_EQ(fsCommands_.ReadFile(0, "/Pictures/sunset.jpg", (pc_ / "sunset.jpg").string(), progress.callback()), c.code)
            << c.what;
        // The old content must survive, which means that the download may not touch the target
        // before its checksum has been confirmed.
        EXPECT_EQ(TempDir::readFile(pc_ / "sunset.jpg"), "the old sunset") << c.what;
        EXPECT_EQ(test::FilesIn(pc_), std::set<std::string>{"sunset.jpg"}) << c.what;
        // A cancel at the header is left out of this check, which expects exactly one failure
        // status with the returned code.
        if (c.cancelAt != GSM_FT_DOWNLOAD_HEADER) {
            EXPECT_EQ(progress.failures, std::vector<GSM_ERROR>{c.code}) << c.what;
        }
        {
            std::lock_guard lock(fs_->mutex);
            // Exactly one end line per failure; a second one would reach a phone that has already
            // left the transfer.
            EXPECT_EQ(fs_->endsReceived, 1) << c.what;
        }
    }
    EXPECT_TRUE(VLMGSM_IsConnected()) << "a phone that is there keeps its port";
}

// A header that does not parse ends the transfer at once: no block is asked
// for, so neither a phone that keeps sending nor one that sends nothing (an
// empty file whose checksum 0 would match the missing one) replaces the file.
TEST_F(FileSystemTest, DownloadWhoseHeaderDoesNotParseEndsAtTheHeader)
{
    {
        std::lock_guard lock(fs_->mutex);
        // Stays on for both files below, unlike the switches that the table above clears for each
        // case.
        fs_->damagedHeader = true;
        // An empty file on the phone, the case in which no block would follow even a good header.
        fs_->files.push_back({"/Other/empty.bin", 0, ""});
    }
    for (const char* file : {"/Other/empty.bin", "/Pictures/sunset.jpg"}) {
        SCOPED_TRACE(file);
        TempDir::writeFile(pc_ / "kept.bin", "twenty-five bytes of mine");
        handset().clearRequests();
        Progress progress;
        EXPECT_EQ(fsCommands_.ReadFile(0, file, (pc_ / "kept.bin").string(), progress.callback()), GSM_E_INVALIDARG);
        // The header status is missing too: a header that did not parse is not shown to the
        // caller.
        EXPECT_EQ(progress.statuses, std::vector<int>{GSM_FT_DOWNLOAD_FAILED});
        EXPECT_EQ(TempDir::readFile(pc_ / "kept.bin"), "twenty-five bytes of mine");
        EXPECT_EQ(test::FilesIn(pc_), std::set<std::string>{"kept.bin"});
        const std::vector<std::string> requests = handset().requests();
        // The request for the file and the end line are the whole exchange. An ASSERT, since the
        // next line reads the second entry.
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1], "#END>\r\n");
    }
    EXPECT_TRUE(VLMGSM_IsConnected());
}

TEST_F(FileSystemTest, RefusedDownloadReportsTheCode)
{
    Progress progress;
    EXPECT_EQ(fsCommands_.ReadFile(0, "/Other/none", (pc_ / "none").string(), progress.callback()), GSMCmeError(2021));
    // A refusal is reported twice, first as refused and then as failed, and both carry the phone's
    // code.
    EXPECT_EQ(progress.statuses, (std::vector<int>{GSM_FT_DOWNLOAD_REFUSED, GSM_FT_DOWNLOAD_FAILED}));
    EXPECT_EQ(progress.failures, (std::vector<GSM_ERROR>{GSMCmeError(2021), GSMCmeError(2021)}));
    // The refusal leaves neither a target nor a temporary file.
    EXPECT_TRUE(test::FilesIn(pc_).empty());
}

TEST_F(FileSystemTest, DownloadIntoAFolderThatCannotHoldTheTemporaryFile)
{
    Progress progress;
    // The folders no/such do not exist, so the temporary file cannot be made beside the target.
    // The return value is the general GSM_E_FAIL, while the status names the actual cause.
    EXPECT_EQ(fsCommands_.ReadFile(0, "/Pictures/logo.png", (pc_ / "no" / "such" / "logo.png").string(), progress.callback()),
              GSM_E_FAIL);
    EXPECT_EQ(progress.failures, std::vector<GSM_ERROR>{GSM_E_NO_TEMP_FILE});
    std::lock_guard lock(fs_->mutex);
    EXPECT_EQ(fs_->endsReceived, 1) << "the phone is told the transfer has ended";
}

// ---- no user interaction under the phone lock -----------------------------------------

// Before the user answers, their window's thread needs the phone (a command of
// its own). Neither a transfer's callback nor the listing's question runs under
// the phone lock, so that command gets the phone while the user is asked.
class WindowThread {
public:
    ~WindowThread()
    {
        // The thread writes to this object's members, so it must have ended before they go;
        // destroying a joinable thread would also end the program.
        if (thread_.joinable())
            thread_.join();
    }

    // Asks the phone on a thread of its own; true when that was answered before
    // the wait ran out.
    bool asksThePhone()
    {
        // Use it once per object: assigning over a thread that is still joinable ends the program.
        thread_ = std::thread([this] {
            std::string folder;
            // The code is stored before done_ is set, so whoever sees done_ as true also reads the
            // final code.
            code_ = CGSMFileSystem().GetCurrentDir(folder);
            done_ = true;
        });
        // A wait with an end, not a join: if the callback did run under the phone lock, the
        // command would wait for the callback and the callback for the command, and the test would
        // hang instead of failing.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!done_ && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return done_ && code_ == GSM_OK;
    }

private:
    std::thread thread_;
    std::atomic<bool> done_{false};
    // Starts as a failure, so a command that never finished is not taken for an answered one.
    std::atomic<GSM_ERROR> code_{GSM_E_UNEXPECTED};
};

TEST_F(FileSystemTest, NoCallbackRunsUnderThePhoneLock)
{
    const std::string bytes(3000, 'u');
    // A transfer and the status at which the user is supposed to be asked. The transfer takes its
    // callback as an argument, so that the loop below can put its own in between.
    struct Case {
        const char* what;
        GSM_FILETRANSFER_STATUS asksAt;
        std::function<GSM_ERROR(const GSM_FILETRANSFER_CALLBACK&)> transfer;
    } cases[] = {
        {"download header", GSM_FT_DOWNLOAD_HEADER,
         [&](const GSM_FILETRANSFER_CALLBACK& cb) {
             return fsCommands_.ReadFile(0, "/Pictures/sunset.jpg", (pc_ / "sunset.jpg").string(), cb);
         }},
        {"download block", GSM_FT_DOWNLOAD_BLOCK,
         [&](const GSM_FILETRANSFER_CALLBACK& cb) {
             return fsCommands_.ReadFile(0, "/Pictures/sunset.jpg", (pc_ / "sunset.jpg").string(), cb);
         }},
        {"upload block", GSM_FT_UPLOAD_BLOCK,
         [&](const GSM_FILETRANSFER_CALLBACK& cb) {
             return fsCommands_.WriteFile(bytes.data(), static_cast<DWORD>(bytes.size()), GSM_FILE_ALL, 0,
                                          "/Other/u.bin", "", cb);
         }},
    };
    for (const Case& c : cases) {
        // A new object for each case, as it can start one thread; it is declared before the
        // transfer, so its destructor joins after the transfer has ended.
        WindowThread window;
        bool answered = false;
        bool asked = false;
        Progress progress;
        const GSM_FILETRANSFER_CALLBACK plain = progress.callback();
        const GSM_ERROR code = c.transfer([&](GSM_FILETRANSFER_STATUS status, void* data) {
            // Block statuses repeat, six times for the 3000-byte upload at 512 bytes a block, but
            // the phone is asked at the first one alone.
            if (status == c.asksAt && !asked) {
                asked = true;
                answered = window.asksThePhone();
            }
            // Passed on to the ordinary callback, which records the status and lets the transfer
            // continue.
            return plain(status, data);
        });
        EXPECT_EQ(code, GSM_OK) << c.what;
        // Checked apart from the answer, so that a status that never came is not mistaken for a
        // lock that was held.
        EXPECT_TRUE(asked) << c.what;
        EXPECT_TRUE(answered) << c.what << ": the window's command waited for the callback";
        EXPECT_TRUE(progress.statuses.back() == GSM_FT_DOWNLOAD_DONE || progress.statuses.back() == GSM_FT_UPLOAD_DONE)
            << c.what;
    }
    // The command that ran in the middle of the transfers must not have disturbed their data in
    // either direction.
    EXPECT_EQ(TempDir::readFile(pc_ / "sunset.jpg"), std::string(2000, 'S'));
    EXPECT_EQ(PhoneFile("/Other/u.bin"), bytes);
}

TEST_F(FileSystemTest, ListingQuestionIsAskedWithoutThePhoneLock)
{
    for (int i = 0; i < 6; ++i)
        PutPhoneFile("/Other/f" + std::to_string(i), "x");
    {
        std::lock_guard lock(fs_->mutex);
        // Stops the listing of six files at this page with the question, the moment at which the
        // lock must be free.
        fs_->questionAtPage = 1;
    }
    WindowThread window;
    bool answered = false;
    SetMessageBoxHandler([&](HWND, const std::string&, const std::string&, UINT) {
        // The command runs while the message box is open. A listing that held the lock over the
        // question would make it run out of time and give false.
        answered = window.asksThePhone();
        return IDYES;
    });
    std::vector<GSM_FS_CONTENTINFO> contents;
    EXPECT_EQ(fsCommands_.GetContentsInfo("/Other", contents), GSM_OK);
    EXPECT_TRUE(answered) << "the window's command waited for the question";
    // The listing goes on after another command has used the phone in between, and still gets all
    // six entries.
    EXPECT_EQ(contents.size(), 6u);
}

// ---- the phone goes in the middle of a transfer ------------------------------------

TEST_F(FileSystemTest, HangUpInTheMiddleOfAnUpload)
{
    {
        std::lock_guard lock(fs_->mutex);
        // The phone takes the upload up to this block and then stays silent, which holds the
        // transfer in the middle for the hang-up.
        fs_->stallAtBlock = 1;
    }
    const std::string bytes(2000, 'u');
    Progress progress;
    const GSM_ERROR code = OnWorker(
        [&] { return fsCommands_.WriteFile(bytes.data(), 2000, GSM_FILE_ALL, 0, "/Other/u.bin", "", progress.callback()); },
        [&] {
            // Waits until the phone has really stalled; a hang-up before that could hit the
            // opening exchange instead of the blocks.
            ASSERT_TRUE(fs_->waitStalled(test::kHandsetWait));
            handset().hangUp();
        });
    EXPECT_EQ(code, GSM_E_LINK_LOST);
    EXPECT_EQ(progress.statuses.back(), GSM_FT_UPLOAD_FAILED);
    // The failure status carries the same code as the return value, so a caller who watches just
    // the callback learns of the lost link.
    EXPECT_EQ(progress.failures, std::vector<GSM_ERROR>{GSM_E_LINK_LOST});
    EXPECT_EQ(PhoneFile("/Other/u.bin"), "<none>") << "the phone keeps no part of the file";
    // One departure and nothing else: the transfer and the connection window together must not
    // announce it twice.
    EXPECT_EQ(connects_, std::vector<int>{0}) << "the main window hears that the phone has gone";
    EXPECT_FALSE(VLMGSM_IsConnected());
}

TEST_F(FileSystemTest, HangUpInTheMiddleOfADownload)
{
    {
        std::lock_guard lock(fs_->mutex);
        // The 2000-byte file needs four blocks, so the download stops with part of the file still
        // to come.
        fs_->stallAtBlock = 2;
    }
    TempDir::writeFile(pc_ / "sunset.jpg", "the old sunset");
    Progress progress;
    // On a worker for the same reason as the upload: this thread has to hang up and then handle
    // the window's messages.
    const GSM_ERROR code = OnWorker(
        [&] { return fsCommands_.ReadFile(0, "/Pictures/sunset.jpg", (pc_ / "sunset.jpg").string(), progress.callback()); },
        [&] {
            ASSERT_TRUE(fs_->waitStalled(test::kHandsetWait));
            handset().hangUp();
        });
    EXPECT_EQ(code, GSM_E_LINK_LOST);
    EXPECT_EQ(progress.failures, std::vector<GSM_ERROR>{GSM_E_LINK_LOST});
    // The broken download leaves the old file as it was, and the next check shows that its
    // temporary file was removed although the phone could no longer be told.
    EXPECT_EQ(TempDir::readFile(pc_ / "sunset.jpg"), "the old sunset");
    EXPECT_EQ(test::FilesIn(pc_), std::set<std::string>{"sunset.jpg"});
    // The main window hears of the departure once, as after the broken upload.
    EXPECT_EQ(connects_, std::vector<int>{0});
}

} // namespace
