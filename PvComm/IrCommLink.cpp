// The IrCOMM link: port number 0 reaches the handset over infrared.
#include "PvComm/IrCommLink.h"
#include "PvComm/Transport.h"

#include "Platform/IrDA/IrdaSocket.h"

#include <cstring>
#include <system_error>
#include <thread>

namespace pvcomm {

bool IsMakerIrName(const char* name, std::size_t size)
{
    const std::string text(name, strnlen(name, size));
    return text.rfind("VELMORA VRN", 0) == 0 || text.rfind("VRN", 0) == 0;
}

bool OffersNineWire(const uint8_t* octets, std::size_t count)
{
    // Each parameter: an identifier byte, a length byte and that many value
    // bytes. The sequence comes from the remote device, so nothing is read
    // outside it.
    std::size_t i = 0;
    while (i + 1 < count) {
        const uint8_t id = octets[i];
        const std::size_t length = octets[i + 1];
        if (id == 0 && length >= 1 && i + 2 < count && (octets[i + 2] & 0x04))
            return true;
        i += length + 2;
    }
    return false;
}

namespace {

constexpr std::size_t kReadSize = 1024;
constexpr int kReceiveWaitMs = 500;
// After a failed receive (the phone has gone) the reader pauses before the next.
constexpr DWORD kFailurePauseMs = 100;
constexpr const char* kIrCommClass = "IrDA:IrCOMM";

static_assert(sizeof(irda::DEVICELIST) == 36, "the enumeration buffer holds the count and one device");

struct IrCommState {
    irda::Socket socket = 0;
    std::thread reader;
    std::thread writer;
};

IrCommState& Ir()
{
    static IrCommState state;
    return state;
}

void ReaderThread(irda::Socket socket)
{
    char buffer[kReadSize];
    while (!WaitForExit(0)) {
        // The receive waits for the bytes, so the exchange they belong to is the
        // one in flight as they are handed back.
        const long n = irda::Receive(socket, buffer, sizeof buffer, kReceiveWaitMs);
        if (n > 0)
            DeliverBytes(buffer, static_cast<std::size_t>(n), ReadTicket());
        else if (n < 0)
            WaitForExit(kFailurePauseMs);
    }
    ThreadEnded();
}

void WriterThread(irda::Socket socket)
{
    // The outcome of a write is not examined: a phone that has gone shows as
    // time-outs of the exchanges.
    RunWriter([socket](const char* bytes, DWORD length, const std::function<bool()>&) {
        irda::Send(socket, bytes, length);
    });
    ThreadEnded();
}

bool fail(IrCommState& ir)
{
    irda::CloseSocket(ir.socket);
    ir.socket = 0;
    return false;
}

void JoinThreads(IrCommState& ir)
{
    if (ir.reader.joinable())
        ir.reader.join();
    if (ir.writer.joinable())
        ir.writer.join();
}

} // namespace

bool IrCommOpen()
{
    IrCommState& ir = Ir();
    ir.socket = irda::OpenSocket();
    if (ir.socket == 0)
        return false;

    irda::DEVICELIST list {};
    if (!irda::EnumerateDevices(ir.socket, &list, sizeof list) || list.numDevice == 0)
        return fail(ir);
    const irda::IRDA_DEVICE_INFO* device = nullptr;
    for (uint32_t i = 0; i < list.numDevice; ++i) {
        if (IsMakerIrName(list.Device[i].irdaDeviceName, irda::kDeviceNameSize)) {
            device = &list.Device[i];
            break;
        }
    }
    if (!device)
        return fail(ir);

    uint32_t type = irda::IAS_ATTRIB_NO_ATTRIB;
    std::vector<uint8_t> octets;
    if (!irda::QueryIas(ir.socket, device->irdaDeviceID, kIrCommClass, "Parameters", &type, &octets)
        || type != irda::IAS_ATTRIB_OCTETSEQ || octets.size() < 3 || !OffersNineWire(octets.data(), octets.size()))
        return fail(ir);
    if (!irda::Set9WireMode(ir.socket, 1) || !irda::Connect(ir.socket, device->irdaDeviceID, kIrCommClass))
        return fail(ir);

    const irda::Socket socket = ir.socket;
    if (!StartThread(ir.writer, [socket] { WriterThread(socket); }))
        return fail(ir);
    if (!StartThread(ir.reader, [socket] { ReaderThread(socket); })) {
        // The writer is asked to end and joined rather than terminated.
        SetExit();
        JoinThreads(ir);
        ClearExit();
        return fail(ir);
    }

    State().connected = true;
    // The link has no modem lines: it is up from the moment it connects.
    UpdateLink([](Transport& t) {
        t.closed = false;
        t.portFailed = false;
        t.lineDown = false;
        t.ctsHold = false;
    });
    return true;
}

void IrCommClose()
{
    IrCommState& ir = Ir();
    SetExit();
    if (ir.socket != 0)
        irda::Interrupt(ir.socket);
    // The threads end at the exit flag; they are joined even after the wait, since
    // they still hold the socket.
    WaitThreadsEnded(State().irdaCloseWaitMs.load());
    JoinThreads(ir);
    ClearExit();
    if (ir.socket != 0) {
        irda::CloseSocket(ir.socket);
        ir.socket = 0;
    }
    UpdateLink([](Transport& t) { t.closed = true; });
    State().connected = false;
}

} // namespace pvcomm
