// The port map and serial-device discovery.
#include "Platform/Serial/PortMap.h"

#include "Platform/Win/Settings.h"

#include <libudev.h>

#include <cerrno>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

namespace serial {
namespace {

// A missing property reads as empty, so callers test for absent and blank values in one step.
std::string property(const std::map<std::string, std::string>& props, const char* name)
{
    auto it = props.find(name);
    return it == props.end() ? std::string() : it->second;
}

std::string upper(std::string text)
{
    // toupper is undefined for negative values, which a plain char above 127 can be; hence the
    // cast to unsigned char.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Searching backwards from position 0 can match only at the start, so the rest of the text is not
// scanned.
bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// The plain name serves both as the settings key and as the port name shown, without the device
// prefix even from COM10 on.
std::string entryName(int number)
{
    return "COM" + std::to_string(number);
}

std::string withNumber(const std::string& base, int number)
{
    return base + " (" + entryName(number) + ")";
}

// The kept entries, by number.
std::map<int, std::string> keptEntries()
{
    // Goes through ComPortNumber so that names which are not valid ports, and entries with an
    // empty path, are ignored rather than reserving a number.
    std::map<int, std::string> entries;
    CSettings& settings = CSettings::Instance();
    for (const std::string& name : settings.Names(kPortMapSection)) {
        const int number = ComPortNumber(name);
        if (number == 0)
            continue;
        const std::string path = settings.GetString(kPortMapSection, name);
        if (!path.empty())
            entries[number] = path;
    }
    return entries;
}

} // namespace

std::string ComDeviceName(int port)
{
    char name[24];
    if (port < 10)
        std::snprintf(name, sizeof name, "COM%d", port);
    else
        std::snprintf(name, sizeof name, "\\\\.\\COM%d", port);
    return name;
}

// Accepts both forms that ComDeviceName makes, in either letter case, and returns 0 for anything
// else.
int ComPortNumber(const std::string& deviceName)
{
    std::string name = deviceName;
    if (startsWith(name, "\\\\.\\"))
        name = name.substr(4);
    // After the prefix is removed, 4 to 6 characters leave one to three digits, so the sum below
    // cannot exceed 999 or overflow.
    if (upper(name.substr(0, 3)) != "COM" || name.size() < 4 || name.size() > 6)
        return 0;
    int number = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return 0;
        number = number * 10 + (name[i] - '0');
    }
    // Refusing a leading zero gives each number a single spelling: "COM3" is 3, but "COM03" is 0.
    return number >= 1 && number <= kMaxComPort && name[3] != '0' ? number : 0;
}

bool IsSerialKernelName(const std::string& kernelName, const std::string& uartType)
{
    if (startsWith(kernelName, "ttyACM") || startsWith(kernelName, "ttyUSB") || startsWith(kernelName, "rfcomm"))
        return true;
    // The kernel makes ttyS0 to ttyS31 whether or not a UART is behind them; the
    // driver reports type 0 for the empty ones.
    return startsWith(kernelName, "ttyS") && !uartType.empty() && uartType != "0";
}

// Both output strings are set on each path. The hardware id may be left empty, which happens for a
// USB device without a vendor id.
void DescribeSerialDevice(const std::string& kernelName, const std::map<std::string, std::string>& props,
                          std::string& friendlyBase, std::string& hardwareId)
{
    if (startsWith(kernelName, "rfcomm")) {
        friendlyBase = "Standard Serial over Bluetooth link";
        hardwareId = "BTHENUM\\{00001101-0000-1000-8000-00805F9B34FB}";
        return;
    }
    if (startsWith(kernelName, "ttyS")) {
        friendlyBase = "Communications Port";
        hardwareId = "ACPI\\PNP0501";
        return;
    }
    std::string model = property(props, "ID_MODEL_FROM_DATABASE");
    if (model.empty()) {
        model = property(props, "ID_MODEL");
        // udev writes underscores for the spaces in ID_MODEL and ID_VENDOR; the names from its
        // hardware database need no such change.
        std::replace(model.begin(), model.end(), '_', ' ');
    }
    std::string vendor = property(props, "ID_VENDOR_FROM_DATABASE");
    if (vendor.empty()) {
        vendor = property(props, "ID_VENDOR");
        std::replace(vendor.begin(), vendor.end(), '_', ' ');
    }
    // The vendor is put in front unless the model already begins with it: vendor "Foo" and model
    // "Foo Cable" give "Foo Cable", while model "Cable" gives "Foo Cable" too.
    if (!model.empty())
        friendlyBase = vendor.empty() || startsWith(model, vendor.c_str()) ? model : vendor + " " + model;
    else
        friendlyBase = startsWith(kernelName, "ttyACM") ? "USB Modem" : "USB Serial Port";

    // udev reports the ids in lower-case hex; "1a2b" and "00ff" become USB\VID_1A2B&PID_00FF.
    const std::string vid = upper(property(props, "ID_VENDOR_ID"));
    const std::string pid = upper(property(props, "ID_MODEL_ID"));
    hardwareId = vid.empty() ? std::string() : "USB\\VID_" + vid + "&PID_" + pid;
}

// An empty list means that no serial device was found; nullopt means that the search itself
// failed, with the reason in errno.
std::optional<std::vector<SerialDevice>> DiscoverSerialDevices()
{
    std::vector<SerialDevice> devices;
    // Cleared so that a failure of udev_new that sets no errno can be told from one that does, and
    // gets ENODEV below.
    errno = 0;
    udev* context = udev_new();
    if (!context) {
        if (errno == 0)
            errno = ENODEV;
        return std::nullopt;
    }
    udev_enumerate* walk = udev_enumerate_new(context);
    // The udev calls return negative errno values, and a failed allocation is given the same form,
    // so one check covers all three steps.
    const int scanned = walk ? udev_enumerate_add_match_subsystem(walk, "tty") : -ENOMEM;
    const int result = scanned < 0 ? scanned : udev_enumerate_scan_devices(walk);
    if (result < 0) {
        if (walk)
            udev_enumerate_unref(walk);
        udev_unref(context);
        // Set after the cleanup, which could otherwise overwrite it.
        errno = -result;
        return std::nullopt;
    }
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(walk))
    {
        // A device can vanish between the scan and this call; it is then left out of the list.
        udev_device* dev = udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
        if (!dev)
            continue;
        // These strings belong to dev, so what is kept of them is copied before the unref at the
        // end of the loop body.
        const char* sysname = udev_device_get_sysname(dev);
        const char* node = udev_device_get_devnode(dev);
        const char* type = udev_device_get_sysattr_value(dev, "type");
        if (sysname && node && IsSerialKernelName(sysname, type ? type : "")) {
            std::map<std::string, std::string> props;
            udev_list_entry* p = nullptr;
            udev_list_entry_foreach(p, udev_device_get_properties_list_entry(dev))
            {
                // The value may be null, and a std::string must not be built from a null pointer.
                const char* value = udev_list_entry_get_value(p);
                props[udev_list_entry_get_name(p)] = value ? value : "";
            }
            SerialDevice device;
            device.kernelName = sysname;
            device.devicePath = node;
            // The node path stands in when there is no by-id link. The link is preferred because a
            // name such as ttyUSB0 depends on the order of plugging in, while the link follows the
            // device.
            device.stablePath = node;
            udev_list_entry* link = nullptr;
            udev_list_entry_foreach(link, udev_device_get_devlinks_list_entry(dev))
            {
                const std::string path = udev_list_entry_get_name(link);
                if (startsWith(path, "/dev/serial/by-id/")) {
                    device.stablePath = path;
                    break;
                }
            }
            DescribeSerialDevice(device.kernelName, props, device.friendlyBase, device.hardwareId);
            devices.push_back(std::move(device));
        }
        udev_device_unref(dev);
    }
    udev_enumerate_unref(walk);
    udev_unref(context);
    // The order matters beyond display, since ListPorts gives out free numbers in it. It compares
    // text, so ttyS10 comes before ttyS2.
    std::sort(devices.begin(), devices.end(),
              [](const SerialDevice& a, const SerialDevice& b) { return a.kernelName < b.kernelName; });
    return devices;
}

