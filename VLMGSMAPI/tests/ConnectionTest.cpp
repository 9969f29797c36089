// The connection window against the handset's modem lines: the phone is
// announced once its line has stayed up, and its departure once the line has
// stayed down or the device has gone.
#include "VLMGSMAPI/Basic.h"
#include "VLMGSMAPI/FileSystem.h"
#include "VLMGSMAPI/PortDiscovery.h"

#include "PhoneFixture.h"

#include "Platform/IrDA/IrdaSocket.h"
#include "tools/handset/FileSystem.h"

#include <chrono>
#include <future>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// How long a line must stay up or down before the parent is told. Several tests wait twice the up
// time, 1200 ms, to show that no further announcement comes.
constexpr DWORD kUpSettleMs = 600;
constexpr DWORD kDownSettleMs = 400;

// Opens ports with short settle times. The inherited connects_ collects what the parent window was
// told: 1 when the phone came, 0 when it went.
class Connection : public test::PhoneFixture {
protected:
    VLMGSM_TIMING timing() const override
    {
        VLMGSM_TIMING t;
        t.retryPauseMs = 50;
        t.lineUpSettleMs = kUpSettleMs;
        t.lineDownSettleMs = kDownSettleMs;
        t.deviceCheckMs = 200;
        return t;
    }

    // Announcements arrive as window messages, so the wait has to pump them. The count is the
    // total since the test began, not the number of new ones; false means that the time ran out.
    bool waitForConnects(size_t count)
    {
        return test::pumpUntil([&] { return connects_.size() >= count; }, test::kHandsetWait);
    }

    static long msSince(Clock::time_point start)
    {
        return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    }
};

TEST_F(Connection, LineThatStaysUpAnnouncesThePhoneOnce)
{
    const auto start = Clock::now();
    ASSERT_TRUE(VLMGSM_OpenPort(parent()));
    ASSERT_TRUE(waitForConnects(1));
    // The announcement may not come before the line has been up for the settle time.
    EXPECT_GE(msSince(start), static_cast<long>(kUpSettleMs));
    test::pumpFor(std::chrono::milliseconds(2 * kUpSettleMs));
    EXPECT_EQ(connects_, std::vector<int>{1});
    EXPECT_TRUE(VLMGSM_IsConnected());
}

TEST_F(Connection, DsrDroppingBeforeTheLineSettledAnnouncesNothing)
{
    ASSERT_TRUE(VLMGSM_OpenPort(parent()));
    // The connection counts as up before the phone is announced; DSR is dropped inside that gap of
    // at most 600 ms.
    ASSERT_TRUE(test::pumpUntil([] { return VLMGSM_IsConnected(); }, test::kHandsetWait));
    handset().setDsr(false);
    ASSERT_TRUE(test::pumpUntil([] { return !VLMGSM_IsConnected(); }, test::kHandsetWait));
    test::pumpFor(std::chrono::milliseconds(2 * kUpSettleMs));
    EXPECT_TRUE(connects_.empty());
}

TEST_F(Connection, LineDownAfterThePhoneCameGivesZeroAndClearsTheCache)
{
    ASSERT_TRUE(VLMGSM_OpenPort(parent()));
    ASSERT_TRUE(waitForConnects(1));
    std::string name;
    ASSERT_TRUE(VLMGSM_GetModelName(name));
    // Shows that the model is known, so that MODELID_NONE further down is an effect of the
    // departure.
    EXPECT_NE(VLMGSM_GetModelId(), MODELID_NONE);

    // CTS alone goes down while DSR stays up, which is enough for a departure.
    handset().setCts(false);
    ASSERT_TRUE(waitForConnects(2));
    EXPECT_EQ(connects_, (std::vector<int>{1, 0}));
    EXPECT_EQ(VLMGSM_GetModelId(), MODELID_NONE);

    handset().setCts(true);
    ASSERT_TRUE(waitForConnects(3));
    EXPECT_EQ(connects_, (std::vector<int>{1, 0, 1}));
}

