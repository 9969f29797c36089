// Transfers as a user runs them: the progress dialog and its questions on the
// offscreen platform, the worker through the whole phone library against the
// simulated handset, files checked on both sides afterwards.
#include "PvFM/FMFTProgDlg.h"
#include "PvFM/FmIds.h"
#include "PvFM/FmTransferRules.h"
#include "PvFM/tests/FmPhoneFixture.h"

#include "Platform/Ui/Format.h"
#include "Platform/Ui/Screenshots.h"
#include "Platform/Ui/tests/SampleSupport.h"
#include "Resources/TextIds.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace fs = std::filesystem;

namespace {

// The upper four bits decide first: 0 and 1 give class 1, and just 3 and 4 look at the lower bits,
// where 0 to 1, 2 to 3 and 4 to 8 give classes 1, 2 and 3. Other values give 0. So 0x34 is class 3
// and 0x32 class 2, while 0x39 and 0x20 are 0.
TEST(TransferRulesTest, MmfClassesByContentsByte)
{
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int byte = 0; byte < 256; ++byte) {
        const int high = byte >> 4, low = byte & 15;
        int expected = 0;
        if (high <= 1)
            expected = 1;
        else if (high == 3 || high == 4)
            expected = low <= 1 ? 1 : low <= 3 ? 2 : low <= 8 ? 3 : 0;
        EXPECT_EQ(ClassifyMmfContents(uint8_t(byte)), expected) << byte;
    }
    // The ids sit on both sides of each change: 21 refuses and 22 does not, 27 does not and 28
    // does, and so on up to 36 and 37.
    struct Model {
        uint32_t id;
        bool refuses;
    } models[] = {{0, false}, {1, true}, {21, true}, {22, false}, {27, false}, {28, true},
                  {30, true}, {31, false}, {34, false}, {35, true}, {36, true}, {37, false}};
    for (const Model& m : models)
        EXPECT_EQ(ModelRefusesMmfClass3(m.id), m.refuses) << m.id;

    test::TempDir dir;
    test::TempDir::writeFile(dir / "c3.mmf", fmtest::MmfBytes(0x34));
    test::TempDir::writeFile(dir / "c2.mmf", fmtest::MmfBytes(0x32));
    // This file ends before the contents byte. It and the missing file below both answer false, so
    // the caller gets no separate sign that nothing could be read.
    test::TempDir::writeFile(dir / "short.mmf", "MMMD");
    EXPECT_TRUE(IsMmfContentsClass3((dir / "c3.mmf").string()));
    EXPECT_FALSE(IsMmfContentsClass3((dir / "c2.mmf").string()));
    EXPECT_FALSE(IsMmfContentsClass3((dir / "short.mmf").string()));
    EXPECT_FALSE(IsMmfContentsClass3((dir / "none.mmf").string()));
}

QPushButton* Button(QWidget* window, unsigned id)
{
    return window->findChild<QPushButton*>(QStringLiteral("ctl_%1").arg(id));
}

class TransferTest : public fmtest::FmPhoneTest {
protected:

    FmTransferRun Download(std::vector<FmFileEntry> files, const std::string& folder = "/Pictures")
    {
        FmTransferRun run;
        run.mode = FM_PHONE_TO_PC;
        run.files = std::move(files);
        run.pcFolder = pc.string();
        run.phoneFolder.path = folder;
        return run;
    }

    FmTransferRun Upload(std::vector<std::string> paths)
    {
        FmTransferRun run;
        run.mode = FM_PC_TO_PHONE;
        for (const std::string& path : paths)
            run.files.push_back({path, PcSize(path)});
        run.phoneFolder.path = "/Pictures";
        run.phoneFolder.fileTypes = {GSM_FILE_BMP, GSM_FILE_JPG, GSM_FILE_PNG};
        run.phoneFolder.maxFileSize = 100000;
        run.phoneFolder.maxNameLength = 32;
        // The names taken to be on the phone before the run. Names written during it are not
        // listed here, so a collision with one of those shows that the run keeps track of them
        // itself.
        run.phoneNames = {"sunset.jpg", "logo.png"};
        run.modelId = 1;
        return run;
    }

