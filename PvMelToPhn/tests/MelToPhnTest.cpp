// The melody sender: the contents-type classes in a table, and the dialog as a
// user drives it against the simulated handset through the whole stack, with
// the desktop sound backend playing into a buffer.
#include "PvImgToPhn/tests/SenderFixture.h"

#include "PvMelToPhn/MelToPhnDlg.h"
#include "PvMelToPhn/MmfClass.h"
#include "Platform/MediaObj/SoundBackend.h"
#include "Platform/MediaObj/tests/MelodyFiles.h"
#include "Platform/Ui/Screenshots.h"
#include "Platform/Ui/tests/SampleSupport.h"
#include "Resources/Templates/Ids_PvMedia.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>

#include <QProgressBar>
#include <QTest>
#include <QTimer>

#undef slots

namespace {

using namespace mediaid;
using namespace sendertest;

TEST(MmfClassTest, ContentsTypeGivesTheClassSent)
{
    // Many rows sit at the edges of the accepted values: 0x1F still gives 2 while 0x20 is refused,
    // and 0x31 gives 2, 0x33 gives 3 and 0x34 is refused.
    const struct {
        uint8_t contentsType;
        int classSent;   // 4: refused
    } cases[] = {
        {0x00, 2}, {0x10, 2}, {0x1F, 2}, {0x30, 2}, {0x31, 2}, {0x40, 2}, {0x41, 2},
        {0x32, 3}, {0x33, 3}, {0x42, 3}, {0x43, 3},
        {0x34, 4}, {0x35, 4}, {0x38, 4}, {0x44, 4}, {0x48, 4},
        {0x39, 4}, {0x4F, 4}, {0x20, 4}, {0x2F, 4}, {0x50, 4}, {0xFF, 4},
    };
    for (const auto& c : cases) {
        std::string melody = mediafiles::Melody(c.contentsType);
        EXPECT_EQ(static_cast<int>(GetMMFPoly(reinterpret_cast<const uint8_t*>(melody.data()), melody.size())), c.classSent)
            << std::hex << int(c.contentsType);
    }
    // The byte is read only when the file holds it.
    const std::string melody = mediafiles::Melody(0x32);
    const auto* bytes = reinterpret_cast<const uint8_t*>(melody.data());
    // The byte at offset 17 is the eighteenth, so 17 bytes end just before it and are refused,
    // while 18 bytes hold it and give class 3 for 0x32.
    EXPECT_EQ(GetMMFPoly(bytes, 17), kMmfRefused);
    EXPECT_EQ(static_cast<int>(GetMMFPoly(bytes, 18)), 3);
    EXPECT_EQ(GetMMFPoly(nullptr, 0), kMmfRefused);
}

// C5 for 300 ms, then the end at 500 ms, with the contents type given.
std::string PlayableMelody(uint8_t contentsType = 0x32, size_t padding = 0)
{
    using namespace melodyfiles;
    std::string tracks = HandyPhoneTrack(1, Length(0) + Note(0, 2, 1, 75) + EndOfSequence(125));
    // The extra chunk makes the file longer without adding notes, for tests that need a long
    // write.
    if (padding)
        tracks += mediafiles::MmfChunk("PAD ", std::string(padding, 'p'));
    std::string melody = MelodyOf(tracks);
    // Set after the melody is built, so the same tune can carry whichever contents type a test
    // asks for.
    melody[kMmfContentsTypeOffset] = char(contentsType);
    return melody;
}

// Runs the dialog with sound going into a buffer that the test can hold and inspect, and with a
// temporary directory for its melody files. Each test gets a new buffer and directory.
class MelToPhnTest : public SenderFixture {
protected:
    void SetUp() override
    {
        SenderFixture::SetUp();
        buffer_ = std::make_shared<CSoundBuffer>();
        // Both lambdas hold the buffer by shared pointer, so a sound output made late still has a
        // live buffer to write to.
        SetSoundBackendFactory([buffer = buffer_] {
            return std::make_unique<CDesktopSoundBackend>([buffer] { return std::make_unique<CBufferSoundOutput>(buffer); });
        });
    }
    void TearDown() override
    {
        // A test may leave the buffer held, so the hold is released first; then the factory that
        // captured this buffer is replaced, before the base fixture is taken down.
        buffer_->Release();
        SetSoundBackendFactory({});
        SenderFixture::TearDown();
    }

