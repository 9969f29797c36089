// The setup dialog and the settings it keeps: the port list's rule, the
// settings read back with their checks, and the dialog as a user fills it in
// with a frame behind it that records what it is asked to change.
#include "PvMain/AppSettings.h"
#include "PvMain/FrameMessages.h"
#include "PvMain/SetupDlg.h"

#include "Platform/Serial/PortMap.h"
#include "Platform/Ui/Screenshots.h"
#include "Platform/Ui/tests/SampleSupport.h"
#include "Platform/Win/ResourceLibrary.h"
#include "Platform/Win/Settings.h"
#include "Resources/ControlIds.h"
#include "tests/support/Pump.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using namespace appsettings;

// Checks the code from the bottom up: functions that turn a port list into the dialog's entries,
// getters that range-check stored settings, and the dialog itself, driven by simulated clicks and
// keys. The dialog tests share a fixture that keeps settings in a temporary folder, supplies
// made-up serial devices and registers a recording window as the main frame. Where a test wants
// given starting values, it stores them before building the dialog, then compares the settings and
// the recorded messages after OK or a close. Settings, device source, resource library and main
// frame are process-wide, so the helpers set them again on the way out.
GSM_PORTINFO Port(const std::string& name, const std::string& friendly)
{
    // The cases vary only the first two fields, port name and friendly name; the third repeats the
    // name.
    return {name, friendly, name, ""};
}