    // With the error_code overload a missing file does not throw; it gives -1 as an unsigned
    // value, which the cast cuts to 4294967295.
    static uint32_t PcSize(const std::string& path)
    {
        std::error_code error;
        return uint32_t(fs::file_size(path, error));
    }

    // Runs the dialog as the user does; `during` runs on the progress dialog
    // once it is open (answers, Stop, a hang-up).
    int Run(const FmTransferRun& run, std::function<void(QWidget*)> during = {}, int* completed = nullptr)
    {
        // The handler is set up before RunFileTransfer, which returns only after the dialog has
        // closed. An empty function leaves the run to itself, for tests that expect no question.
        test::WhenModalOpens([during](QWidget* progress) {
            if (during)
                during(progress);
        });
        return RunFileTransfer(run, nullptr, completed);
    }
};

// sunset.jpg is removed before each round, so logo.png alone collides and one question comes. Skip
// goes first and leaves the old logo in place, which gives the overwrite round the same start.
TEST_F(TransferTest, SeveralFilesDownWithACollisionAnsweredEachWay)
{
    test::TempDir::writeFile(pc / "logo.png", "old logo");
    struct Case {
        const char* what;
        unsigned answer;
        std::string logo;
    } cases[] = {
        {"skip keeps the PC's file", fmid::IDC_SKIP, "old logo"},
        {"overwrite takes the phone's", fmid::IDC_OVERWRITE, "PNG logo"},
    };
    for (const Case& c : cases) {
        fs::remove(pc / "sunset.jpg");
        int completed = 0;
        const int result = Run(
            Download({{"sunset.jpg", 2000}, {"logo.png", 8}}),
            [&](QWidget* progress) {
                fmtest::WhenModalOpensOver(progress, [&, progress](QWidget* question) {
                    if (c.answer == fmid::IDC_OVERWRITE)
                        ui::SaveScreenshot(*progress, "PvFM-transfer-progress");
                    QTest::mouseClick(Button(question, c.answer), Qt::LeftButton);
                });
            },
            &completed);
        EXPECT_EQ(result, FM_RUN_DONE) << c.what;
        EXPECT_EQ(completed, 2) << c.what << ": a skipped last file counts as done";
        EXPECT_EQ(test::TempDir::readFile(pc / "sunset.jpg"), std::string(2000, 'S')) << c.what;
        EXPECT_EQ(test::TempDir::readFile(pc / "logo.png"), c.logo) << c.what;
        EXPECT_EQ(test::FilesIn(pc), (std::set<std::string>{"logo.png", "sunset.jpg"})) << "no temporary file";
        EXPECT_TRUE(env.Boxes().empty()) << c.what;
    }
}

