// COM-port discovery over the port map: present devices, entries added by hand,
// and the list builder's infrared rule.
#include "VLMGSMAPI/PortDiscovery.h"

#include "Platform/Win/Settings.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

class PortDiscovery : public ::testing::Test {
protected:
    void SetUp() override { CSettings::Instance().Reload((dir_ / "user.conf").string(), (dir_ / "machine.conf").string()); }
    void TearDown() override
    {
        VLMGSM_SetSerialDeviceSource(nullptr);
        CSettings::Instance().Reload();
    }

    static serial::SerialDevice Device(const std::string& kernel, const std::string& friendly, const std::string& hardwareId)
    {
        return {kernel, "/dev/" + kernel, "/dev/" + kernel, friendly, hardwareId};
    }

    test::TempDir dir_{true};
};

TEST_F(PortDiscovery, ListsDevicesAndManualEntriesWithFriendlyNames)
{
    VLMGSM_SetSerialDeviceSource([] {
        return std::vector<serial::SerialDevice>{
            Device("ttyACM0", "USB Modem", "USB\\VID_1234&PID_5678"),
            Device("rfcomm0", "Standard Serial over Bluetooth link", "BTHENUM\\{00001101}"),
            Device("ttyUSB0", "USB Serial Port", ""),   // no hardware id
        };
    });
    ASSERT_TRUE(serial::PortMap::SetManualPort(9, "/tmp/handset/link"));

    const std::vector<GSM_PORTINFO> ports = VLMGSM_RefreshPortList();
    ASSERT_EQ(ports.size(), 4u);
    EXPECT_EQ(ports[0].portName, "COM1");
    EXPECT_EQ(ports[0].friendlyName, "USB Modem (COM1)");
    EXPECT_EQ(ports[0].enumPortName, "COM1");
    EXPECT_EQ(ports[0].hardwareId, "USB\\VID_1234&PID_5678");
    EXPECT_EQ(ports[1].friendlyName, "Standard Serial over Bluetooth link (COM2)");
    EXPECT_EQ(ports[2].friendlyName, "COM3");   // without a hardware id: the port name
    EXPECT_EQ(ports[3].portName, "COM9");
    EXPECT_EQ(ports[3].friendlyName, "COM9");
    EXPECT_EQ(ports[3].hardwareId, "");

    EXPECT_FALSE(VLMGSM_IsBluetoothPort(ports, 1));
    EXPECT_TRUE(VLMGSM_IsBluetoothPort(ports, 2));
    EXPECT_FALSE(VLMGSM_IsBluetoothPort(ports, 42));   // not listed: an ordinary port

    // Enumerating again gives the same list, not a doubled one.
    EXPECT_EQ(VLMGSM_RefreshPortList().size(), 4u);
    EXPECT_EQ(VLMGSM_GetPortList().size(), 4u);
}

TEST_F(PortDiscovery, CallbackStopsTheWalk)
{
    VLMGSM_SetSerialDeviceSource([] {
        return std::vector<serial::SerialDevice>{Device("ttyACM0", "A", "X"), Device("ttyACM1", "B", "Y")};
    });
    int seen = 0;
    EXPECT_TRUE(VLMGSM_EnumPorts([](const GSM_PORTINFO&, void* user) { return ++*static_cast<int*>(user) < 1; }, &seen));
    EXPECT_EQ(seen, 1);
    errno = 0;
    EXPECT_FALSE(VLMGSM_EnumPorts(nullptr, nullptr));
    EXPECT_EQ(errno, EINVAL);
}

// udev cannot be asked: the walk fails instead of listing the kept numbers
// without their devices' names, where a Bluetooth port would pass for a cable one.
TEST_F(PortDiscovery, ADiscoveryThatCannotAskUdevFails)
{
    VLMGSM_SetSerialDeviceSource([] {
        return std::vector<serial::SerialDevice>{
            Device("rfcomm0", "Standard Serial over Bluetooth link", "BTHENUM\\{00001101}")};
    });
    ASSERT_TRUE(VLMGSM_IsBluetoothPort(VLMGSM_RefreshPortList(), 1));   // COM1 is now kept in the map

    VLMGSM_SetSerialDeviceSource([]() -> std::optional<std::vector<serial::SerialDevice>> {
        errno = EACCES;
        return std::nullopt;
    });
    int seen = 0;
    errno = 0;
    EXPECT_FALSE(VLMGSM_EnumPorts([](const GSM_PORTINFO&, void* user) { return ++*static_cast<int*>(user) > 0; }, &seen));
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(seen, 0);

    bool ok = true;
    EXPECT_TRUE(VLMGSM_RefreshPortList(&ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(VLMGSM_GetPortList().empty());

    // A source that fails without saying why still sets an error.
    VLMGSM_SetSerialDeviceSource([]() -> std::optional<std::vector<serial::SerialDevice>> { return std::nullopt; });
    errno = 0;
    EXPECT_FALSE(VLMGSM_EnumPorts([](const GSM_PORTINFO&, void*) { return true; }, nullptr));
    EXPECT_NE(errno, 0);

    // No devices at all is no failure.
    VLMGSM_SetSerialDeviceSource([] { return std::vector<serial::SerialDevice>{}; });
    VLMGSM_RefreshPortList(&ok);
    EXPECT_TRUE(ok);
}

struct InfraredCase {
    const char* friendlyName;
    const char* hardwareId;
    bool infrared;
    const char* portName;
};

TEST(PortClassification, InfraredPortsByFriendlyNameAndHardwareId)
{
    const InfraredCase cases[] = {
        {"Communications Port (COM1)", "ACPI\\PNP0501", false, "COM4"},
        {"Standard Modem over IR link (COM4)", "MDMGEN", true, "COM4"},    // keeps its COM name
        {"Infrared serial port (COM4)", "", true, "COM4"},
        {"IR port (COM4)", "IRENUM\\IrDA", true, "IrDA"},
        {"IR port (COM4)", "Infrared\\x", true, "IrDA"},
        {"standard modem over ir link", "irenum", false, "COM4"},          // exact case only
    };
    for (const InfraredCase& c : cases) {
        const GSM_PORTINFO port{"COM4", c.friendlyName, "", c.hardwareId};
        EXPECT_EQ(VLMGSM_IsInfraredPort(port), c.infrared) << c.friendlyName;
        const GSM_PORTINFO entry = VLMGSM_ClassifyPort(port);
        EXPECT_EQ(entry.portName, c.portName) << c.friendlyName;
        EXPECT_EQ(entry.enumPortName, "COM4") << c.friendlyName;
    }
}

} // namespace