TEST(SetupPortListTest, OffersCableComPortsInOrderOnceEachThenTheInfraredPort)
{
    struct Case {
        // Printed when a case fails, as all cases run through the same line.
        const char* what;
        std::vector<GSM_PORTINFO> ports;
        // Each entry pairs the shown text with the number that is stored for it; infrared has no
        // COM number and uses 0.
        std::vector<SetupPortEntry> expected;
    };
    // Between them the cases fix the range at 1 to 255: COM0 and COM256 are dropped, COM12 stays.
    // Digits must fill the rest of the name, so COM3x and a bare COM go too. Modems and Bluetooth
    // links are known by their friendly name alone, which is why COM4 to COM8 vanish in the second
    // case.
    const Case cases[] = {
        {"ascending, without repeats",
         {Port("COM7", "Velmora handset (COM7)"), Port("COM3", "USB serial (COM3)"), Port("COM7", "COM7")},
         {{"COM3", 3}, {"COM7", 7}}},
        {"modems and Bluetooth links whatever their case",
         {Port("COM1", "Communications Port (COM1)"), Port("COM4", "Standard Serial over Bluetooth link (COM4)"),
          Port("COM5", "USB Modem (COM5)"), Port("COM6", "bluelet serial (COM6)"), Port("COM8", "Fax modem")},
         {{"COM1", 1}}},
        {"the infrared port last, once",
         {Port("IrDA", "Infrared port"), Port("COM2", "COM2"), Port("IrDA", "IrDA")},
         {{"COM2", 2}, {"IrDA", 0}}},
        {"names that are no COM port",
         {Port("COM", "x"), Port("COM0", "x"), Port("COM256", "x"), Port("COM3x", "x"), Port("LPT1", "x"),
          Port("COM-2", "x"), Port("COM12", "x")},
         {{"COM12", 12}}},
        {"nothing found", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SetupPortEntries(c.ports), c.expected) << c.what;
}

TEST(SetupPortListTest, SelectsTheSavedPortElseTheFirst)
{
    const std::vector<SetupPortEntry> withInfrared = {{"COM3", 3}, {"COM7", 7}, {"IrDA", 0}};
    const std::vector<SetupPortEntry> cableOnly = {{"COM3", 3}, {"COM7", 7}};
    // The result is an index into the list, not a port number: port 7 is found at index 1, and the
    // infrared port's 0 at index 2.
    EXPECT_EQ(SetupPortSelection(withInfrared, 7), 1);
    EXPECT_EQ(SetupPortSelection(withInfrared, 0), 2);
    EXPECT_EQ(SetupPortSelection(cableOnly, 0), 0) << "no infrared port: the first entry";
    EXPECT_EQ(SetupPortSelection(cableOnly, 9), 0);
    // With no entries there is no first one to fall back on; -1 is also Qt's index for no current
    // item.
    EXPECT_EQ(SetupPortSelection({}, 1), -1);
}

// Settings in a folder of the test's own.
class SettingsFolder {
public:
    // The folder member is already built when this body runs, so both paths are valid here.
    SettingsFolder() { CSettings::Instance().Reload((dir / "user.conf").string(), (dir / "machine.conf").string()); }
    // Runs before the folder member is destroyed, so the shared settings have let go of its files
    // by then.
    ~SettingsFolder() { CSettings::Instance().Reload(); }
    test::TempDir dir;
};

TEST(AppSettingsTest, ValuesReadBackOutsideTheirRangeGiveTheDefault)
{
    SettingsFolder folder;
    CSettings& s = CSettings::Instance();
    struct Case {
        const char* what;
        const char* section;
        const char* name;
        int stored;
        // A plain function pointer; AutoLoad returns no int, so its rows wrap it in a lambda
        // without captures, which converts to one.
        int (*read)();
        int expected;
    };
    // Values on both sides of a limit show where it lies. Port 300 cut to a byte would be 300 -
    // 256 = 44, a valid port, so the range has to be checked on the whole int.
    const Case cases[] = {
        {"view 7", kSettingsSection, kDefaultView, 7, DefaultView, 0},
        {"view -1", kSettingsSection, kDefaultView, -1, DefaultView, 0},
        {"view 3", kSettingsSection, kDefaultView, 3, DefaultView, 3},
        {"port 300 is not cut to COM44", kSettingsSection, kCommPort, 300, CommPort, 1},
        {"port -1", kSettingsSection, kCommPort, -1, CommPort, 1},
        {"port 0 is infrared", kSettingsSection, kCommPort, 0, CommPort, 0},
        {"port 255", kSettingsSection, kCommPort, 255, CommPort, 255},
        {"speed 0", kSettingsSection, kCommSpeed, 0, CommSpeed, 115200},
        {"speed -9600", kSettingsSection, kCommSpeed, -9600, CommSpeed, 115200},
        {"speed 14400", kSettingsSection, kCommSpeed, 14400, CommSpeed, 14400},
        {"language -5", kUserSection, kLcid, -5, Lcid, 0},
        {"language 1031", kUserSection, kLcid, 1031, Lcid, 1031},
        {"automatic loading 5 is on", kUserSection, kAutoLoad, 5, [] { return int(AutoLoad()); }, 1},
        {"automatic loading 0", kUserSection, kAutoLoad, 0, [] { return int(AutoLoad()); }, 0},
    };
    for (const Case& c : cases) {
        // Each row writes its own key just before reading it, so rows that share a key don't
        // disturb each other.
        ASSERT_TRUE(s.SetInt(c.section, c.name, c.stored));
        EXPECT_EQ(c.read(), c.expected) << c.what;
    }
    // Missing values.
    s.Reload((folder.dir / "other.conf").string(), (folder.dir / "machine.conf").string());
    // Nothing was stored under the new user file, so a missing value gives the same default as one
    // out of range.
    EXPECT_EQ(DefaultView(), 0);
    EXPECT_EQ(CommPort(), 1);
    EXPECT_EQ(CommSpeed(), 115200);
    EXPECT_EQ(Lcid(), 0);
    // Automatic loading is on by default; the typing test below relies on this when one click
    // turns it off.
    EXPECT_TRUE(AutoLoad());
    EXPECT_EQ(UserName(), "");
}

// The main frame's side: what the setup dialog asks it to change.
struct FrameRecord {
    FrameRecord()
        : target([this](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
              // Keeps only the change requests, by their id range. A new request must have an id
              // between these two to be recorded.
              if (message >= WM_CHANGECOMMPORT && message <= WM_CHANGELOCALE)
                  changes.push_back({message, int(wParam), int(lParam)});
              // The requests are recorded but not carried out, so whatever the real frame would
              // store stays unstored in these tests.
              return 0;
          })
    {
        CPvDialog::SetMainFrame(target.GetSafeHwnd());
    }
    // The body runs before the target member is destroyed, so the dialogs never hold the handle of
    // a window that is gone.
    ~FrameRecord() { CPvDialog::SetMainFrame(NULL_HWND); }
    struct Change {
        UINT message;
        int newValue;
        int oldValue;
        // Lets whole vectors of changes be compared, order included.
        bool operator==(const Change&) const = default;
    };
    // Declared before the target, so it exists before the handler can run and outlives it.
    std::vector<Change> changes;
    CFunctionTarget target;
};

// Found by GoogleTest when it prints a mismatch; the id appears in hex, the values in decimal.
std::ostream& operator<<(std::ostream& out, const FrameRecord::Change& c)
{
    return out << std::hex << c.message << std::dec << "(" << c.newValue << ", " << c.oldValue << ")";
}

class SetupDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        english_ = CResourceLibrary::Load(PVRES_PATH);
        ASSERT_TRUE(english_);
        previous_ = SetCurrentResourceLibrary(english_);
        // The machine's ports: a handset on a USB cable, a Bluetooth link, and
        // the device added by hand as COM7.
        VLMGSM_SetSerialDeviceSource([] {
            return std::optional<std::vector<serial::SerialDevice>>(std::vector<serial::SerialDevice>{
                {"ttyACM0", "/dev/ttyACM0", "/dev/ttyACM0", "Velmora handset", "USB\\VID_1234&PID_0001"},
                {"rfcomm0", "/dev/rfcomm0", "/dev/rfcomm0", "Standard Serial over Bluetooth link", "BTHENUM"},
            });
        });
        // A fixed number lets the tests name COM7; the cable's own number is given by the port
        // map.
        serial::PortMap::SetManualPort(7, "/dev/pts/77");
    }
    void TearDown() override
    {
        serial::PortMap::RemovePort(7);
        VLMGSM_SetSerialDeviceSource(nullptr);
        SetCurrentResourceLibrary(previous_);
    }

    QComboBox* combo(CSetupDlg& dialog, UINT id) { return dialog.Item<QComboBox>(id); }
    void choose(CSetupDlg& dialog, UINT id, const QString& text)
    {
        QComboBox* c = combo(dialog, id);
        ASSERT_NE(c, nullptr);
        const int index = c->findText(text);
        // Without this stop, a text that is not offered would give index -1 and clear the
        // selection. The assertion leaves only this helper, and the test goes on.
        ASSERT_GE(index, 0) << text.toStdString();
        c->setCurrentIndex(index);
    }
    void clickOk(CSetupDlg& dialog)
    {
        auto* ok = dialog.Item<QAbstractButton>(IDOK);
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
    }

    // Members are built before SetUp and destroyed after TearDown in reverse order, so the frame
    // is unregistered before the settings folder goes.
    SettingsFolder settings_;
    FrameRecord frame_;
    std::shared_ptr<const CResourceLibrary> english_, previous_;
};