// The BMP is converted and written as holiday.jpg, the real holiday.jpg then meets that name and
// is renamed, and the last two files are refused with a message. The count is 3 and not 2 or 4
// because the refused huge.png, which is not the last file, is left out while the quoted name at
// the end is counted.
TEST_F(TransferTest, UploadsConvertABmpAndAskAboutANameWrittenInTheSameRun)
{
    fmtest::WriteImage(pc / "holiday.bmp", 100, 50, "BMP");
    fmtest::WriteImage(pc / "holiday.jpg", 60, 40, "JPG");
    fmtest::WriteImage(pc / "huge.png", 641, 480, "PNG");
    test::TempDir::writeFile(pc / "say \"hi\".jpg", "x");
    std::string proposed;
    int completed = 0;
    const int result = Run(
        Upload({(pc / "holiday.bmp").string(), (pc / "holiday.jpg").string(), (pc / "huge.png").string(),
                (pc / "say \"hi\".jpg").string()}),
        [&](QWidget* progress) {
            // The converted holiday.jpg is on the phone now: the real one is asked about.
            fmtest::WhenModalOpensOver(progress, [&, progress](QWidget* question) {
                // The answer to the rename dialog is set up before the click that opens it, since
                // that click may not return until the dialog has closed.
                fmtest::WhenModalOpensOver(question, [&, question](QWidget* rename) {
                    auto* edit = rename->findChild<QPlainTextEdit*>(QStringLiteral("ctl_%1").arg(fmid::IDC_RENAME_EDIT));
                    proposed = edit->toPlainText().toStdString();
                    QTest::mouseClick(Button(rename, IDOK), Qt::LeftButton);
                });
                QTest::mouseClick(Button(question, fmid::IDC_RENAME), Qt::LeftButton);
            });
        },
        &completed);
    EXPECT_EQ(result, FM_RUN_DONE);
    EXPECT_EQ(completed, 3) << "two written, and the refused last file counted as done";
    // The proposal has no extension; the run puts .jpg back, as the file name checked below shows.
    EXPECT_EQ(proposed, "holiday(1)");
    const std::string converted = PhoneFile("/Pictures/holiday.jpg");
    ASSERT_GE(converted.size(), 2u);
    // FF D8 are the two bytes that start every JPEG file.
    EXPECT_EQ(converted.substr(0, 2), "\xFF\xD8") << "the BMP went as a JPEG";
    EXPECT_EQ(PhoneFile("/Pictures/holiday(1).jpg").substr(0, 2), "\xFF\xD8") << "a JPEG is re-encoded too";
    EXPECT_EQ(PhoneFile("/Pictures/huge.png"), "<none>");
    EXPECT_EQ(env.Boxes(), (std::vector<std::string>{
                               fmtest::Text(textid::IDS_FM_BMP_AS_JPEG),
                               fmtest::Text(textid::IDS_FM_IMAGE_TOO_LARGE),
                               ui::FormatText(fmtest::Text(textid::IDS_FM_UNSAFE_PC_NAME), {"say \"hi\".jpg"}),
                           }));
}

TEST_F(TransferTest, HostilePhoneNamesNeverLeaveTheChosenFolder)
{
    const fs::path outside = dir_.path() / "x";
    int completed = 0;
    // The length is given because the text holds a zero byte; without it the string would end
    // after the a.
    const std::string names[] = {"../../x", "/etc/x", "sub\\..\\..\\x", ".", "..", "", std::string("a\0b", 3),
                                 "line\nbreak"};
    std::vector<FmFileEntry> files;
    for (const std::string& name : names)
        files.push_back({name, 10});
    // Comes last to show that the refusals before it do not end the run.
    files.push_back({"sunset.jpg", 2000});
    const int result = Run(Download(files), {}, &completed);
    EXPECT_EQ(result, FM_RUN_DONE);
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_FALSE(fs::exists("/etc/x"));
    // "../../x" and "/etc/x" are named "x" on the phone's side of the last
    // separator: asked for inside the folder, where the phone has no such file.
    EXPECT_EQ(test::FilesIn(pc), std::set<std::string>{"sunset.jpg"});
    const std::vector<std::string> boxes = env.Boxes();
    int refused = 0;
    for (const std::string& box : boxes)
        refused += box.find("cannot be a file on the PC") != std::string::npos;
    EXPECT_EQ(refused, 6) << "each unusable name is told";
}

