// The simulated IrDA backend: devices in range and the sockets connected to them.
#include "Platform/IrDA/IrdaSocket.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace irda {
namespace {

// Shared by the device map and the sockets connected to it, so an entry outlives its removal from
// the map for as long as a socket still holds it as peer.
struct Device {
    SimulatedDevice device;
    std::string received;
    // Cleared when the device is removed; a connected socket learns through this flag that its
    // device is gone, since its own pointer stays valid.
    bool present = true;
};

struct SocketState {
    // Null until Connect succeeds; Send and Receive return -1 while it is.
    std::shared_ptr<Device> peer;
    bool nineWire = false;
    std::string inbound;
    // Set by Interrupt and cleared by the Receive that returns 0 because of it.
    bool interrupted = false;
};

struct Backend {
    std::mutex mutex;
    // One condition serves the whole backend, so each waiter must look up its own socket again
    // after waking.
    std::condition_variable changed;
    std::map<uint32_t, std::shared_ptr<Device>> devices;
    std::map<Socket, SocketState> sockets;
    // Counts up from 1, which keeps 0 free to mean no socket.
    Socket nextSocket = 1;
    std::vector<HWND> listeners;   // windows told of devices coming and going
};

Backend& backend()
{
    static Backend b;
    return b;
}

// Copies the four bytes as they lie in memory. EnumerateDevices writes the address out the same
// way, so an id taken from its list finds the same map key again.
uint32_t addressOf(const uint8_t id[4])
{
    uint32_t address = 0;
    std::memcpy(&address, id, sizeof address);
    return address;
}

std::shared_ptr<Device> findDevice(Backend& b, const uint8_t id[4])
{
    auto it = b.devices.find(addressOf(id));
    return it == b.devices.end() ? nullptr : it->second;
}

// The infrared port's device header: posted notices point at it, so it lives as
// long as the library.
const DEV_BROADCAST_HDR kPortHeader = {sizeof(DEV_BROADCAST_HDR), DBT_DEVTYP_PORT, 0};

// Posted outside the backend's lock: the windows' threads take the notice in turn.
void notify(const std::vector<HWND>& listeners, WPARAM event)
{
    // lParam is a bare pointer read later by the window's thread, so it must point at the static
    // header and not at a local.
    for (HWND window : listeners)
        PostMessage(window, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&kPortHeader));
}

} // namespace

Socket OpenSocket()
{
    Backend& b = backend();
    std::lock_guard lock(b.mutex);
    const Socket s = b.nextSocket++;
    b.sockets[s] = SocketState {};
    return s;
}

void CloseSocket(Socket socket)
{
    Backend& b = backend();
    std::lock_guard lock(b.mutex);
    b.sockets.erase(socket);
    // Wakes a Receive still waiting on this socket; it no longer finds the socket in the map and
    // returns -1.
    b.changed.notify_all();
}

bool EnumerateDevices(Socket socket, void* buffer, std::size_t bufferSize)
{
    Backend& b = backend();
    std::lock_guard lock(b.mutex);
    if (!b.sockets.count(socket) || !buffer || bufferSize < sizeof(uint32_t))
        return false;
    auto* list = static_cast<DEVICELIST*>(buffer);
    // Rounds down to whole records after the 4-byte count. A record takes 29 bytes, so 62 bytes
    // hold (62 - 4) / 29 = 2 devices, and a buffer of just 4 bytes yields a count of 0 and still
    // succeeds.
    const std::size_t room = (bufferSize - offsetof(DEVICELIST, Device)) / sizeof(IRDA_DEVICE_INFO);
    uint32_t stored = 0;
    for (const auto& [address, entry] : b.devices) {
        if (stored == room)
            break;
        IRDA_DEVICE_INFO& info = list->Device[stored++];
        // The hint and character-set bytes are not filled in below, so clearing the record keeps
        // the caller's old buffer contents out of them.
        std::memset(&info, 0, sizeof info);
        std::memcpy(info.irdaDeviceID, &address, sizeof address);
        std::strncpy(info.irdaDeviceName, entry->device.name.c_str(), kDeviceNameSize);
    }
    list->numDevice = stored;
    return true;
}

bool QueryIas(Socket socket, const uint8_t deviceId[4], const std::string& className,
              const std::string& attributeName, uint32_t* attributeType, std::vector<uint8_t>* octets)
{
    Backend& b = backend();
    std::lock_guard lock(b.mutex);
    auto entry = findDevice(b, deviceId);
    // Only this one class and attribute are known. On failure both outputs keep what they held
    // before.
    if (!b.sockets.count(socket) || !entry || className != "IrDA:IrCOMM" || attributeName != "Parameters")
        return false;
    *attributeType = entry->device.parametersType;
    *octets = entry->device.parameters;
    return true;
}

bool Set9WireMode(Socket socket, int value)
{
    Backend& b = backend();
    std::lock_guard lock(b.mutex);
    auto it = b.sockets.find(socket);
    if (it == b.sockets.end())
        return false;
    it->second.nineWire = value != 0;
    return true;
}

bool Connect(Socket socket, const uint8_t deviceId[4], const std::string& serviceName)
{
    Backend& b = backend();
    std::lock_guard lock(b.mutex);
    auto it = b.sockets.find(socket);
    auto entry = findDevice(b, deviceId);
    // A failed attempt leaves the socket's earlier peer as it was.
    if (it == b.sockets.end() || !entry || entry->device.refusesConnect || serviceName != "IrDA:IrCOMM")
        return false;
    it->second.peer = entry;
    return true;
}