    std::unique_ptr<CMelToPhnDlg> OpenDialog()
    {
        auto dialog = std::make_unique<CMelToPhnDlg>();
        EXPECT_TRUE(dialog->Create());
        // Offline the slot list isn't read until the phone comes, so waiting for it here would
        // only time out.
        if (dialog->IsOnline()) {
            EXPECT_TRUE(test::pumpUntil([&] { return dialog->HasSlotList(); }, test::kHandsetWait));
        }
        return dialog;
    }

    std::filesystem::path WriteMelody(const std::string& name, const std::string& bytes)
    {
        const auto file = files_ / name;
        test::TempDir::writeFile(file, bytes);
        return file;
    }

    void Select(CMelToPhnDlg& dialog, const std::filesystem::path& file)
    {
        // The answer is prepared before the click, because the click handler waits for the file
        // dialog's path before it goes on.
        WhenFileDialogOpens(file);
        ClickControl(dialog, IDC_MEL_SELECT);
    }

    bool Enabled(CMelToPhnDlg& dialog, unsigned id) { return Control<QWidget>(dialog, id)->isEnabled(); }

    std::shared_ptr<CSoundBuffer> buffer_;
    test::TempDir files_;
};

TEST_F(MelToPhnTest, MelodyWrittenAsItIsToTheLowestFreeSlot)
{
    // Contents type 0x42 belongs to class 3, the number expected in the header below.
    const std::string melody = PlayableMelody(0x42);
    const auto file = WriteMelody("tune.mmf", melody);
    auto dialog = OpenDialog();
    EXPECT_EQ(Rows(*dialog, IDC_MEL_SLOTS), (std::vector<std::string>{"[ New slot ]", "Slot 2 : Chime"}));
    // With no melody open yet, neither Upload nor Play may be enabled, even though the slot list
    // is there.
    EXPECT_FALSE(Enabled(*dialog, IDC_MEL_UPLOAD));
    EXPECT_FALSE(Enabled(*dialog, IDC_MEL_PLAY));

    Select(*dialog, file);
    EXPECT_EQ(dialog->GetDlgItemText(IDC_MEL_PATH), file.string());
    EXPECT_EQ(dialog->GetDlgItemText(IDC_MEL_NAME), "tune");
    EXPECT_TRUE(Enabled(*dialog, IDC_MEL_UPLOAD));
    EXPECT_TRUE(Enabled(*dialog, IDC_MEL_PLAY));
    EXPECT_FALSE(Enabled(*dialog, IDC_MEL_STOP));
    std::string why;
    EXPECT_TRUE(test::LaidOutCleanly(*dialog, &why)) << why;
    ui::SaveScreenshot(*dialog, "PvMelToPhn-melody-sender");

    // Drops the requests made while the dialog read the slots, so that the ones looked at next
    // come from the upload.
    handset().clearRequests();
    ClickControl(*dialog, IDC_MEL_UPLOAD);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Text(28984)}));
    const auto headers = RequestsFrom("AT+MEXW=");
    ASSERT_EQ(headers.size(), 1u);
    // The fields are the slot, the name proposed from the file name, the size in bytes, the class
    // and the CRC-32 of the whole file. Slot 2 is taken, so the lowest free one is 1.
    EXPECT_EQ(headers[0], "AT+MEXW=1,\"tune\"," + std::to_string(melody.size()) + ",3,"
                              + std::to_string(GSMCrc32(melody.data(), melody.size())) + "\r\n");
    Slots([&](handset::SlotsState& s) {
        EXPECT_EQ(s.melodies.slots[1].bytes, melody) << "not converted in any way";
        return 0;
    });
    // The list shows the new melody in slot order, ahead of the one that was there before.
    EXPECT_EQ(Rows(*dialog, IDC_MEL_SLOTS), (std::vector<std::string>{"[ New slot ]", "Slot 1 : tune", "Slot 2 : Chime"}));
    EXPECT_EQ(dialog->GetDlgItemText(IDC_MEL_STATUS), Text(28980));
}

