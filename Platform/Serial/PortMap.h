#pragma once
// The port map: COM numbers for the machine's serial devices.
//
// The port number stays the port's identity everywhere (COM1 to COM255). Every
// serial device found (ttyACM, ttyUSB, rfcomm, ttyS with a real UART) gets a
// number of its own that is kept in the settings, so the same phone is the same
// COM port after a reboot or a plug-in elsewhere. Entries added by hand map a
// number to any device path, such as the simulated handset's terminal.
#include "Platform/Serial/SerialApi.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace serial {

// The settings section of the map: "COM<n>" = device path.
inline constexpr const char* kPortMapSection = "1.0\\Tarvell\\Settings\\PortMap";
inline constexpr int kMaxComPort = 255;

// The device name of a COM port: "COM%d" for ports 1 to 9, "\\.\COM%d" for 10
// and above.
SERIAL_API std::string ComDeviceName(int port);
// The port number a device name of either form names; 0 for none.
SERIAL_API int ComPortNumber(const std::string& deviceName);

// A serial device as discovery finds it.
struct SerialDevice {
    std::string kernelName;   // "ttyACM0"
    std::string devicePath;   // "/dev/ttyACM0"
    std::string stablePath;   // a /dev/serial/by-id link when there is one, else devicePath
    std::string friendlyBase; // the friendly name without its "(COMn)"
    std::string hardwareId;
};

// A port as the COM-port listing shows it.
struct PortRecord {
    int number = 0;
    std::string portName;     // "COM%d"
    std::string friendlyName; // e.g. "Standard Serial over Bluetooth link (COM4)"
    std::string hardwareId;
    std::string devicePath;
};

// Whether a tty kernel name is one of the serial kinds the map takes (ttyS only
// with a real UART: uartType is the driver's "type" attribute).
SERIAL_API bool IsSerialKernelName(const std::string& kernelName, const std::string& uartType);
// The friendly name and hardware id of a device from its udev properties.
SERIAL_API void DescribeSerialDevice(const std::string& kernelName,
                                     const std::map<std::string, std::string>& properties,
                                     std::string& friendlyBase, std::string& hardwareId);
// The serial devices present now (libudev); nothing, with errno set, when udev
// cannot be asked (no udev context, /sys not readable), which is not the same as
// no devices.
SERIAL_API std::optional<std::vector<SerialDevice>> DiscoverSerialDevices();

class SERIAL_API PortMap {
public:
    // The device path of COM<number>: a kept entry, else discovery assigns the
    // present devices their numbers and the map is looked up again. Empty when
    // the number names no device.
    static std::string DevicePath(int number);
    // Maps COM<number> to any device path (kept in the settings).
    static bool SetManualPort(int number, const std::string& devicePath);
    static bool RemovePort(int number);
    // Every port of the map in number order: present devices and kept entries.
    // Devices not yet in the map get the lowest free number. When discovery
    // fails, the kept entries alone.
    static std::vector<PortRecord> ListPorts();
    // The same for a given device list (for tests and for callers that discovered
    // already).
    static std::vector<PortRecord> ListPorts(const std::vector<SerialDevice>& devices);
};

} // namespace serial
