#pragma once
// The IrDA socket operations the IrCOMM link uses: device enumeration, the
// information-service (IAS) query, the 9-wire mode, connect, send, receive and
// close.
//
// Linux has no IrDA stack, so the only backend is a simulated one: a test
// installs devices in range, each with a name, its IrCOMM "Parameters" octet
// sequence and a far end that answers what the host sends. With no device
// installed, enumeration finds nothing.
#include "Platform/IrDA/IrdaApi.h"
#include "Platform/Win/DeviceChange.h"
#include "Platform/Win/Window.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace irda {

constexpr int AF_IRDA_FAMILY = 26;

// IAS attribute types.
constexpr uint32_t IAS_ATTRIB_NO_ATTRIB = 0;
constexpr uint32_t IAS_ATTRIB_INT = 1;
constexpr uint32_t IAS_ATTRIB_OCTETSEQ = 2;
constexpr uint32_t IAS_ATTRIB_STR = 3;

constexpr std::size_t kDeviceNameSize = 22;

// One device in range, as the enumeration option reports it.
struct IRDA_DEVICE_INFO {
    uint8_t irdaDeviceID[4];
    char irdaDeviceName[kDeviceNameSize];
    uint8_t irdaDeviceHints1;
    uint8_t irdaDeviceHints2;
    uint8_t irdaCharSet;
};

// The enumeration buffer: a count and as many records as the buffer holds.
struct DEVICELIST {
    uint32_t numDevice;
    IRDA_DEVICE_INFO Device[1];
};

// A socket handle; 0 is none.
using Socket = int;

IRDA_API Socket OpenSocket();
IRDA_API void CloseSocket(Socket socket);

// Fills the buffer with the devices in range that fit into bufferSize bytes
// (numDevice is the number stored). False for a bad socket or a buffer smaller
// than the count.
IRDA_API bool EnumerateDevices(Socket socket, void* buffer, std::size_t bufferSize);

// Asks the device's information service for an attribute of a class. False when
// the device does not answer or has no such attribute.
IRDA_API bool QueryIas(Socket socket, const uint8_t deviceId[4], const std::string& className,
                       const std::string& attributeName, uint32_t* attributeType, std::vector<uint8_t>* octets);

IRDA_API bool Set9WireMode(Socket socket, int value);
IRDA_API bool Connect(Socket socket, const uint8_t deviceId[4], const std::string& serviceName);

// The bytes sent, or -1 when the socket is not connected or the device is gone.
IRDA_API long Send(Socket socket, const char* bytes, std::size_t length);
// Up to capacity received bytes, waiting at most timeoutMs: the count, 0 on
// time-out or Interrupt, -1 when the socket is not connected or the device is gone.
IRDA_API long Receive(Socket socket, char* buffer, std::size_t capacity, int timeoutMs);
// Ends the receives waiting on the socket now.
IRDA_API void Interrupt(Socket socket);

// Device-change notices: a registered window is posted WM_DEVICECHANGE with
// DBT_DEVICEARRIVAL when a device comes into range and DBT_DEVICEREMOVECOMPLETE
// when one leaves it, with a port device header (DEV_BROADCAST_HDR) in lParam, as
// the system tells windows of the infrared port coming and going.
IRDA_API void RegisterDeviceNotification(HWND window);
IRDA_API void UnregisterDeviceNotification(HWND window);

// The simulated backend.
struct SimulatedDevice {
    uint32_t address = 0;
    std::string name;
    uint32_t parametersType = IAS_ATTRIB_OCTETSEQ;
    std::vector<uint8_t> parameters;
    bool refusesConnect = false;
    // The far end: what it sends back for the bytes the host sent (may be empty).
    std::function<std::string(const std::string& received)> answer;
};

// The device comes into range (a device of the same address is replaced, which
// is no arrival).
IRDA_API void InstallSimulatedDevice(SimulatedDevice device);
// The device leaves the range: its connections are lost.
IRDA_API void RemoveSimulatedDevice(uint32_t address);
IRDA_API void RemoveAllSimulatedDevices();
// Everything the host has sent to the device, in order.
IRDA_API std::string SimulatedDeviceReceived(uint32_t address);
// The number of sockets open now (tests check that nothing is left open).
IRDA_API std::size_t OpenSocketCount();

} // namespace irda