TEST_F(SetupDialog, OpensWithTheSavedChoicesAndTheMachinesCablePorts)
{
    SetCommPort(7);
    SetCommSpeed(57600);
    SetLcid(1031);
    SetUserName("Ada Byron");
    SetMobileNumber("+4915112345");
    SetEmail("ada@example.org");
    SetAutoLoad(false);

    CSetupDlg dialog;
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(combo(dialog, IDC_SETUP_SPEED)->count(), 15);
    EXPECT_EQ(combo(dialog, IDC_SETUP_SPEED)->currentText(), "57600");
    EXPECT_EQ(combo(dialog, IDC_SETUP_LANGUAGE)->count(), 11);
    EXPECT_EQ(combo(dialog, IDC_SETUP_LANGUAGE)->currentText(), "German");
    QComboBox* ports = combo(dialog, IDC_SETUP_PORT);
    EXPECT_EQ(ports->currentText(), "COM7");
    // The port map chooses the link's number, so it is looked up by friendly name; substr(3) drops
    // "COM", turning "COM5" into 5.
    const int bluetooth = [] {
        for (const GSM_PORTINFO& p : VLMGSM_GetPortList())
            if (p.friendlyName.find("Bluetooth") != std::string::npos)
                return std::stoi(p.portName.substr(3));
        return -1;
    }();
    // Needed for the next check: searching for -1 would find nothing and pass without proving
    // anything.
    ASSERT_GT(bluetooth, 0);
    EXPECT_EQ(ports->findData(bluetooth), -1) << "the Bluetooth link is not offered";
    EXPECT_EQ(ports->count(), 2) << "the handset's cable and COM7";
    EXPECT_EQ(ports->findText("IrDA"), -1);
    EXPECT_EQ(dialog.GetDlgItemText(IDC_SETUP_USER_NAME), "Ada Byron");
    EXPECT_EQ(dialog.GetDlgItemText(IDC_SETUP_EMAIL), "ada@example.org");
    EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_SETUP_AUTOLOAD), 0);
    std::string why;
    EXPECT_TRUE(test::LaidOutCleanly(dialog, &why)) << why;
    ui::SaveScreenshot(dialog, "PvMain-setup-dialog");
    dialog.DestroyWindow();
}