TEST_F(MelToPhnTest, AnOccupiedSlotIsAskedDeletedAndWritten)
{
    auto dialog = OpenDialog();
    Select(*dialog, WriteMelody("chime2.mmf", PlayableMelody(0x10)));
    auto* list = Control<QWidget>(*dialog, IDC_MEL_SLOTS);
    list->setFocus();
    // Moves the selection from the "[ New slot ]" row to the row of slot 2, which is occupied.
    QTest::keyClick(list, Qt::Key_Down);
    handset().clearRequests();
    ClickControl(*dialog, IDC_MEL_UPLOAD);
    // The replace question comes first, then the box that also ends a write to a free slot.
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Text(28986), Text(28984)}));
    const auto requests = handset().requests();
    ASSERT_GE(requests.size(), 2u);
    // The old melody has to be deleted before the new header is sent to the same slot.
    EXPECT_EQ(requests[0], "AT+MEXD=2\r\n");
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the request and leaves size, class and checksum open.
    EXPECT_EQ(requests[1].rfind("AT+MEXW=2,\"chime2\",", 0), 0u) << requests[1];
}

// Each case selects a good melody and then changes the file on disk, so the refusal has to come
// from the second read at the upload and not from opening the file.
TEST_F(MelToPhnTest, FilesTheUploadRefuses)
{
    const std::string melody = PlayableMelody(0x32);
    const struct {
        const char* what;
        int maxSize;                 // the phone's largest melody
        std::string replacedBy;      // the file's bytes at the upload ("-" removes it)
        std::vector<unsigned> boxes; // empty: written
    } cases[] = {
        {"exactly the largest melody", int(melody.size()), melody, {28984}},
        {"one byte more than the largest", int(melody.size()) - 1, melody, {28991}},
        {"a contents type the phone refuses", 65536, PlayableMelody(0x35), {29953}},
        {"a contents type of no class", 65536, PlayableMelody(0x20), {29953}},
        {"too short to hold the contents type", 65536, melody.substr(0, 17), {29953}},
        {"empty", 65536, std::string(), {28943}},
        {"gone", 65536, "-", {28943}},
    };
    for (const auto& c : cases) {
        Slots([&](handset::SlotsState& s) {
            // Set before the dialog opens, because the upload compares the size with the capacity
            // the dialog has stored.
            s.melodies.maxSize = c.maxSize;
            // The first case writes to slot 1; emptying it gives each case the same free slot.
            s.melodies.slots.erase(1);
            return 0;
        });
        AnswerBoxes({});
        // Boxes pile up over the cases, so the count from before marks where this case's own
        // begin.
        const auto before = Boxes().size();
        auto dialog = OpenDialog();
        const auto file = WriteMelody("tune.mmf", melody);
        Select(*dialog, file);
        if (c.replacedBy == "-")
            std::filesystem::remove(file);
        else
            test::TempDir::writeFile(file, c.replacedBy);
        handset().clearRequests();
        ClickControl(*dialog, IDC_MEL_UPLOAD);
        const auto boxes = Boxes();
        std::vector<std::string> expected;
        for (unsigned id : c.boxes)
            expected.push_back(Text(id));
        EXPECT_EQ(std::vector<std::string>(boxes.begin() + before, boxes.end()), expected) << c.what;
        // A refused file must not reach the phone at all, so not even a write header may be sent.
        EXPECT_EQ(RequestsFrom("AT+MEXW=").size(), c.boxes == std::vector<unsigned>{28984} ? 1u : 0u) << c.what;
    }
}

