// The image sender as a user drives it, against the simulated handset through
// the whole stack: the slot list, an image opened, resized and written to a new
// slot and over an occupied one, the phone's refusal in the middle, the phone
// unplugged during a write, a dialog opened offline.
#include "PvImgToPhn/tests/SenderFixture.h"

#include "PvImgToPhn/ImgToPhnDlg.h"
#include "Platform/MediaObj/Rgb565.h"
#include "Platform/Ui/Screenshots.h"
#include "Platform/Ui/tests/SampleSupport.h"
#include "Resources/Templates/Ids_PvMedia.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include <atomic>

#undef slots

namespace {

using namespace mediaid;
using namespace sendertest;

// An image of the size: a blue field with a yellow disc.
std::filesystem::path WriteImage(const std::filesystem::path& file, int width, int height, const char* format = "PNG")
{
    // The painter has to end before the save, since an active painter still holds the image it
    // draws on.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QPainter painter(&image);
    painter.setBrush(QColor(240, 200, 40));
    painter.drawEllipse(QRect(width / 8, height / 8, width * 3 / 4, height * 3 / 4));
    painter.end();
    EXPECT_TRUE(image.save(QString::fromStdString(file.string()), format));
    return file;
}

// The 16-bit pixels the phone should get for the file at that size.
std::string PhonePixels(const std::filesystem::path& file, int width, int height)
{
    // The file is read back rather than the painted image reused, so whatever the file format does
    // to the pixels is in the expected bytes too. The scaling mode matters, as the bytes are
    // compared exactly: 100 x 80 sent as 128 x 96 is stretched, not fitted.
    QImage image(QString::fromStdString(file.string()));
    image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const std::vector<BYTE> pixels = ToRgb565(image);
    return std::string(pixels.begin(), pixels.end());
}

// Starts each test with slots 1, 2 and 4 used, so slot 3 is the lowest free one and a new-slot
// upload lands there. The helpers act through the controls with mouse and keys; the checks then
// read the controls, the recorded boxes and the handset's state.
class ImgToPhnTest : public SenderFixture {
protected:
    void SetUp() override
    {
        SenderFixture::SetUp();
        Slots([](handset::SlotsState& s) {
            s.images.slots.clear();
            for (int slot : {1, 2, 4})
                s.images.slots[slot] = handset::PhoneSlot{"Picture " + std::to_string(slot), {1, 32, 32, 0, 0, 16, 1}, "x"};
            return 0;
        });
    }

    // The dialog built and shown, its slot list read when the phone is online.
    std::unique_ptr<CImgToPhnDlg> OpenDialog()
    {
        auto dialog = std::make_unique<CImgToPhnDlg>();
        EXPECT_TRUE(dialog->Create());
        // Offline no list is read, so the wait would only run into its time limit.
        if (dialog->IsOnline()) {
            EXPECT_TRUE(test::pumpUntil([&] { return dialog->HasSlotList(); }, test::kHandsetWait));
        }
        return dialog;
    }

    void OpenFile(CImgToPhnDlg& dialog, const std::filesystem::path& file)
    {
        // The answer is queued before the click because the file dialog is modal: the click does
        // not return until that dialog has closed.
        WhenFileDialogOpens(file);
        ClickControl(dialog, IDC_IMG_OPEN);
    }

    void ChooseRow(CImgToPhnDlg& dialog, unsigned id, int row)
    {
        auto* list = Control<QComboBox>(dialog, id);
        ASSERT_NE(list, nullptr);
        list->setFocus();
        // Rows count from 0 and the row must exist: a key press on the last row leaves the index
        // where it is, so a row past the end would keep this loop running.
        while (list->currentIndex() < row)
            QTest::keyClick(list, Qt::Key_Down);
        while (list->currentIndex() > row)
            QTest::keyClick(list, Qt::Key_Up);
    }

    bool UploadEnabled(CImgToPhnDlg& dialog) { return Control<QWidget>(dialog, IDC_IMG_UPLOAD)->isEnabled(); }

    std::string Status(CImgToPhnDlg& dialog) { return dialog.GetDlgItemText(IDC_IMG_STATUS); }