TEST_F(Connection, BluetoothPortCountsAsUpOnCtsAlone)
{
    // The handset's terminal found as a Bluetooth serial device.
    const std::string path = serial_->devicePath();
    // Lists the handset's own terminal under a Bluetooth description and hardware id, so the port
    // is judged by the Bluetooth rule although the line behind it is the same.
    VLMGSM_SetSerialDeviceSource([path] {
        return std::vector<serial::SerialDevice>{
            {"rfcomm0", path, path, "Standard Serial over Bluetooth link", "BTHENUM\\{00001101}"}};
    });
    handset().setDsr(false);
    ASSERT_TRUE(VLMGSM_OpenPort(parent()));
    const bool announced = waitForConnects(1);
    // The device source is global. It is reset before the assertion, because a failed ASSERT
    // leaves the test at once and would hand this list to later tests.
    VLMGSM_SetSerialDeviceSource(nullptr);
    ASSERT_TRUE(announced);
    EXPECT_EQ(connects_, std::vector<int>{1});
    EXPECT_TRUE(VLMGSM_IsConnected());
    // The phone announced on CTS alone also answers: its exchanges do not end
    // as a lost link for want of DSR.
    std::string name;
    EXPECT_EQ(test::ThrownCode([&] { CGSMBasic().GetModelName(name); }), GSM_OK);
    EXPECT_EQ(name, "VELMORA VRN-A100");
}

TEST_F(Connection, CablePortNeedsDsrToo)
{
    handset().setDsr(false);
    ASSERT_TRUE(VLMGSM_OpenPort(parent()));
    // Twice the settle time: a line judged by CTS alone would have been announced by then.
    test::pumpFor(std::chrono::milliseconds(2 * kUpSettleMs));
    EXPECT_TRUE(connects_.empty());
    EXPECT_FALSE(VLMGSM_IsConnected());
}

TEST_F(Connection, LateTimerAfterCloseDoesNothing)
{
    ASSERT_TRUE(VLMGSM_OpenPort(parent()));
    ASSERT_TRUE(test::pumpUntil([] { return VLMGSM_IsConnected(); }, test::kHandsetWait));
    // Closed after the line came up but before it settled, so the settle timer may still be
    // pending; the 1200 ms below cover its due time.
    VLMGSM_ClosePort();
    EXPECT_FALSE(VLMGSM_IsConnected());
    test::pumpFor(std::chrono::milliseconds(2 * kUpSettleMs));
    EXPECT_TRUE(connects_.empty());
}

TEST_F(Connection, SecondOpenWithAnotherParentStillReportsToTheFirst)
{
    ASSERT_TRUE(VLMGSM_OpenPort(parent()));
    VLMGSM_ClosePort();
    std::vector<int> other;
    // A second window that records what it is told; the test expects it to hear nothing.
    CFunctionTarget second([&](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message == WM_COMMCONNECT)
            other.push_back(static_cast<int>(wParam));
        return 0;
    });
    ASSERT_TRUE(VLMGSM_OpenPort(second.GetSafeHwnd()));
    ASSERT_TRUE(waitForConnects(1));
    EXPECT_EQ(connects_, std::vector<int>{1});
    EXPECT_TRUE(other.empty());
    // The parent given at the first open stays in force through the close and the second open.
    EXPECT_EQ(VLMGSM_GetConnectionParent(), parent());
}

TEST_F(Connection, PortThatDoesNotOpenGivesFalse)
{
    ASSERT_TRUE(VLMGSM_SetPortNum(200));   // in no map
    EXPECT_FALSE(VLMGSM_OpenPort(parent()));
    // 800 ms is longer than the settle time, so a wrongly started watch would have announced
    // something.
    test::pumpFor(std::chrono::milliseconds(kUpSettleMs + 200));
    EXPECT_TRUE(connects_.empty());
}

