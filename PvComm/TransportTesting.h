#pragma once
// Test seams of the transport: its waits scaled down, and what it applied to
// the open port read back. Not for use by the program.
#include "PvComm/PvCommApi.h"
#include "Platform/Win/WinTypes.h"

namespace pvcomm_testing {

struct Waits {
    DWORD closeWaitMs = 3000;      // for the COM port's threads at close
    DWORD irdaCloseWaitMs = 10000; // for the IrCOMM threads at close
    DWORD timeoutPauseMs = 10;     // between a time-out and the purge
    DWORD threadExitDelayMs = 0;   // the port threads linger this long before they end
};

PVCOMM_API void SetWaits(const Waits& waits);

// The speed the open COM port's device is set to; 0 when none is open.
PVCOMM_API DWORD OpenPortSpeed();
// The event character in the device control block last applied.
PVCOMM_API char AppliedEventChar();
// Whether the link-down state is set now.
PVCOMM_API bool LinkDown();

} // namespace pvcomm_testing
