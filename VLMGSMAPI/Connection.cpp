// Port opening and the hidden connection window: it takes the transport's
// line-status posts, settles them with two timers and tells the parent window
// when the phone has come (the line stayed up 1.5 s) and gone (down 1 s).
#include "VLMGSMAPI/Connection.h"

#include "Platform/IrDA/IrdaSocket.h"
#include "Platform/Win/DeviceChange.h"
#include "PvComm/PvComm.h"
#include "VLMGSMAPI/ConnectionCache.h"
#include "VLMGSMAPI/GsmBase.h"
#include "VLMGSMAPI/LineState.h"
#include "VLMGSMAPI/PortDiscovery.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace {

constexpr uintptr_t kTimerLineUp = 1;
constexpr uintptr_t kTimerLineDown = 2;
constexpr uintptr_t kTimerDeviceCheck = 3;   // a vanished port is tried again

// The window's own message: a close found the port open (wParam: the open it closed).
constexpr UINT WM_PORTCLOSED = WM_USER + 1;

// The line-up rule of a cable or USB port needs DSR as well as CTS, so its
// changes must reach the window too: the transport's default reports CTS
// changes only, and a phone whose DSR dropped would stay present.
constexpr DWORD kLineEvents = EV_CTS | EV_DSR;
constexpr char kEventChar = 0x0A;

constexpr DWORD kComWakeRounds = 5;
constexpr DWORD kComWakeDelayMs = 100;
constexpr DWORD kIrdaWakeRounds = 30;
constexpr DWORD kIrdaWakeDelayMs = 600;

class CVlmGsmComm : public CWindowTarget {
public:
    // The infrared layer tells the window of the phone coming into range and
    // leaving it.
    explicit CVlmGsmComm(HWND parent) : m_parent(parent) { irda::RegisterDeviceNotification(GetSafeHwnd()); }
    ~CVlmGsmComm() override
    {
        irda::UnregisterDeviceNotification(GetSafeHwnd());
        DestroyTarget();
    }

    HWND Parent() const { return m_parent; }

    void StopTimers()
    {
        KillTimer(GetSafeHwnd(), kTimerLineUp);
        KillTimer(GetSafeHwnd(), kTimerLineDown);
        KillTimer(GetSafeHwnd(), kTimerDeviceCheck);
    }

    // The transport's line rule must be the window's: a Bluetooth port that
    // counts as up on CTS alone would otherwise end every exchange as a lost
    // link for want of DSR.
    bool OpenTransport() const { return COMM_PortOpen(linestate::IsBluetooth()); }

    void PortOpened()
    {
        m_failureSeen = false;
        m_lineWasUp = false;
        ++m_openCount;
        m_portWanted = true;
        m_portFailed = false;
    }

    void Close()
    {
        m_portWanted = false;
        m_portFailed = false;
        // A command closes the port when a transfer could not be ended because
        // the device went away under it (a phone unplugged mid-download). Such a
        // close is a port failure, not the user's: the window decides on its own
        // thread whether to keep watching. Posted once the port's threads have
        // ended, so their line and failure posts are ahead of it in the queue.
        const bool wasOpen = COMM_IsConnected();
        COMM_PortClose();
        if (wasOpen)
            PostMessage(GetSafeHwnd(), WM_PORTCLOSED, m_openCount.load(), 0);
        StopTimers();
        linestate::SetModemStatus(0);
        cache::Clear();
        m_online = false;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_COMMSTATUS:
            OnCommStatus(wParam, lParam);
            return 0;
        case WM_TIMER:
            OnTimer(wParam);
            return 0;
        case WM_DEVICECHANGE:
            OnDeviceChange(wParam, lParam);
            return 1;
        case WM_PORTCLOSED:
            OnPortClosed(static_cast<unsigned>(wParam));
            return 0;
        case WM_DESTROY:
            COMM_PortClose();
            return 0;
        default:
            return 0;
        }
    }