    test::TempDir files_;
};

TEST_F(ImgToPhnTest, SlotRowsAsThePhoneHasThem)
{
    // The new-slot row depends on how many numbers the range holds, not on its last number: 10 to
    // 12 holds three, all used, so there is no such row although 3 is less than 12; 10 to 13 holds
    // four with three used, so it is there.
    const struct {
        const char* what;
        int first, last;
        std::vector<int> used;
        std::vector<std::string> rows;
    } cases[] = {
        {"slots 1-20 with 1, 2 and 4 used", 1, 20, {1, 2, 4},
         {"[ New slot ]", "Slot 1 : Picture 1", "Slot 2 : Picture 2", "Slot 4 : Picture 4"}},
        {"every slot used", 1, 3, {1, 2, 3}, {"Slot 1 : Picture 1", "Slot 2 : Picture 2", "Slot 3 : Picture 3"}},
        {"slots from 10, used count below the last number", 10, 12, {10, 11, 12},
         {"Slot 10 : Picture 10", "Slot 11 : Picture 11", "Slot 12 : Picture 12"}},
        {"slots from 10 with one free", 10, 13, {10, 12, 13},
         {"[ New slot ]", "Slot 10 : Picture 10", "Slot 12 : Picture 12", "Slot 13 : Picture 13"}},
        {"an empty phone", 1, 20, {}, {"[ New slot ]"}},
    };
    for (const auto& c : cases) {
        Slots([&](handset::SlotsState& s) {
            s.images.firstSlot = c.first;
            s.images.lastSlot = c.last;
            s.images.slots.clear();
            for (int slot : c.used)
                s.images.slots[slot] = handset::PhoneSlot{"Picture " + std::to_string(slot), {}, "x"};
            return 0;
        });
        auto dialog = OpenDialog();
        EXPECT_EQ(Rows(*dialog, IDC_IMG_SLOTS), c.rows) << c.what;
        EXPECT_EQ(Control<QComboBox>(*dialog, IDC_IMG_SLOTS)->currentIndex(), 0) << c.what;
        EXPECT_EQ(Status(*dialog), Text(28980)) << c.what;
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ImgToPhnTest, ImageResizedAndWrittenToANewSlot)
{
    const auto file = WriteImage(files_ / "pig.png", 100, 80);
    auto dialog = OpenDialog();
    EXPECT_FALSE(UploadEnabled(*dialog)) << "nothing to send yet";
    EXPECT_EQ(Rows(*dialog, IDC_IMG_WIDTH), (std::vector<std::string>{"128", "112", "96", "48", "32", "16"}));
    EXPECT_EQ(Rows(*dialog, IDC_IMG_HEIGHT), (std::vector<std::string>{"126", "112", "96", "48", "32", "16"}));
    EXPECT_EQ(dialog->GetOutputRes(), QSize(128, 126));

    OpenFile(*dialog, file);
    EXPECT_EQ(dialog->GetDlgItemText(IDC_IMG_PATH), file.string());
    EXPECT_EQ(dialog->GetDlgItemText(IDC_IMG_NAME), "pig");
    EXPECT_TRUE(UploadEnabled(*dialog));
    // Row 2 is 96 and the width stays at its first row, 128, so the 100 x 80 image is sent at 128
    // x 96 whatever its own proportions.
    ChooseRow(*dialog, IDC_IMG_HEIGHT, 2);
    EXPECT_EQ(dialog->Preview().OutputSize(), QSize(128, 96)) << "the preview takes the height chosen";
    std::string why;
    EXPECT_TRUE(test::LaidOutCleanly(*dialog, &why)) << why;
    ui::SaveScreenshot(*dialog, "PvImgToPhn-image-sender");

    std::vector<int> positions;
    QObject::connect(Control<QProgressBar>(*dialog, IDC_IMG_PROGRESS), &QProgressBar::valueChanged,
                     [&](int value) { positions.push_back(value); });
    handset().clearRequests();
    // The click returns only after the write, the result box and the new list reading, so the
    // checks that follow need no waiting.
    ClickControl(*dialog, IDC_IMG_UPLOAD);

    const std::string pixels = PhonePixels(file, 128, 96);
    Slots([&](handset::SlotsState& s) {
        EXPECT_EQ(s.images.slots.count(3), 1u) << "the lowest free slot";
        // Checked first because operator[] would itself add a missing slot 3. The pixels come to
        // 128 x 96 x 2 = 24576 bytes.
        if (s.images.slots.count(3)) {
            EXPECT_EQ(s.images.slots[3].name, "pig");
            EXPECT_EQ(s.images.slots[3].bytes, pixels) << "RGB565, little-endian words, rows top-down";
            // type (PNG is none of the slot's types), width, height, offsets, bits, then 1 and 0
            EXPECT_EQ(s.images.slots[3].numbers, (std::vector<int>{0, 128, 96, 0, 15, 16, 1, 0}));
        }
        return 0;
    });
    EXPECT_TRUE(RequestsFrom("AT+IMXD").empty()) << "a new slot is not deleted first";
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Text(28984)}));
    // The write's thousandths, then the list read again and the reset.
    const auto full = std::find(positions.begin(), positions.end(), 1000);
    ASSERT_NE(full, positions.end());
    // The range ends just past the first 1000, as the later reset to 0 would break the order. The
    // ASSERT above keeps full + 1 from going past the end.
    EXPECT_TRUE(std::is_sorted(positions.begin(), full + 1)) << "the progress rises";
    EXPECT_GT(full - positions.begin(), 10) << "block by block";
    EXPECT_EQ(Control<QProgressBar>(*dialog, IDC_IMG_PROGRESS)->value(), 0) << "reset after the upload";
    EXPECT_EQ(Status(*dialog), Text(28980));
    EXPECT_EQ(Rows(*dialog, IDC_IMG_SLOTS),
              (std::vector<std::string>{"[ New slot ]", "Slot 1 : Picture 1", "Slot 2 : Picture 2", "Slot 3 : pig",
                                        "Slot 4 : Picture 4"}))
        << "the list is read again";
    EXPECT_EQ(dialog->GetLastWriteResult(), GSM_OK);
}