TEST_F(TransferTest, AHangUpInTheMiddleKeepsTheOldFileAndSaysSo)
{
    test::TempDir::writeFile(pc / "big.bin", "old contents");
    {
        std::lock_guard lock(phone->mutex);
        handset::PhoneFile big;
        big.path = "/Other/big.bin";
        big.bytes = std::string(24 * 1024, 'B');
        phone->files.push_back(big);
    }
    // At 115200 baud and ten bits to a byte, 24 KB take about two seconds on the line, which
    // leaves time for the hang-up to fall within the file.
    handset().setBaudRate(115200);
    int completed = 0;
    const int result = Run(
        Download({{"big.bin", 24 * 1024}, {"other.bin", 10}}, "/Other"),
        [&](QWidget* progress) {
            auto* dialog = dynamic_cast<CFMFTProgDlg*>(progress);
            ASSERT_NE(dialog, nullptr);
            // big.bin is already on the PC, so this question comes before the first byte. Its
            // answer is set up before the polling starts, or the position would stay at 0.
            fmtest::WhenModalOpensOver(progress, [](QWidget* question) {
                QTest::mouseClick(Button(question, fmid::IDC_OVERWRITE), Qt::LeftButton);
            });
            // Pulled once the first blocks have arrived.
            auto poll = std::make_shared<std::function<void()>>();
            *poll = [this, dialog, poll] {
                if (dialog->TotalPosition() > 0) {
                    handset().hangUp();
                    *poll = nullptr;
                    return;
                }
                // The timer gets a copy of the function, so emptying the shared one above does not
                // pull away the code that is running. The emptying is needed because the function
                // holds the pointer that owns it and would otherwise never be freed.
                QTimer::singleShot(5, *poll);
            };
            QTimer::singleShot(0, *poll);
        },
        &completed);
    EXPECT_EQ(result, FM_RUN_FAILED);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(test::TempDir::readFile(pc / "big.bin"), "old contents");
    EXPECT_EQ(test::FilesIn(pc), std::set<std::string>{"big.bin"}) << "no temporary file";
    // One box for the whole run: once the line is gone, other.bin does not add a second one.
    EXPECT_EQ(env.Boxes(), std::vector<std::string>{fmtest::Text(textid::IDS_FM_NOT_CONNECTED)});
}

TEST_F(TransferTest, StopFinishesTheFileAndCancelEndsTheRun)
{
    {
        std::lock_guard lock(phone->mutex);
        handset::PhoneFile big;
        big.path = "/Other/first.bin";
        big.bytes = std::string(8 * 1024, '1');
        phone->files.push_back(big);
        big.path = "/Other/second.bin";
        big.bytes = "2";
        phone->files.push_back(big);
    }
    handset().setBaudRate(115200);
    int completed = 0;
    const int result = Run(
        Download({{"first.bin", 8 * 1024}, {"second.bin", 1}}, "/Other"),
        [&](QWidget* progress) {
            auto* dialog = dynamic_cast<CFMFTProgDlg*>(progress);
            auto poll = std::make_shared<std::function<void()>>();
            bool stopped = false;
            *poll = [dialog, poll, progress, stopped]() mutable {
                if (!stopped && dialog->TotalPosition() > 0) {
                    QTest::mouseClick(Button(progress, fmid::IDC_PROGRESS_STOP), Qt::LeftButton);
                    stopped = true;
                }
                // Stop lets the worker finish the file it is on, so the test waits for the worker
                // to end before it presses Cancel.
                if (stopped && !dialog->WorkerRunning()) {
                    // The run waits for the user after Stop.
                    EXPECT_TRUE(progress->isVisible());
                    QTest::mouseClick(Button(progress, IDCANCEL), Qt::LeftButton);
                    *poll = nullptr;
                    return;
                }
                QTimer::singleShot(5, *poll);
            };
            QTimer::singleShot(0, *poll);
        },
        &completed);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(completed, 1);
    // All 8 KB are there although Stop was pressed when the first bytes had arrived.
    EXPECT_EQ(test::TempDir::readFile(pc / "first.bin"), std::string(8 * 1024, '1'));
    EXPECT_FALSE(fs::exists(pc / "second.bin"));
}

// Unlike Stop, Cancel in the question needs no further click on the progress dialog: the run ends,
// the old file stays, and logo.png is not fetched.
TEST_F(TransferTest, CancelInTheQuestionEndsTheRunAtOnce)
{
    test::TempDir::writeFile(pc / "sunset.jpg", "old");
    int completed = 0;
    const int result = Run(
        Download({{"sunset.jpg", 2000}, {"logo.png", 8}}),
        [&](QWidget* progress) {
            fmtest::WhenModalOpensOver(progress, [](QWidget* question) {
                QTest::mouseClick(Button(question, IDCANCEL), Qt::LeftButton);
            });
        },
        &completed);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(test::TempDir::readFile(pc / "sunset.jpg"), "old");
    EXPECT_FALSE(fs::exists(pc / "logo.png"));
}

} // namespace