TEST_F(Connection, UnpluggedPhoneGoesAndComesBackOnItsOwn)
{
    ASSERT_TRUE(VLMGSM_OpenPort(parent()));
    ASSERT_TRUE(waitForConnects(1));

    handset().hangUp();
    ASSERT_TRUE(waitForConnects(2));
    EXPECT_EQ(connects_, (std::vector<int>{1, 0}));
    EXPECT_FALSE(VLMGSM_IsConnected());
    std::string name;
    EXPECT_FALSE(VLMGSM_GetModelName(name));   // refused at once: not connected

    // The port is not opened again by the test: the connection window has to find the device and
    // announce it by itself.
    handset().plugIn();
    ASSERT_TRUE(waitForConnects(3));
    EXPECT_EQ(connects_, (std::vector<int>{1, 0, 1}));
    handset().clearRequests();
    ASSERT_TRUE(VLMGSM_GetModelName(name));
    EXPECT_EQ(name, "VRN-A100");
}

TEST_F(Connection, ClosedPortIsNotReopenedAfterAnUnplug)
{
    ASSERT_TRUE(VLMGSM_OpenPort(parent()));
    ASSERT_TRUE(waitForConnects(1));
    handset().hangUp();
    ASSERT_TRUE(waitForConnects(2));
    VLMGSM_ClosePort();
    handset().plugIn();
    // 2000 ms in all: four device checks of 200 ms, then twice the settle time, enough for a
    // reopened port to be found and announced.
    test::pumpFor(std::chrono::milliseconds(4 * 200 + 2 * kUpSettleMs));
    EXPECT_EQ(connects_, (std::vector<int>{1, 0}));
}

// The phone is unplugged in the middle of a download: the transfer closes the
// port, and the connection window still watches for the device, so the phone
// plugged back in is opened and announced again.
TEST_F(Connection, APhoneUnpluggedMidDownloadIsFoundWhenPluggedBackIn)
{
    auto fs = handset::FileSystemState::sample();
    handset().addFamily(handset::makeFileSystemFamily(fs));
    {
        std::lock_guard lock(fs->mutex);
        // Makes the phone stop in the middle of the file, so the unplug below falls inside the
        // transfer and not before or after it.
        fs->stallAtBlock = 2;
    }
    ASSERT_TRUE(VLMGSM_OpenPort(parent()));
    ASSERT_TRUE(waitForConnects(1));
    test::TempDir pc;

    // The download runs on another thread because this one must keep pumping the connection
    // window's messages.
    std::future<GSM_ERROR> download = std::async(std::launch::async, [&] {
        return CGSMFileSystem().ReadFile(0, "/Pictures/sunset.jpg", (pc / "sunset.jpg").string(), nullptr);
    });
    ASSERT_TRUE(fs->waitStalled(test::kHandsetWait));
    handset().hangUp();
    // wait_for with zero time polls the future, so the pump is not blocked while the transfer
    // notices the loss.
    ASSERT_TRUE(test::pumpUntil([&] { return download.wait_for(0s) == std::future_status::ready; }, test::kHandsetWait));
    EXPECT_EQ(download.get(), GSM_E_LINK_LOST);
    // Runs past the 400 ms down settle time, so that a second departure notice from the line timer
    // would be seen.
    test::pumpFor(std::chrono::milliseconds(kDownSettleMs + 100));
    EXPECT_EQ(connects_, (std::vector<int>{1, 0}));
    EXPECT_FALSE(VLMGSM_IsConnected());

    {
        std::lock_guard lock(fs->mutex);
        // Switches the stall off; otherwise the second download would stop at the same place.
        fs->stallAtBlock = -1;
    }
    handset().plugIn();
    ASSERT_TRUE(waitForConnects(3));
    EXPECT_EQ(connects_, (std::vector<int>{1, 0, 1}));
    EXPECT_TRUE(VLMGSM_IsConnected());
    EXPECT_EQ(CGSMFileSystem().ReadFile(0, "/Pictures/sunset.jpg", (pc / "sunset.jpg").string(), nullptr), GSM_OK);
}

