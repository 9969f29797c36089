// COM names, the port map kept in the settings, and what discovery makes of a
// device's udev properties.
#include "Platform/Serial/PortMap.h"
#include "Platform/Serial/SerialPort.h"
#include "Platform/Serial/SimulatedLines.h"
#include "Platform/Win/Settings.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

namespace {

TEST(ComNames, FollowTheDeviceNameRule)
{
    // 9 and 10 lie on either side of the change to the prefixed form, and 255 is the highest port.
    // Each pair is checked in both directions.
    const std::pair<int, const char*> names[] = {{1, "COM1"}, {9, "COM9"}, {10, "\\\\.\\COM10"}, {12, "\\\\.\\COM12"}, {255, "\\\\.\\COM255"}};
    for (const auto& [port, name] : names) {
        EXPECT_EQ(serial::ComDeviceName(port), name);
        EXPECT_EQ(serial::ComPortNumber(name), port);
    }
    // COM0 and COM256 are just outside the range. COM01 is refused too, so a port has no second
    // spelling with a leading zero.
    for (const char* bad : {"COM0", "COM256", "COM", "COM1x", "LPT1", "COM01"})
        EXPECT_EQ(serial::ComPortNumber(bad), 0) << bad;
    EXPECT_EQ(serial::ComPortNumber("com3"), 3);
}

TEST(SerialDevices, TheSerialKindsAreTaken)
{
    EXPECT_TRUE(serial::IsSerialKernelName("ttyACM0", ""));
    EXPECT_TRUE(serial::IsSerialKernelName("ttyUSB3", ""));
    EXPECT_TRUE(serial::IsSerialKernelName("rfcomm0", ""));
    // For ttyS the name alone does not decide: type 4 is taken here and type 0 is refused below.
    EXPECT_TRUE(serial::IsSerialKernelName("ttyS0", "4"));
    EXPECT_FALSE(serial::IsSerialKernelName("ttyS5", "0")); // no UART behind it
    EXPECT_FALSE(serial::IsSerialKernelName("tty1", ""));
    EXPECT_FALSE(serial::IsSerialKernelName("pts", ""));
}

TEST(SerialDevices, FriendlyNamesAndHardwareIds)
{
    struct Case {
        const char* kernel;
        std::map<std::string, std::string> props;
        const char* friendly;
        const char* hardwareId;
    };
    // The first case takes the database name as it is; the second has none, so vendor and model
    // are joined and underscores become spaces. The ids turn to upper case, 1a2b to 1A2B. The
    // cases without properties get a name from the kind of kernel name, and ttyACM1 has no
    // hardware id at all.
    const Case cases[] = {
        {"ttyACM0", {{"ID_MODEL_FROM_DATABASE", "VRN Phone"}, {"ID_VENDOR_ID", "1a2b"}, {"ID_MODEL_ID", "00c4"}}, "VRN Phone", "USB\\VID_1A2B&PID_00C4"},
        {"ttyUSB0", {{"ID_MODEL", "FT232R_USB_UART"}, {"ID_VENDOR", "FTDI"}, {"ID_VENDOR_ID", "0403"}, {"ID_MODEL_ID", "6001"}}, "FTDI FT232R USB UART", "USB\\VID_0403&PID_6001"},
        {"ttyACM1", {}, "USB Modem", ""},
        {"rfcomm0", {}, "Standard Serial over Bluetooth link", "BTHENUM\\{00001101-0000-1000-8000-00805F9B34FB}"},
        {"ttyS0", {}, "Communications Port", "ACPI\\PNP0501"},
    };
    for (const Case& c : cases) {
        // New strings for each case, so a result left from the case before cannot pass for this
        // one.
        std::string friendly, hardwareId;
        serial::DescribeSerialDevice(c.kernel, c.props, friendly, hardwareId);
        EXPECT_EQ(friendly, c.friendly) << c.kernel;
        EXPECT_EQ(hardwareId, c.hardwareId) << c.kernel;
    }
}

class PortMapTest : public ::testing::Test {
protected:
    // Points the settings singleton at files in the test's own directory, so the port map is not
    // written to the user's settings.
    void SetUp() override { CSettings::Instance().Reload((dir_ / "user.conf").string(), (dir_ / "machine.conf").string()); }
    // Runs before dir_ is destroyed, so the singleton is reloaded while the directory still
    // exists.
    void TearDown() override { CSettings::Instance().Reload(); }

    static serial::SerialDevice device(const char* kernel, const char* stable, const char* friendly)
    {
        // Every device gets the same hardware id, which leaves the stable path to tell them apart.
        return {kernel, std::string("/dev/") + kernel, stable, friendly, "USB\\VID_1A2B&PID_00C4"};
    }

