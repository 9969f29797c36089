#pragma once
// The machine's serial ports as the port map of the serial layer lists them
// (present devices and entries added by hand), with the friendly name and
// hardware id of each, so that the connection code can tell a Bluetooth serial
// port from a cable or modem port and the setup dialog can offer the ports.
// Nothing is opened or probed.
#include "Platform/Serial/PortMap.h"
#include "Platform/Win/WinTypes.h"
#include "VLMGSMAPI/VlmGsmApi.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct GSM_PORTINFO {
    std::string portName;      // "COM3", or "IrDA" for a virtual infrared port
    std::string friendlyName;  // the device's friendly name, else the port name
    std::string enumPortName;  // the port name as enumerated (set by the list builder)
    std::string hardwareId;    // empty when the device has none
};

// Called with each port found; false stops the walk.
using VLMGSM_PORTENUM_PROC = bool (*)(const GSM_PORTINFO& port, void* user);

// Walks the ports. False, with errno set, for a null callback (EINVAL) or when
// the serial devices cannot be discovered (udev cannot be asked); then no port is
// walked, since kept entries without their devices' names would pass a Bluetooth
// port off as a cable port.
VLMGSMAPI_API bool VLMGSM_EnumPorts(VLMGSM_PORTENUM_PROC callback, void* user);

// The list builder's rule for one entry: the enumerated name is the port name;
// a port whose hardware id marks it infrared becomes "IrDA".
VLMGSMAPI_API GSM_PORTINFO VLMGSM_ClassifyPort(const GSM_PORTINFO& port);
VLMGSMAPI_API bool VLMGSM_IsInfraredPort(const GSM_PORTINFO& port);

// Enumerates anew into the process's port list and returns a copy of it; ok
// (when given) says whether the enumeration succeeded.
VLMGSMAPI_API std::vector<GSM_PORTINFO> VLMGSM_RefreshPortList(bool* ok = nullptr);
// The port list as the last enumeration left it.
VLMGSMAPI_API std::vector<GSM_PORTINFO> VLMGSM_GetPortList();

// Whether COM<portNum> is a Bluetooth serial port by the friendly name of its
// first entry in the port list ("Bluetooth" or "Bluelet"); a port not in the list
// is an ordinary one.
VLMGSMAPI_API bool VLMGSM_IsBluetoothPort(const std::vector<GSM_PORTINFO>& ports, BYTE portNum);

// Where the serial devices come from: the serial layer's discovery, or for tests
// a list of their own, or nothing for a discovery that fails (null goes back to
// the discovery).
using VLMGSM_DEVICE_SOURCE = std::function<std::optional<std::vector<serial::SerialDevice>>()>;
VLMGSMAPI_API void VLMGSM_SetSerialDeviceSource(VLMGSM_DEVICE_SOURCE source);