TEST_F(ImgToPhnTest, AnOccupiedSlotIsAskedDeletedAndWritten)
{
    const auto file = WriteImage(files_ / "logo.bmp", 40, 40, "BMP");
    auto dialog = OpenDialog();
    OpenFile(*dialog, file);
    // Row 0 is the new-slot row, so row 2 is slot 2 only because slots 1 and 2 are both used; row
    // 3 would be slot 4.
    ChooseRow(*dialog, IDC_IMG_SLOTS, 2);   // Slot 2
    ChooseRow(*dialog, IDC_IMG_WIDTH, 2);   // 96
    ChooseRow(*dialog, IDC_IMG_HEIGHT, 2);  // 96

    // One scripted answer only: the first click is cancelled, and the second click finds the
    // script empty and gets IDOK.
    AnswerBoxes({IDCANCEL});
    handset().clearRequests();
    ClickControl(*dialog, IDC_IMG_UPLOAD);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Text(28979)}));
    EXPECT_TRUE(handset().requests().empty()) << "not confirmed: nothing is sent";

    // The status line as the GUI thread shows it while the phone works.
    std::vector<std::string> statuses;
    // With an interval of 0 the timer fires whenever the event loop is otherwise idle. A status is
    // stored only when it differs from the last one, which leaves the sequence of changes.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const std::string status = Status(*dialog);
        if (statuses.empty() || statuses.back() != status)
            statuses.push_back(status);
    });
    watch.start(0);
    ClickControl(*dialog, IDC_IMG_UPLOAD);
    watch.stop();
    const std::vector<std::string> order{Text(28981), Text(28983)};
    // Each search starts where the previous one ended, so the texts must appear in this order,
    // with others allowed between. If one is absent, seen stays at the end through the remaining
    // searches.
    auto seen = statuses.begin();
    for (const std::string& status : order)
        seen = std::find(seen, statuses.end(), status);
    EXPECT_NE(seen, statuses.end()) << "deleting, then sending: " << ::testing::PrintToString(statuses);
    EXPECT_EQ(Status(*dialog), Text(28980));
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Text(28979), Text(28979), Text(28984)}));
    const auto requests = handset().requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0], "AT+IMXD=2\r\n") << "deleted before the write";
    // rfind with position 0 tests for the prefix alone. 18432 is 96 x 96 pixels of 2 bytes.
    EXPECT_EQ(requests[1].rfind("AT+IMXW=2,\"logo\",1,18432,96,96,16,15,16,1,0,", 0), 0u) << requests[1];
    Slots([&](handset::SlotsState& s) {
        EXPECT_EQ(s.images.slots[2].bytes, PhonePixels(file, 96, 96));
        return 0;
    });
}