    test::TempDir dir_;
};

TEST_F(PortMapTest, DevicesKeepTheirNumbersAcrossListingsAndPlugIns)
{
    // Takes number 1 by hand, so the lowest free numbers for the two devices are 2 and 3.
    ASSERT_TRUE(serial::PortMap::SetManualPort(1, "/dev/pts/9"));
    auto phone = device("ttyACM0", "/dev/serial/by-id/usb-Velmora_VRN-if00", "VRN Phone");
    auto adapter = device("ttyUSB0", "/dev/ttyUSB0", "USB Serial Port");
    auto first = serial::PortMap::ListPorts({phone, adapter});
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].portName, "COM1");
    EXPECT_EQ(first[0].friendlyName, "COM1"); // entered by hand: no hardware id
    EXPECT_EQ(first[1].portName, "COM2");
    EXPECT_EQ(first[1].friendlyName, "VRN Phone (COM2)");
    EXPECT_EQ(first[1].hardwareId, "USB\\VID_1A2B&PID_00C4");
    EXPECT_EQ(first[1].devicePath, "/dev/serial/by-id/usb-Velmora_VRN-if00");
    EXPECT_EQ(first[2].portName, "COM3");

    // The phone comes back as ttyACM1, the adapter is gone: the numbers stay.
    phone.kernelName = "ttyACM1";
    // stablePath is left alone; it is what ties the returning phone to COM2.
    phone.devicePath = "/dev/ttyACM1";
    auto again = serial::PortMap::ListPorts({phone});
    // Still three ports: the adapter is missing from the device list, but its kept entry is
    // listed.
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[1].friendlyName, "VRN Phone (COM2)");
    EXPECT_EQ(again[2].devicePath, "/dev/ttyUSB0");

    // Reading the same files again shows that the numbers were stored there and not just held in
    // memory.
    CSettings::Instance().Reload((dir_ / "user.conf").string(), (dir_ / "machine.conf").string());
    EXPECT_EQ(serial::PortMap::DevicePath(2), "/dev/serial/by-id/usb-Velmora_VRN-if00");
    EXPECT_EQ(serial::PortMap::DevicePath(1), "/dev/pts/9");
    EXPECT_EQ(serial::PortMap::DevicePath(0), "");
    EXPECT_TRUE(serial::PortMap::RemovePort(1));
}

TEST(SerialPortTest, PseudoTerminalReportsCtsAndDsrAndTakesAnySpeed)
{
    int master = -1, slave = -1;
    char name[64] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    // Only the terminal's name is needed from here on; the open master keeps the pair alive.
    close(slave);
    int error = 0;
    auto port = serial::SerialPort::Open(name, &error);
    ASSERT_TRUE(port) << error;
    // No line source is registered for this terminal, so the status is the one for devices without
    // modem lines.
    EXPECT_EQ(port->ModemStatus(), MS_CTS_ON | MS_DSR_ON);
    EXPECT_FALSE(port->PollsModemLines());
    // 110, 9600 and 115200 come from the fixed table; 14400, 56000, 128000 and 256000 go through
    // SetCustomSpeed. All must read back exactly.
    for (DWORD speed : {110u, 9600u, 14400u, 56000u, 115200u, 128000u, 256000u}) {
        serial::LineSettings settings;
        settings.baudRate = speed;
        EXPECT_TRUE(port->Apply(settings)) << speed;
        EXPECT_EQ(port->Speed(), speed);
    }
    // The first port is still open here, which is what makes the second open fail.
    EXPECT_FALSE(serial::SerialPort::Open(name)) << "opened twice";
    port.reset();
    close(master);
}

TEST(SerialPortTest, ReadWithNothingWaitingIsNoFailure)
{
    int master = -1, slave = -1;
    char name[64] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    close(slave);
    auto port = serial::SerialPort::Open(name);
    ASSERT_TRUE(port);
    ASSERT_TRUE(port->Apply(serial::LineSettings {}));
    // A raw terminal reads as 0 bytes when nothing is there, as it does when a
    // purge has just discarded what the wait saw arrive.
    char buffer[64];
    // The master is open, so the empty read is no hang-up and the call ends after 1 ms of silence
    // with 0.
    EXPECT_EQ(port->GatherRead(buffer, sizeof buffer, 1), 0);
    ASSERT_EQ(write(master, "OK\r\n", 4), 4);
    // The 10 seconds are only an upper limit, as Wait returns once the bytes arrive; -1 means no
    // wake descriptor.
    ASSERT_EQ(port->Wait(10000, -1) & serial::kReadable, serial::kReadable);
    // All four bytes arrive because raw mode leaves the carriage return and line feed unchanged.
    EXPECT_EQ(port->GatherRead(buffer, sizeof buffer, 1), 4);

    // The other side hangs up with nothing left to read: the device is gone.
    close(master);
    // Nothing was gathered before the hang-up, so the result is -1 and not a count.
    EXPECT_EQ(port->GatherRead(buffer, sizeof buffer, 1), -1);
}

} // namespace