TEST_F(SetupDialog, OkStoresTheChoicesAndAsksTheFrameForWhatChanged)
{
    using Change = FrameRecord::Change;
    struct Case {
        const char* what;
        bool storeLcid;   // else no language stored yet
        int speed;        // stored
        const char* newLanguage;
        const char* newPort;   // nullptr: as it is
        const char* newSpeed;
        std::vector<Change> expected;
    };
    // The old port in the third row is a placeholder, replaced below once the cable's number is
    // known.
    const Case cases[] = {
        {"nothing changed", true, 115200, nullptr, nullptr, nullptr, {}},
        {"no language stored yet: the shown one is sent", false, 115200, nullptr, nullptr, nullptr,
         {{WM_CHANGELOCALE, 1033, 0}}},
        {"all three, in the frame's order", true, 115200, "German", "COM7", "9600",
         {{WM_CHANGELOCALE, 1031, 1033}, {WM_CHANGECOMMPORT, 7, 1}, {WM_CHANGECOMMSPEED, 9600, 115200}}},
        {"a speed not in the list keeps its value", true, 12345, nullptr, nullptr, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All rows share one fixture, so recorded changes, language, speed and port are set afresh
        // for each.
        frame_.changes.clear();
        CSettings::Instance().Remove(kUserSection, kLcid);
        if (c.storeLcid)
            SetLcid(1033);
        SetCommSpeed(c.speed);
        // The saved port is the cable's, the first entry (the port map numbers it).
        const int oldPort = SetupPortEntries(VLMGSM_RefreshPortList()).front().port;
        // If the cable were COM7, choosing COM7 would be no change and no message would be due.
        ASSERT_NE(oldPort, 7);
        SetCommPort(oldPort);
        CSetupDlg dialog;
        ASSERT_TRUE(dialog.Create());
        // Chosen by hand, so the row does not depend on what the dialog shows when no language is
        // stored.
        if (!c.storeLcid)
            choose(dialog, IDC_SETUP_LANGUAGE, "English");
        if (c.newLanguage)
            choose(dialog, IDC_SETUP_LANGUAGE, c.newLanguage);
        if (c.newPort)
            choose(dialog, IDC_SETUP_PORT, c.newPort);
        if (c.newSpeed)
            choose(dialog, IDC_SETUP_SPEED, c.newSpeed);
        clickOk(dialog);
        std::vector<Change> expected = c.expected;
        for (Change& e : expected)
            if (e.message == WM_CHANGECOMMPORT)
                e.oldValue = oldPort;
        EXPECT_EQ(frame_.changes, expected);
        // The dialog stores the speed itself; 12345 must survive OK although the list has no entry
        // for it.
        EXPECT_EQ(CommSpeed(), c.newSpeed ? std::stoi(c.newSpeed) : c.speed);
        if (c.newPort) {
            EXPECT_EQ(CommPort(), 7);
        }
        // Holds for the German row too: 1031 is sent to the frame, but the setting is still 1033.
        EXPECT_EQ(Lcid(), c.storeLcid ? 1033 : 0) << "the frame stores the language once it has loaded";
        dialog.DestroyWindow();
    }
}

TEST_F(SetupDialog, OkStoresWhatTheUserTyped)
{
    CSetupDlg dialog;
    ASSERT_TRUE(dialog.Create());
    auto* name = dialog.GetDlgItem(IDC_SETUP_USER_NAME);
    // No name is stored in the test's new folder, so the typed text is the whole field.
    QTest::keyClicks(name, "Grace Hopper");
    QWidget* mobile = dialog.GetDlgItem(IDC_SETUP_MOBILE);
    ASSERT_NE(mobile, nullptr);
    mobile->setFocus();
    QTest::keyClicks(mobile, "+15550100");
    QTest::keyClicks(dialog.GetDlgItem(IDC_SETUP_EMAIL), "grace@example.org");
    QTest::mouseClick(dialog.Item<QCheckBox>(IDC_SETUP_AUTOLOAD), Qt::LeftButton);
    clickOk(dialog);
    EXPECT_EQ(UserName(), "Grace Hopper");
    EXPECT_EQ(MobileNumber(), "+15550100");
    EXPECT_EQ(Email(), "grace@example.org");
    EXPECT_FALSE(AutoLoad()) << "the box was on and the user cleared it";
    dialog.DestroyWindow();
}

TEST_F(SetupDialog, AReloadAboutToStartClosesItAsCancelDoes)
{
    SetUserName("kept");
    CSetupDlg dialog;
    ASSERT_TRUE(dialog.Create());
    // An unsaved edit, so that closing by way of OK would show up as a changed user name.
    QTest::keyClicks(dialog.GetDlgItem(IDC_SETUP_USER_NAME), " changed");
    SendMessage(dialog.GetSafeHwnd(), WM_POPUPRELOADDLG, 0, 0);
    EXPECT_TRUE(dialog.isVisible()) << "the notice after a reload does nothing";
    // wParam tells the two notices apart: 1 comes before a reload and closes the dialog, 0 comes
    // after it.
    SendMessage(dialog.GetSafeHwnd(), WM_POPUPRELOADDLG, 1, 0);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(UserName(), "kept");
    EXPECT_TRUE(frame_.changes.empty());
    dialog.DestroyWindow();
}

} // namespace