TEST_F(ImgToPhnTest, ThePhonesRefusalInTheMiddleIsShown)
{
    Slots([](handset::SlotsState& s) {
        s.errorAtBlock = 1;
        s.blockError = 20;   // memory full
        return 0;
    });
    auto dialog = OpenDialog();
    OpenFile(*dialog, WriteImage(files_ / "big.png", 128, 126));
    ClickControl(*dialog, IDC_IMG_UPLOAD);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Text(28985)}));
    EXPECT_EQ(dialog->GetLastWriteResult(), GSMCmeError(20)) << "the phone's own code";
    Slots([](handset::SlotsState& s) {
        // A write the phone broke off leaves slot 3 free, so a second try would again go there.
        EXPECT_EQ(s.images.slots.count(3), 0u);
        return 0;
    });
    EXPECT_EQ(Status(*dialog), Text(28980));
    EXPECT_TRUE(UploadEnabled(*dialog)) << "the user may try again";
}

TEST_F(ImgToPhnTest, PhoneUnpluggedDuringTheWrite)
{
    Slots([](handset::SlotsState& s) {
        // The write has to last for many ticks of the 5 ms watch below, or it would be over before
        // a tick sees the bar at 100.
        s.images.blockSize = 200;
        return 0;
    });
    handset().setBaudRate(115200);
    auto dialog = OpenDialog();
    OpenFile(*dialog, WriteImage(files_ / "big.png", 128, 126));

    // While the data go, the GUI thread goes on (its timer runs) and finds the
    // phone lock held by the write's own thread; the cable is pulled at 10 %.
    std::atomic<int> heldElsewhere{0};
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // try_lock, as a plain lock would hold up the GUI thread until the write lets go. When it
        // succeeds the lock is given back at once, so the watch does not keep the write's thread
        // waiting.
        if (_CGSMBase::PhoneLock().try_lock())
            _CGSMBase::PhoneLock().unlock();
        else
            ++heldElsewhere;
        // The bar counts in thousandths, so 100 is 10 %. Asking pluggedIn() makes the later ticks
        // leave the handset alone.
        if (Control<QProgressBar>(*dialog, IDC_IMG_PROGRESS)->value() >= 100 && handset().pluggedIn())
            handset().hangUp();
    });
    watch.start(5);
    ClickControl(*dialog, IDC_IMG_UPLOAD);
    watch.stop();

    EXPECT_FALSE(handset().pluggedIn());
    EXPECT_GT(heldElsewhere.load(), 0);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Text(28985)}));
    EXPECT_EQ(dialog->GetLastWriteResult(), GSM_E_LINK_LOST);
    EXPECT_EQ(Status(*dialog), Text(28980));
    EXPECT_TRUE(Control<QWidget>(*dialog, IDC_CLOSE)->isEnabled());
}

TEST_F(ImgToPhnTest, GoingOfflineDuringTheWriteEndsTheDialogAfterIt)
{
    Slots([](handset::SlotsState& s) {
        s.images.blockSize = 200;
        return 0;
    });
    handset().setBaudRate(115200);
    auto dialog = OpenDialog();
    OpenFile(*dialog, WriteImage(files_ / "big.png", 32, 32));
    bool visibleAfterOffline = false;
    bool told = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // told is set before the message goes out, so a tick that comes while it is handled cannot
        // send it twice. SendMessage returns after the dialog has dealt with it, which makes
        // isVisible() the answer to this message.
        if (!told && Control<QProgressBar>(*dialog, IDC_IMG_PROGRESS)->value() >= 100) {
            told = true;
            SendMessage(dialog->GetSafeHwnd(), WM_OFFLINE, 0, 0);
            visibleAfterOffline = dialog->isVisible();
        }
    });
    watch.start(5);
    ClickControl(*dialog, IDC_IMG_UPLOAD);
    watch.stop();
    EXPECT_TRUE(told);
    EXPECT_TRUE(visibleAfterOffline) << "the write is not left running under a closed dialog";
    EXPECT_FALSE(dialog->isVisible()) << "ended once the write was done";
    Slots([](handset::SlotsState& s) {
        EXPECT_EQ(s.images.slots.count(3), 1u);
        return 0;
    });
}

