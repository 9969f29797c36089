// COM-port discovery over the serial layer's port map.
#include "VLMGSMAPI/PortDiscovery.h"

#include "Platform/Serial/PortMap.h"

#include <cerrno>
#include <mutex>

namespace {

// Turns the present serial devices into port entries and keeps the result of the last refresh for
// the process. A refresh runs the walk with a callback that classifies each port into a local
// vector, then copies that vector into the shared list. This mutex guards both the list and the
// device source, and is not held while discovery or a callback runs.
std::mutex g_listMutex;
std::vector<GSM_PORTINFO> g_portList;
VLMGSM_DEVICE_SOURCE g_deviceSource;

std::optional<std::vector<serial::SerialDevice>> PresentDevices()
{
    // Called from a copy outside the lock: the mutex is not recursive, so a source that itself
    // asked for the port list would deadlock.
    VLMGSM_DEVICE_SOURCE source;
    {
        std::lock_guard<std::mutex> lock(g_listMutex);
        source = g_deviceSource;
    }
    return source ? source() : serial::DiscoverSerialDevices();
}

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

bool HardwareIdIsInfrared(const GSM_PORTINFO& port)
{
    return Contains(port.hardwareId, "IRENUM") || Contains(port.hardwareId, "Infrared");
}

bool AppendToList(const GSM_PORTINFO& port, void* list)
{
    static_cast<std::vector<GSM_PORTINFO>*>(list)->push_back(VLMGSM_ClassifyPort(port));
    return true;
}

} // namespace

bool VLMGSM_EnumPorts(VLMGSM_PORTENUM_PROC callback, void* user)
{
    if (!callback) {
        errno = EINVAL;
        return false;
    }
    // Cleared so that a stale errno does not pass for the cause of a failed discovery; ENODEV
    // stands in when the discovery sets none.
    errno = 0;
    const auto devices = PresentDevices();
    if (!devices) {
        if (errno == 0)
            errno = ENODEV;
        return false;
    }
    for (const serial::PortRecord& record : serial::PortMap::ListPorts(*devices)) {
        GSM_PORTINFO port;
        port.portName = record.portName;
        // A friendly name without a hardware id is dropped too: such a record for COM5 is listed
        // plainly as "COM5".
        port.friendlyName = record.friendlyName.empty() || record.hardwareId.empty() ? record.portName
                                                                                       : record.friendlyName;
        port.hardwareId = record.hardwareId;
        // A walk the callback stops still counts as a success.
        if (!callback(port, user))
            break;
    }
    return true;
}

bool VLMGSM_IsInfraredPort(const GSM_PORTINFO& port)
{
    return Contains(port.friendlyName, "Standard Modem over IR link") ||
           Contains(port.friendlyName, "Infrared serial port") || HardwareIdIsInfrared(port);
}

GSM_PORTINFO VLMGSM_ClassifyPort(const GSM_PORTINFO& port)
{
    GSM_PORTINFO entry = port;
    entry.enumPortName = port.portName;
    // Only a port that is infrared by its hardware id is the virtual IrCOMM port
    // (port 0); one that is infrared by its friendly name alone keeps its COM name.
    if (HardwareIdIsInfrared(port))
        entry.portName = "IrDA";
    return entry;
}

std::vector<GSM_PORTINFO> VLMGSM_RefreshPortList(bool* ok)
{
    std::vector<GSM_PORTINFO> ports;
    const bool walked = VLMGSM_EnumPorts(AppendToList, &ports);
    if (ok)
        *ok = walked;
    // Locked only after the walk, which takes the same mutex itself. A failed walk leaves the
    // vector empty, so the stored list is emptied as well.
    std::lock_guard<std::mutex> lock(g_listMutex);
    g_portList = ports;
    return ports;
}

std::vector<GSM_PORTINFO> VLMGSM_GetPortList()
{
    std::lock_guard<std::mutex> lock(g_listMutex);
    return g_portList;
}

bool VLMGSM_IsBluetoothPort(const std::vector<GSM_PORTINFO>& ports, BYTE portNum)
{
    const std::string name = "COM" + std::to_string(portNum);
    for (const GSM_PORTINFO& port : ports) {
        // The whole name must match, so 1 finds "COM1" but not "COM10"; entries renamed "IrDA" are
        // passed over.
        if (port.portName == name)
            return Contains(port.friendlyName, "Bluetooth") || Contains(port.friendlyName, "Bluelet");
    }
    return false;
}

void VLMGSM_SetSerialDeviceSource(VLMGSM_DEVICE_SOURCE source)
{
    // A walk that has already copied the former source finishes with it.
    std::lock_guard<std::mutex> lock(g_listMutex);
    g_deviceSource = std::move(source);
}
