/*
 * Remembers the port kind and the latest modem status in separate atomics and derives from them
 * whether the phone is connected. Bluetooth needs CTS alone, other line tests CTS and DSR.
 */
#include "VLMGSMAPI/LineState.h"

#include "PvComm/PvComm.h"

#include <atomic>

namespace linestate {
namespace {

std::atomic<bool> g_irda{false};
std::atomic<bool> g_bluetooth{false};
std::atomic<DWORD> g_modemStatus{0};

} // namespace

void SetKind(bool irda, bool bluetooth)
{
    g_irda = irda;
    g_bluetooth = bluetooth;
}

bool IsIrda()
{
    return g_irda.load();
}

bool IsBluetooth()
{
    return g_bluetooth.load();
}

void SetModemStatus(DWORD status)
{
    g_modemStatus = status;
}

DWORD ModemStatus()
{
    return g_modemStatus.load();
}

bool LineUp(DWORD status)
{
    if (g_bluetooth.load())
        return (status & MS_CTS_ON) != 0;
    return (status & MS_CTS_ON) && (status & MS_DSR_ON);
}

bool IsConnected()
{
    // An infrared port skips the line test; other kinds stay unconnected while the status is 0.
    return COMM_IsConnected() && (IsIrda() || LineUp(ModemStatus()));
}

void Reset()
{
    g_irda = false;
    g_bluetooth = false;
    g_modemStatus = 0;
}

} // namespace linestate