TEST_F(ImgToPhnTest, OpenedOfflineReadsTheSlotsWhenThePhoneComes)
{
    // Set before the dialog is built, so OpenDialog finds it offline and returns without a list.
    CPvDialog::SetOnlineFlag(false);
    auto dialog = OpenDialog();
    OpenFile(*dialog, WriteImage(files_ / "pig.png", 64, 64));
    EXPECT_FALSE(dialog->HasSlotList());
    EXPECT_TRUE(Rows(*dialog, IDC_IMG_SLOTS).empty());
    EXPECT_FALSE(UploadEnabled(*dialog)) << "no slots and no block size yet";
    EXPECT_TRUE(RequestsFrom("AT+IMX").empty());

    SendMessage(dialog->GetSafeHwnd(), WM_ONLINE, 0, 0);
    // The message only starts the reading; the job runner's thread talks to the phone, so events
    // are pumped until the list has arrived.
    ASSERT_TRUE(test::pumpUntil([&] { return dialog->HasSlotList(); }, test::kHandsetWait));
    EXPECT_EQ(Rows(*dialog, IDC_IMG_SLOTS).size(), 4u);
    EXPECT_TRUE(UploadEnabled(*dialog));
    ClickControl(*dialog, IDC_IMG_UPLOAD);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Text(28984)}));
    Slots([](handset::SlotsState& s) {
        EXPECT_EQ(s.images.slots.count(3), 1u);
        return 0;
    });

    // With no write running the dialog ends within the message, not after a write as in the test
    // above.
    SendMessage(dialog->GetSafeHwnd(), WM_OFFLINE, 0, 0);
    EXPECT_FALSE(dialog->isVisible()) << "going offline ends the dialog";
}

TEST_F(ImgToPhnTest, TheSlotListOrTheDeleteRefused)
{
    // The refusal must be used up by the first dialog, since the second one below reads its list
    // from the same handset. OpenDialog does not serve for the first: it waits for a list that
    // never comes.
    handset().addRule(handset::Rule{"AT+IMXW?", handset::Rule::Action::CmeError, 3, {}, 1});
    auto dialog = std::make_unique<CImgToPhnDlg>();
    ASSERT_TRUE(dialog->Create());
    ASSERT_TRUE(test::pumpUntil([&] { return !Boxes().empty(); }, test::kHandsetWait));
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Text(28977)}));
    EXPECT_TRUE(Rows(*dialog, IDC_IMG_SLOTS).empty()) << "the dialog stays open without a list";
    OpenFile(*dialog, WriteImage(files_ / "pig.png", 32, 32));
    EXPECT_FALSE(UploadEnabled(*dialog));

    // The second dialog has its list before the assignment destroys the first. The recorded boxes
    // carry on, so the first one's refusal heads the list compared below.
    dialog = OpenDialog();
    OpenFile(*dialog, WriteImage(files_ / "pig.png", 32, 32));
    ChooseRow(*dialog, IDC_IMG_SLOTS, 1);   // Slot 1
    handset().addRule(handset::Rule::cmeError("AT+IMXD=", 3));
    handset().clearRequests();
    ClickControl(*dialog, IDC_IMG_UPLOAD);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Text(28977), Text(28979), Text(28684)}));
    // A refused delete ends the upload before the write. The equals sign in the prefix keeps the
    // AT+IMXW? query out.
    EXPECT_TRUE(RequestsFrom("AT+IMXW=").empty()) << "nothing written";
    EXPECT_EQ(Status(*dialog), Text(28980));
}

TEST_F(ImgToPhnTest, ABlockSizeOfZeroRefusesTheUpload)
{
    // The zero must be in place before the dialog opens, because the block size comes with the
    // capacity read then. Upload is enabled all the same; the click is what meets the refusal,
    // with the box of a failed write.
    Slots([](handset::SlotsState& s) {
        s.images.blockSize = 0;
        return 0;
    });
    auto dialog = OpenDialog();
    OpenFile(*dialog, WriteImage(files_ / "pig.png", 32, 32));
    handset().clearRequests();
    ClickControl(*dialog, IDC_IMG_UPLOAD);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Text(28985)}));
    EXPECT_TRUE(RequestsFrom("AT+IMXW=").empty());
}