private:
    void OnCommStatus(WPARAM kind, LPARAM status)
    {
        // What a close needs to know of the port it closed: its device failed, or
        // its line dropped after being up (a phone pulled out drops its lines
        // before its device goes, and a transfer may give up on the lost line).
        if (kind == COMMSTATUS_PORTFAILED) {
            m_failureSeen = true;
        } else if (kind == COMMSTATUS_MODEM) {
            const bool up = linestate::LineUp(static_cast<DWORD>(status));
            if (m_lineWasUp && !up)
                m_failureSeen = true;
            m_lineWasUp = m_lineWasUp || up;
        }
        // A post that was on its way when the port closed says nothing of the
        // next port.
        if (!m_portWanted)
            return;
        const VLMGSM_TIMING timing = VLMGSM_GetTiming();
        if (kind == COMMSTATUS_MODEM) {
            linestate::SetModemStatus(static_cast<DWORD>(status));
        } else if (kind == COMMSTATUS_PORTFAILED) {
            // The device is gone (a USB phone unplugged): the line is down, the
            // port is closed once that has settled, and opened again when the
            // device is back.
            linestate::SetModemStatus(0);
            m_portFailed = true;
        } else {
            return;
        }
        KillTimer(GetSafeHwnd(), kTimerLineUp);
        KillTimer(GetSafeHwnd(), kTimerLineDown);
        if (linestate::LineUp(linestate::ModemStatus()))
            SetTimer(GetSafeHwnd(), kTimerLineUp, timing.lineUpSettleMs);
        else
            SetTimer(GetSafeHwnd(), kTimerLineDown, timing.lineDownSettleMs);
    }

    void OnTimer(uintptr_t id)
    {
        KillTimer(GetSafeHwnd(), id);
        if (id == kTimerLineUp)
            OnLineSettledUp();
        else if (id == kTimerLineDown)
            OnLineSettledDown();
        else if (id == kTimerDeviceCheck)
            OnDeviceCheck();
    }

    void OnLineSettledUp()
    {
        if (m_online || !m_portWanted || !COMM_IsConnected())
            return;
        if (linestate::LineUp(linestate::ModemStatus())) {
            m_online = true;
            SendMessage(m_parent, WM_COMMCONNECT, 1, 0);
        }
    }

    void OnLineSettledDown()
    {
        if (m_online && !linestate::LineUp(linestate::ModemStatus())) {
            m_online = false;
            cache::Clear();
            SendMessage(m_parent, WM_COMMCONNECT, 0, 0);
        }
        // The parent may have closed the port itself on hearing of the loss.
        if (m_portFailed && m_portWanted) {
            COMM_PortClose();
            SetTimer(GetSafeHwnd(), kTimerDeviceCheck, VLMGSM_GetTiming().deviceCheckMs);
        }
    }

    void OnDeviceCheck()
    {
        if (!m_portWanted || COMM_IsConnected())
            return;
        if (!OpenTransport()) {
            SetTimer(GetSafeHwnd(), kTimerDeviceCheck, VLMGSM_GetTiming().deviceCheckMs);
            return;
        }
        // A COM port announces itself through its line status; the IrCOMM link
        // is up as soon as it opens.
        m_portFailed = false;
        if (linestate::IsIrda())
            SendMessage(m_parent, WM_COMMCONNECT, 1, 0);
    }

    // The port was closed while open. When its device had failed or its line
    // had dropped (their posts come first), the port is watched as after any
    // port failure and opened again when the device is back; the close of a
    // sound port stays a close. An open since then has taken over.
    void OnPortClosed(unsigned openCount)
    {
        if (m_portWanted || openCount != m_openCount || !m_failureSeen)
            return;
        m_portWanted = true;
        m_portFailed = true;
        SetTimer(GetSafeHwnd(), kTimerDeviceCheck, VLMGSM_GetTiming().deviceCheckMs);
    }

    void OnDeviceChange(WPARAM event, LPARAM data)
    {
        const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
        if (!linestate::IsIrda() || !header || header->dbch_devicetype != DBT_DEVTYP_PORT)
            return;
        if (event == DBT_DEVICEARRIVAL) {
            if (!COMM_IsConnected() && COMM_PortOpen(false))
                SendMessage(m_parent, WM_COMMCONNECT, 1, 0);
        } else if (event == DBT_DEVICEREMOVECOMPLETE) {
            if (COMM_IsConnected()) {
                SendMessage(m_parent, WM_COMMCONNECT, 0, 0);
                COMM_PortClose();
            }
        }
    }

    const HWND m_parent;
    std::atomic<bool> m_online{false};
    std::atomic<bool> m_portWanted{false};   // between an open and a close
    std::atomic<bool> m_portFailed{false};   // the device went away under the open port
    std::atomic<bool> m_failureSeen{false};  // since the last open: a port failure or a line drop
    std::atomic<bool> m_lineWasUp{false};    // the line was up since the last open
    std::atomic<unsigned> m_openCount{0};
};

std::mutex g_windowMutex;
std::unique_ptr<CVlmGsmComm> g_window;

CVlmGsmComm* Window()
{
    std::lock_guard<std::mutex> lock(g_windowMutex);
    return g_window.get();
}

} // namespace

void VLMGSM_GlobalInit()
{
    COMM_GlobalInit();
}

void VLMGSM_GlobalClean()
{
    std::unique_ptr<CVlmGsmComm> window;
    {
        std::lock_guard<std::mutex> lock(g_windowMutex);
        window = std::move(g_window);
    }
    if (window)
        window->Close();
    window.reset();
    linestate::Reset();
    COMM_GlobalClean();
}

bool VLMGSM_SetPortNum(BYTE portNum)
{
    return COMM_SetPortNum(portNum);
}

BYTE VLMGSM_GetPortNum()
{
    return COMM_GetPortNum();
}

void VLMGSM_ChangeSettings(DWORD baudRate, BYTE parity, BYTE byteSize, BYTE stopBits)
{
    COMM_SetSettings(baudRate, parity, byteSize, stopBits);
}

bool VLMGSM_OpenPort(HWND parent)
{
    CVlmGsmComm* window = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_windowMutex);
        if (!g_window) {
            g_window = std::make_unique<CVlmGsmComm>(parent);
            COMM_SetStatusCallback(g_window->GetSafeHwnd(), WM_COMMSTATUS);
        }
        window = g_window.get();
    }
    linestate::SetKind(false, false);

    const BYTE port = COMM_GetPortNum();
    if (port != COMM_IRCOMM_PORT) {
        linestate::SetKind(false, VLMGSM_IsBluetoothPort(VLMGSM_RefreshPortList(), port));
        COMM_SetCommEvents(kLineEvents, kEventChar);
        if (!window->OpenTransport())
            return false;
        _CGSMBase::SetWakeValues(kComWakeRounds, kComWakeDelayMs);
        window->PortOpened();
        return true;
    }

    linestate::SetKind(true, false);
    if (!COMM_PortOpen(false))
        return false;
    _CGSMBase::SetWakeValues(kIrdaWakeRounds, kIrdaWakeDelayMs);
    window->PortOpened();
    PostMessage(window->Parent(), WM_COMMCONNECT, 1, 0);
    return true;
}

void VLMGSM_ClosePort()
{
    if (CVlmGsmComm* window = Window())
        window->Close();
    else
        COMM_PortClose();
}

bool VLMGSM_IsConnected()
{
    return linestate::IsConnected();
}

HWND VLMGSM_GetConnectionParent()
{
    CVlmGsmComm* window = Window();
    return window ? window->Parent() : NULL_HWND;
}
