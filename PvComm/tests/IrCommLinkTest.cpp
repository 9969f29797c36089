// The IrCOMM link over the simulated IrDA device.
#include "PvComm/IrCommLink.h"
#include "PvComm/PvComm.h"
#include "PvComm/TransportTesting.h"
#include "PvComm/tests/ReplyPatterns.h"

#include "Platform/IrDA/IrdaSocket.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Tests the infrared link in two layers: the checks on device name and parameter bytes as plain
// functions, then open, exchange and close against a simulated device. The fixture selects the
// IrCOMM port number, and each test installs the device it needs before opening. Port number,
// device list and sockets are shared by the whole program, so teardown puts them back and checks
// that no socket stayed open.
constexpr DWORD kReplyWaitMs = 10000;
const std::vector<uint8_t> kNineWire = {0x00, 0x01, 0x04};

TEST(IrCommNames, OnlyTheMakersPhonesAreTaken)
{
    const std::pair<std::string, bool> cases[] = {
        {"VRN", true},
        {"VRN-A100 phone", true},
        {"VELMORA VRN-A100", true},
        {"xVRN-A100", false},
        {"vrn-a100", false},
        {"VELMORA X1", false},
        {"", false},
    };
    // The size passed includes the terminating NUL, so even the empty name is a field of one byte.
    for (const auto& [name, taken] : cases)
        EXPECT_EQ(pvcomm::IsMakerIrName(name.c_str(), name.size() + 1), taken) << name;
    // All 22 bytes are filled, so the check has to stop at the given size, not search for a NUL.
    const char full[22] = {'V', 'R', 'N', '-', 'A', '1', '0', '0', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    EXPECT_TRUE(pvcomm::IsMakerIrName(full, sizeof full)); // no NUL in the field
}

TEST(IrCommParameters, OnlyTheNineWireServiceIsAccepted)
{
    // Each parameter is an identifier, a length and that many value bytes. In the fourth case 0x01
    // has length 2, so two bytes are skipped before 0x00 is found with value 0x04. A length of 0
    // leads straight to the next identifier. The value 0x06 passes because it contains 0x04.
    const std::pair<std::vector<uint8_t>, bool> cases[] = {
        {{0x00, 0x01, 0x04}, true},
        {{0x00, 0x01, 0x06}, true},
        {{0x00, 0x01, 0x02}, false},               // 3-wire only
        {{0x01, 0x02, 0xFF, 0xFF, 0x00, 0x01, 0x04}, true}, // service type not first
        {{0x01, 0x05, 0x00, 0x01, 0x04}, false},   // a length past the end
        {{0x00, 0x00, 0x04}, false},               // no value byte
        {{0x01, 0x00, 0x00, 0x01, 0x04}, true},
        {{0x00}, false},
        {{}, false},
    };
    for (const auto& [octets, offered] : cases)
        EXPECT_EQ(pvcomm::OffersNineWire(octets.data(), octets.size()), offered) << testing::PrintToString(octets);
}

class IrCommLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        pvcomm_test::RegisterStaticPatterns();
        pvcomm_testing::SetWaits({});
        COMM_GlobalInit();
        ASSERT_TRUE(COMM_SetPortNum(COMM_IRCOMM_PORT));
    }

    void TearDown() override
    {
        // The close comes first, because the port number cannot be changed while connected.
        COMM_PortClose();
        irda::RemoveAllSimulatedDevices();
        COMM_SetPortNum(1);
        COMM_GlobalClean();
        EXPECT_EQ(irda::OpenSocketCount(), 0u);
    }

    // A phone that echoes each request and answers "OK".
    static irda::SimulatedDevice phone(std::string name, std::vector<uint8_t> parameters = kNineWire)
    {
        irda::SimulatedDevice device;
        device.address = 0x1234;
        device.name = std::move(name);
        device.parameters = std::move(parameters);
        device.answer = [](const std::string& request) { return request + "\r\nOK\r\n"; };
        return device;
    }
};

TEST_F(IrCommLink, ConnectsAndExchanges)
{
    irda::InstallSimulatedDevice(phone("VELMORA VRN-A100"));
    ASSERT_TRUE(COMM_PortOpen(false));
    EXPECT_TRUE(COMM_IsConnected());
    EXPECT_FALSE(pvcomm_testing::LinkDown());
    CCommParam param("AT\r");
    ASSERT_EQ(COMM_Communicate(param, kReplyWaitMs), COMM_OK);
    EXPECT_STREQ(param.response, "AT\r\r\nOK\r\n");
    EXPECT_EQ(irda::SimulatedDeviceReceived(0x1234), "AT\r");
}

TEST_F(IrCommLink, PhoneThatLeftShowsAsTimeOutsNotLinkDown)
{
    irda::InstallSimulatedDevice(phone("VRN-A100"));
    ASSERT_TRUE(COMM_PortOpen(false));
    irda::RemoveSimulatedDevice(0x1234);
    CCommParam param("AT\r");
    // The removed phone is noticed only by its silence, so the short wait keeps the test quick.
    // The link counts as connected until the port is closed; after that the same request ends with
    // link down.
    EXPECT_EQ(COMM_Communicate(param, 100), COMM_TIMEOUT);
    EXPECT_TRUE(COMM_IsConnected());
    COMM_PortClose();
    EXPECT_FALSE(COMM_IsConnected());
    EXPECT_EQ(COMM_Communicate(param, kReplyWaitMs), COMM_LINK_DOWN);
    COMM_PortClose(); // closing twice does no harm
}

TEST_F(IrCommLink, RefusesWhatIsNotANineWireMakerPhone)
{
    struct Case {
        const char* what;
        irda::SimulatedDevice device;
    };
    irda::SimulatedDevice noConnect = phone("VRN-A100");
    noConnect.refusesConnect = true;
    irda::SimulatedDevice notOctets = phone("VRN-A100");
    notOctets.parametersType = irda::IAS_ATTRIB_INT;
    Case cases[] = {
        {"another maker", phone("XVRN-A100")},
        {"3-wire only", phone("VRN-A100", {0x00, 0x01, 0x02})},
        {"too short", phone("VRN-A100", {0x00, 0x01})},
        {"not an octet sequence", notOctets},
        {"connect refused", noConnect},
    };
    EXPECT_FALSE(COMM_PortOpen(false)) << "no device in range";
    for (const Case& c : cases) {
        irda::InstallSimulatedDevice(c.device);
        EXPECT_FALSE(COMM_PortOpen(false)) << c.what;
        EXPECT_FALSE(COMM_IsConnected()) << c.what;
        // Checked after each refusal, since a failed open must give back its socket whichever step
        // turned the phone down.
        EXPECT_EQ(irda::OpenSocketCount(), 0u) << c.what;
        // Without this the next case could find the previous device as well.
        irda::RemoveAllSimulatedDevices();
    }
}

} // namespace