TEST_F(MelToPhnTest, TheClassIsTheSameForEveryModel)
{
    for (const char* model : {"VELMORA VRN-A100", "VELMORA VRN-C100", "VELMORA VRN-E200"}) {
        handset().setModel(model);
        // One refused and one accepted contents type are tried on each model, so a rule that
        // depended on the model would show in either direction.
        for (const auto& [contentsType, box] : {std::pair{0x34, 29953u}, std::pair{0x32, 28984u}}) {
            const auto before = Boxes().size();
            auto dialog = OpenDialog();
            Select(*dialog, WriteMelody("tune.mmf", PlayableMelody(uint8_t(contentsType))));
            ClickControl(*dialog, IDC_MEL_UPLOAD);
            // Asserted before the last box is read, so that it is known to belong to this upload
            // and not to an earlier pass.
            ASSERT_EQ(Boxes().size(), before + 1) << model;
            EXPECT_EQ(Boxes().back(), Text(box)) << model << " " << contentsType;
        }
    }
}

TEST_F(MelToPhnTest, ThePhonesRefusalInTheMiddleIsShown)
{
    Slots([](handset::SlotsState& s) {
        // Makes the simulated phone answer with error 20 during the data, after the header has
        // been accepted.
        s.errorAtBlock = 1;
        s.blockError = 20;
        return 0;
    });
    auto dialog = OpenDialog();
    Select(*dialog, WriteMelody("long.mmf", PlayableMelody(0x32, 2000)));
    ClickControl(*dialog, IDC_MEL_UPLOAD);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Text(28988)}));
    // The user sees the general failure text, while the phone's own error number is kept in the
    // dialog's last write result.
    EXPECT_EQ(dialog->GetLastWriteResult(), GSMCmeError(20));
    Slots([](handset::SlotsState& s) {
        // A write that breaks off must leave no partial melody in the slot it was meant for.
        EXPECT_EQ(s.melodies.slots.count(1), 0u);
        return 0;
    });
}

TEST_F(MelToPhnTest, PhoneUnpluggedDuringTheWrite)
{
    Slots([](handset::SlotsState& s) {
        // The padding alone fills 30 blocks of 200 bytes, which leaves time for the phone to go
        // while the write is under way.
        s.melodies.blockSize = 200;
        return 0;
    });
    handset().setBaudRate(115200);
    auto dialog = OpenDialog();
    Select(*dialog, WriteMelody("long.mmf", PlayableMelody(0x32, 6000)));
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // The click below returns only when the upload is over, so a timer has to pull the plug
        // meanwhile. It waits until progress has been made, and the check for a plugged-in phone
        // keeps it from hanging up twice.
        if (Control<QProgressBar>(*dialog, IDC_MEL_PROGRESS)->value() >= 100 && handset().pluggedIn())
            handset().hangUp();
    });
    watch.start(5);
    ClickControl(*dialog, IDC_MEL_UPLOAD);
    watch.stop();
    EXPECT_FALSE(handset().pluggedIn());
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Text(28988)}));
    EXPECT_EQ(dialog->GetLastWriteResult(), GSM_E_LINK_LOST);
    // Close is one of the controls disabled for the upload; a lost link must give it back, or the
    // user couldn't leave the dialog.
    EXPECT_TRUE(Enabled(*dialog, IDC_CLOSE));
}

TEST_F(MelToPhnTest, PlayStopAndTheEndOfTheMelody)
{
    auto dialog = OpenDialog();
    Select(*dialog, WriteMelody("tune.mmf", PlayableMelody()));
    // Holds the output back, so that the short melody can't reach its end before the Stop button
    // has been tried.
    buffer_->HoldAfter(4410);
    ClickControl(*dialog, IDC_MEL_PLAY);
    EXPECT_FALSE(Enabled(*dialog, IDC_MEL_PLAY));
    EXPECT_TRUE(Enabled(*dialog, IDC_MEL_STOP));
    EXPECT_TRUE(dialog->Animation().IsPlaying());

    ClickControl(*dialog, IDC_MEL_STOP);
    EXPECT_TRUE(Enabled(*dialog, IDC_MEL_PLAY));
    EXPECT_FALSE(Enabled(*dialog, IDC_MEL_STOP));
    EXPECT_FALSE(dialog->Animation().IsPlaying());
    EXPECT_EQ(dialog->Animation().CurrentFrame(), 0);
    // Stop throws away the sound still waiting instead of letting it play out.
    EXPECT_TRUE(buffer_->Flushed());

    // Selecting another file while one plays stops it first.
    ClickControl(*dialog, IDC_MEL_PLAY);
    EXPECT_EQ(dialog->Media().GetMediaType(), MO_TYPE_MELODY);
    Select(*dialog, WriteMelody("other.mmf", PlayableMelody()));
    EXPECT_EQ(dialog->GetDlgItemText(IDC_MEL_NAME), "other");
    EXPECT_FALSE(dialog->Animation().IsPlaying());
    EXPECT_TRUE(Enabled(*dialog, IDC_MEL_PLAY));

    // Played to its end: the poll turns the buttons and rewinds the animation.
    buffer_->Release();
    ClickControl(*dialog, IDC_MEL_PLAY);
    EXPECT_TRUE(dialog->Animation().IsPlaying());
    // Waited for together: a slot-list read that ends meanwhile enables its
    // controls first and sets the two buttons right after.
    ASSERT_TRUE(test::pumpUntil(
        [&] { return Enabled(*dialog, IDC_MEL_PLAY) && !Enabled(*dialog, IDC_MEL_STOP); }, test::kHandsetWait));
    // The sound was played to its end here, where the Stop button above flushed it.
    EXPECT_TRUE(buffer_->Drained());
    EXPECT_FALSE(dialog->Animation().IsPlaying());
    EXPECT_EQ(dialog->Animation().CurrentFrame(), 0);
}