TEST_F(ImgToPhnTest, FilesThatAreNoStillImage)
{
    auto dialog = OpenDialog();
    const auto pig = WriteImage(files_ / "pig.png", 100, 80);
    OpenFile(*dialog, pig);

    test::TempDir::writeFile(files_ / "broken.png", "\x89PNG\r\n\x1a\nnot really");
    OpenFile(*dialog, files_ / "broken.png");
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Text(29028)}));
    EXPECT_EQ(dialog->GetDlgItemText(IDC_IMG_PATH), pig.string()) << "the image before stays";
    EXPECT_EQ(dialog->Preview().GetMediaType(), MO_TYPE_STILL_IMAGE);

    std::string wav = "RIFF";
    // The length 40 is given because the text is full of zero bytes, at the first of which a plain
    // C string would end. The word data stands in a literal of its own: straight after \x00 its
    // first letters would be read as further hex digits. With RIFF this makes a 44-byte header and
    // no samples.
    wav += std::string("\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00\x80\x3e\x00\x00\x02\x00\x10\x00"
                       "data\x00\x00\x00\x00", 40);
    test::TempDir::writeFile(files_ / "sound.wav", wav);
    OpenFile(*dialog, files_ / "sound.wav");
    // The two failures differ: a file that cannot be read leaves the earlier image in place, while
    // a readable file of another kind empties the path and the name and disables Upload.
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Text(29028), Text(29026)}));
    EXPECT_EQ(dialog->GetDlgItemText(IDC_IMG_PATH), "");
    EXPECT_EQ(dialog->GetDlgItemText(IDC_IMG_NAME), "");
    EXPECT_FALSE(UploadEnabled(*dialog));
}

TEST_F(ImgToPhnTest, PreviewNeverEnlarges)
{
    auto dialog = OpenDialog();
    OpenFile(*dialog, WriteImage(files_ / "small.png", 100, 80));
    ChooseRow(*dialog, IDC_IMG_HEIGHT, 5);  // 16
    ChooseRow(*dialog, IDC_IMG_WIDTH, 5);   // 16
    const QRect pane = dialog->Preview().rect();
    const QRect image = dialog->Preview().ImageRect();
    EXPECT_EQ(image.size(), QSize(16, 16)) << "natural size";
    // Centred with whole-number division: in a pane 200 wide the image starts at (200 - 16) / 2 =
    // 92.
    EXPECT_EQ(image.center(), QRect(0, 0, 16, 16).translated((pane.width() - 16) / 2, (pane.height() - 16) / 2).center());
    const QImage shot = ui::GrabImage(const_cast<imgtophn::CPreviewCtrl&>(dialog->Preview()));
    EXPECT_EQ(test::PixelAt(shot, image.left() - 1, image.top() - 1), QColor(64, 64, 64)) << "the frame";
}

TEST_F(ImgToPhnTest, NamePlaceholderAndRefusedCharacters)
{
    auto dialog = OpenDialog();
    OpenFile(*dialog, WriteImage(files_ / "pig.png", 32, 32));
    // The placeholder comes and goes with the keyboard focus, which a widget gets only in an
    // active window.
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    auto* name = Control<QWidget>(*dialog, IDC_IMG_NAME);
    name->setFocus();
    QTest::keyClick(name, Qt::Key_End);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(name, Qt::Key_Backspace);
    QTest::keyClicks(name, "a\"b");
    EXPECT_EQ(dialog->GetDlgItemText(IDC_IMG_NAME), "ab") << "a quote is refused";
    for (int i = 0; i < 2; ++i)
        QTest::keyClick(name, Qt::Key_Backspace);
    // Leaving the empty edit puts the placeholder in as its text, so the upload has to tell it
    // apart from a typed name.
    Control<QWidget>(*dialog, IDC_IMG_SLOTS)->setFocus();
    EXPECT_EQ(dialog->GetDlgItemText(IDC_IMG_NAME), Text(28829)) << "the placeholder";
    ClickControl(*dialog, IDC_IMG_UPLOAD);
    Slots([](handset::SlotsState& s) {
        EXPECT_EQ(s.images.slots[3].name, "") << "the placeholder is sent as no name";
        return 0;
    });
    name->setFocus();
    EXPECT_EQ(dialog->GetDlgItemText(IDC_IMG_NAME), "");
}

TEST_F(ImgToPhnTest, TheFramesCommandRunsItModally)
{
    int result = 0;
    // Set up before the call, because RunImageSender does not return until the dialog is closed;
    // the lambda runs inside it.
    test::WhenModalOpens([&](QWidget* modal) {
        auto* dialog = dynamic_cast<CImgToPhnDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(test::pumpUntil([&] { return dialog->HasSlotList(); }, test::kHandsetWait));
        EXPECT_EQ(Rows(*dialog, IDC_IMG_SLOTS).size(), 4u);
        ClickControl(*dialog, IDC_CLOSE);
    });
    result = RunImageSender();
    EXPECT_EQ(result, IDCANCEL);
}

} // namespace