// A phone in infrared range that offers IrCOMM in 9-wire mode and answers every
// request with its echo and OK.
irda::SimulatedDevice InfraredPhone(uint32_t address, const std::string& name)
{
    irda::SimulatedDevice device;
    device.address = address;
    device.name = name;
    device.parameters = {0x00, 0x01, 0x04};
    device.answer = [](const std::string& request) { return request + "\r\nOK\r\n"; };
    return device;
}

TEST(IrComm, OpeningPostsThePhoneAtOnce)
{
    VLMGSM_GlobalInit();
    irda::InstallSimulatedDevice(InfraredPhone(0x1234, "VELMORA VRN-A100"));

    std::vector<int> seen;   // WM_COMMCONNECT wParam, or -1 for the marker
    CFunctionTarget parent([&](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message == WM_COMMCONNECT)
            seen.push_back(static_cast<int>(wParam));
        else if (message == WM_USER)
            seen.push_back(-1);
        return 0;
    });
    // In these tests port number 0 selects the infrared link, and each test puts 1 back before it
    // ends.
    ASSERT_TRUE(VLMGSM_SetPortNum(0));
    ASSERT_TRUE(VLMGSM_OpenPort(parent.GetSafeHwnd()));
    EXPECT_TRUE(seen.empty());   // posted, not sent
    // Posted messages of one thread keep their order. The marker follows the open directly, so
    // seeing 1 before -1 proves that the announcement was already queued, with no settle time.
    PostMessage(parent.GetSafeHwnd(), WM_USER, 0, 0);
    EXPECT_TRUE(test::pumpUntil([&] { return seen.size() >= 2; }));
    EXPECT_EQ(seen, (std::vector<int>{1, -1}));
    EXPECT_TRUE(VLMGSM_IsConnected());

    VLMGSM_ClosePort();
    EXPECT_FALSE(VLMGSM_IsConnected());
    // Port number, global state and simulated devices outlive the test, so they are put back for
    // the tests that follow.
    VLMGSM_SetPortNum(1);
    VLMGSM_GlobalClean();
    irda::RemoveAllSimulatedDevices();
}

// The infrared phone leaves the range and comes back: the IrDA layer's
// device-change notices tell the connection window, which closes the link and
// opens it again, and the parent hears of both.
TEST(IrComm, APhoneThatLeavesAndReturnsIsNoticed)
{
    VLMGSM_GlobalInit();
    const irda::SimulatedDevice device = InfraredPhone(0x4321, "VRN-A100");
    irda::InstallSimulatedDevice(device);

    std::vector<int> seen;
    CFunctionTarget parent([&](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message == WM_COMMCONNECT)
            seen.push_back(static_cast<int>(wParam));
        return 0;
    });
    ASSERT_TRUE(VLMGSM_SetPortNum(0));
    ASSERT_TRUE(VLMGSM_OpenPort(parent.GetSafeHwnd()));
    ASSERT_TRUE(test::pumpUntil([&] { return seen.size() >= 1; }));

    // Taken away by address; no call closes the port, so the 0 below comes from the device-change
    // notice.
    irda::RemoveSimulatedDevice(device.address);
    EXPECT_TRUE(test::pumpUntil([&] { return seen.size() >= 2; }));
    EXPECT_EQ(seen, (std::vector<int>{1, 0}));
    EXPECT_FALSE(VLMGSM_IsConnected());

    irda::InstallSimulatedDevice(device);
    EXPECT_TRUE(test::pumpUntil([&] { return seen.size() >= 3; }));
    EXPECT_EQ(seen, (std::vector<int>{1, 0, 1}));
    EXPECT_TRUE(VLMGSM_IsConnected());
    // What the device has received so far. The command after it must add to this, which shows that
    // the link was really opened again and not just announced.
    const std::string before = irda::SimulatedDeviceReceived(device.address);
    EXPECT_EQ(_CGSMBase::Atz(), GSM_OK);
    EXPECT_NE(irda::SimulatedDeviceReceived(device.address), before);

    VLMGSM_ClosePort();
    VLMGSM_SetPortNum(1);
    VLMGSM_GlobalClean();
    irda::RemoveAllSimulatedDevices();
}

} // namespace