TEST_F(MelToPhnTest, FilesThatAreNoMelody)
{
    auto dialog = OpenDialog();
    const auto tune = WriteMelody("tune.mmf", PlayableMelody());
    Select(*dialog, tune);
    // This one can't be opened at all, so the tune selected before stays with its path.
    Select(*dialog, WriteMelody("broken.mmf", "MMMD\x00\x00"));
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Text(29029)}));
    EXPECT_EQ(dialog->GetDlgItemText(IDC_MEL_PATH), tune.string()) << "the melody before stays";
    // A WAV file does open, but as another media type, so the former melody is gone and path, name
    // and buttons are cleared.
    Select(*dialog, WriteMelody("sound.wav", melodyfiles::Wav(8000, 1, 16, std::vector<int>(800, 0))));
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Text(29029), Text(29027)}));
    EXPECT_EQ(dialog->GetDlgItemText(IDC_MEL_PATH), "");
    EXPECT_EQ(dialog->GetDlgItemText(IDC_MEL_NAME), "");
    EXPECT_FALSE(Enabled(*dialog, IDC_MEL_UPLOAD));
    EXPECT_FALSE(Enabled(*dialog, IDC_MEL_PLAY));
}

TEST_F(MelToPhnTest, OpenedOfflineReadsTheSlotsWhenThePhoneComes)
{
    // Set before the dialog is made, so it opens without a phone and without a slot list.
    CPvDialog::SetOnlineFlag(false);
    auto dialog = OpenDialog();
    Select(*dialog, WriteMelody("tune.mmf", PlayableMelody()));
    // An open melody isn't enough for an upload, which also needs the phone's slots.
    EXPECT_FALSE(Enabled(*dialog, IDC_MEL_UPLOAD));
    EXPECT_TRUE(Enabled(*dialog, IDC_MEL_PLAY)) << "offline, it still plays";
    // The message only starts the slot read, so the test keeps events running until the list has
    // arrived.
    SendMessage(dialog->GetSafeHwnd(), WM_ONLINE, 0, 0);
    ASSERT_TRUE(test::pumpUntil([&] { return dialog->HasSlotList(); }, test::kHandsetWait));
    EXPECT_TRUE(Enabled(*dialog, IDC_MEL_UPLOAD));
}

TEST_F(MelToPhnTest, TheFramesCommandRunsItModally)
{
    // Set up beforehand, because RunMelodySender doesn't return until the dialog is closed.
    test::WhenModalOpens([&](QWidget* modal) {
        auto* dialog = dynamic_cast<CMelToPhnDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(test::pumpUntil([&] { return dialog->HasSlotList(); }, test::kHandsetWait));
        ClickControl(*dialog, IDC_CLOSE);
    });
    // Leaving by the Close button counts as a cancel.
    EXPECT_EQ(RunMelodySender(), IDCANCEL);
}

} // namespace