std::string PortMap::DevicePath(int number)
{
    if (number < 1 || number > kMaxComPort)
        return {};
    // A kept entry answers without a device scan, even when its device is absent.
    auto kept = keptEntries();
    auto it = kept.find(number);
    if (it != kept.end())
        return it->second;
    // The fallback is more than a lookup: ListPorts gives new devices a number and stores it in
    // the settings.
    for (const PortRecord& record : ListPorts()) {
        if (record.number == number)
            return record.devicePath;
    }
    return {};
}

bool PortMap::SetManualPort(int number, const std::string& devicePath)
{
    if (number < 1 || number > kMaxComPort || devicePath.empty())
        return false;
    return CSettings::Instance().SetString(kPortMapSection, entryName(number), devicePath);
}

// A device that is still connected gets the lowest free number again at the next ListPorts, which
// may be the one just removed.
bool PortMap::RemovePort(int number)
{
    return CSettings::Instance().Remove(kPortMapSection, entryName(number));
}

std::vector<PortRecord> PortMap::ListPorts()
{
    // A failed discovery counts as no devices, so the kept entries are still listed.
    return ListPorts(DiscoverSerialDevices().value_or(std::vector<SerialDevice>{}));
}

// Matches devices to kept entries first, then gives each unmatched one the lowest free number and
// stores it. With COM1 and COM3 kept, a new device becomes COM2.
std::vector<PortRecord> PortMap::ListPorts(const std::vector<SerialDevice>& devices)
{
    std::map<int, std::string> kept = keptEntries();
    std::map<int, PortRecord> records;
    // Numbers of absent devices count as used too, so a newcomer cannot take them over.
    std::set<int> used;
    for (const auto& [number, path] : kept)
        used.insert(number);

    for (const SerialDevice& device : devices) {
        int number = 0;
        for (const auto& [n, path] : kept) {
            // Either path may match, because an entry set by hand can name the node instead of the
            // by-id link. With several matches the lowest number wins.
            if (path == device.stablePath || path == device.devicePath) {
                number = n;
                break;
            }
        }
        if (number == 0) {
            for (int n = 1; n <= kMaxComPort && number == 0; ++n) {
                if (!used.count(n))
                    number = n;
            }
            // When all numbers up to kMaxComPort are taken, the device is left out of the list.
            if (number == 0)
                continue;
            used.insert(number);
            // The local copy is updated along with the settings, since the record below takes its
            // path from it and later devices are matched against it.
            kept[number] = device.stablePath;
            CSettings::Instance().SetString(kPortMapSection, entryName(number), device.stablePath);
        }
        PortRecord record;
        record.number = number;
        record.portName = entryName(number);
        record.friendlyName = withNumber(device.friendlyBase, number);
        record.hardwareId = device.hardwareId;
        record.devicePath = kept[number];
        records[number] = std::move(record);
    }
    // Entries added by hand, and kept devices that are absent now: their number
    // stays theirs. A hand-made entry has no hardware id, so its friendly name is
    // its port name.
    for (const auto& [number, path] : kept) {
        // Devices present now already have a fuller record, which this one must not replace.
        if (records.count(number))
            continue;
        PortRecord record;
        record.number = number;
        record.portName = entryName(number);
        record.friendlyName = record.portName;
        record.devicePath = path;
        records[number] = std::move(record);
    }
    // The map is ordered by number, so the list comes out in ascending port order.
    std::vector<PortRecord> list;
    for (auto& [number, record] : records)
        list.push_back(std::move(record));
    return list;
}

} // namespace serial