long Send(Socket socket, const char* bytes, std::size_t length)
{
    std::function<std::string(const std::string&)> answer;
    // Copied first because the same bytes are used twice: once for the device's record and once as
    // the argument of its answer.
    std::string sent(bytes, length);
    std::shared_ptr<Device> peer;
    {
        Backend& b = backend();
        std::lock_guard lock(b.mutex);
        auto it = b.sockets.find(socket);
        if (it == b.sockets.end() || !it->second.peer || !it->second.peer->present)
            return -1;
        peer = it->second.peer;
        peer->received += sent;
        // The function is copied under the lock so that it can run after the lock is released. The
        // mutex is not recursive, so an answer that called back into these functions while it was
        // held would deadlock.
        answer = peer->device.answer;
    }
    // The far end answers outside the backend's lock, as a remote phone would.
    const std::string reply = answer ? answer(sent) : std::string();
    if (!reply.empty()) {
        Backend& b = backend();
        std::lock_guard lock(b.mutex);
        // The lock was released while the far end answered, so the socket may have been closed or
        // the device removed meanwhile. The reply is then dropped, yet Send still reports the full
        // length, because the device did receive the bytes.
        auto it = b.sockets.find(socket);
        if (it != b.sockets.end() && peer->present) {
            it->second.inbound += reply;
            b.changed.notify_all();
        }
    }
    return static_cast<long>(length);
}

long Receive(Socket socket, char* buffer, std::size_t capacity, int timeoutMs)
{
    Backend& b = backend();
    std::unique_lock lock(b.mutex);
    // Fixed once before the loop, so wake-ups meant for other sockets do not lengthen the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Looked up on every pass, since waiting releases the lock and CloseSocket may have erased
        // the entry. The device check comes before the buffer, so bytes still unread when the
        // device leaves are not delivered.
        auto it = b.sockets.find(socket);
        if (it == b.sockets.end() || !it->second.peer || !it->second.peer->present)
            return -1;
        SocketState& state = it->second;
        if (!state.inbound.empty()) {
            // Bytes beyond capacity stay for the next call: with 10 waiting and a capacity of 4,
            // successive calls return 4, 4 and 2.
            const std::size_t n = std::min(capacity, state.inbound.size());
            std::memcpy(buffer, state.inbound.data(), n);
            state.inbound.erase(0, n);
            return static_cast<long>(n);
        }
        // Tested after the buffer, so waiting data goes out first and the interrupt stays pending.
        // One set while nobody is receiving ends the next Receive that finds the buffer empty.
        if (state.interrupted) {
            state.interrupted = false;
            return 0;
        }
        if (b.changed.wait_until(lock, deadline) == std::cv_status::timeout)
            return 0;
    }
}

void Interrupt(Socket socket)
{
    Backend& b = backend();
    std::lock_guard lock(b.mutex);
    auto it = b.sockets.find(socket);
    if (it != b.sockets.end())
        it->second.interrupted = true;
    b.changed.notify_all();
}

void InstallSimulatedDevice(SimulatedDevice device)
{
    std::vector<HWND> listeners;
    {
        Backend& b = backend();
        std::lock_guard lock(b.mutex);
        auto entry = std::make_shared<Device>();
        const uint32_t address = device.address;
        entry->device = std::move(device);
        // Must be asked before the entry is stored. For a replaced device the listener list stays
        // empty, so notify posts nothing.
        const bool arrived = b.devices.count(address) == 0;
        b.devices[address] = std::move(entry);
        if (arrived)
            listeners = b.listeners;
    }
    notify(listeners, DBT_DEVICEARRIVAL);
}

void RemoveSimulatedDevice(uint32_t address)
{
    std::vector<HWND> listeners;
    {
        Backend& b = backend();
        std::lock_guard lock(b.mutex);
        auto it = b.devices.find(address);
        if (it == b.devices.end())
            return;
        // Marked before the waiters are woken, so that a blocked Receive sees the loss and returns
        // -1. An unknown address has already returned above, without a notice.
        it->second->present = false;
        b.devices.erase(it);
        b.changed.notify_all();
        listeners = b.listeners;
    }
    notify(listeners, DBT_DEVICEREMOVECOMPLETE);
}

void RemoveAllSimulatedDevices()
{
    std::vector<HWND> listeners;
    {
        Backend& b = backend();
        std::lock_guard lock(b.mutex);
        for (auto& [address, entry] : b.devices)
            entry->present = false;
        // Each window gets one notice however many devices leave, and none when there were no
        // devices.
        if (!b.devices.empty())
            listeners = b.listeners;
        b.devices.clear();
        b.changed.notify_all();
    }
    notify(listeners, DBT_DEVICEREMOVECOMPLETE);
}

void RegisterDeviceNotification(HWND window)
{
    Backend& b = backend();
    std::lock_guard lock(b.mutex);
    // A window is listed once even if it registers twice, so it gets one message per event and a
    // single unregister removes it.
    if (std::find(b.listeners.begin(), b.listeners.end(), window) == b.listeners.end())
        b.listeners.push_back(window);
}

void UnregisterDeviceNotification(HWND window)
{
    Backend& b = backend();
    std::lock_guard lock(b.mutex);
    b.listeners.erase(std::remove(b.listeners.begin(), b.listeners.end(), window), b.listeners.end());
}

// The record belongs to the installed entry: it is empty once the device has been removed and
// starts anew when a device is replaced.
std::string SimulatedDeviceReceived(uint32_t address)
{
    Backend& b = backend();
    std::lock_guard lock(b.mutex);
    auto it = b.devices.find(address);
    return it == b.devices.end() ? std::string() : it->second->received;
}

std::size_t OpenSocketCount()
{
    Backend& b = backend();
    std::lock_guard lock(b.mutex);
    return b.sockets.size();
}

} // namespace irda
