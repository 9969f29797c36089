#pragma once
// The one port connection of the system, owned on behalf of the main window: the
// port number and speed, opening and closing, and the hidden connection window
// that tells the window which opened the port when the phone comes and goes.
#include "Platform/Win/WinTypes.h"
#include "Platform/Win/Window.h"
#include "VLMGSMAPI/VlmGsmApi.h"

// Sent to the parent window: wParam 1 the phone is present, 0 it has gone;
// lParam 0.
constexpr UINT WM_COMMCONNECT = WM_USER + 259;

VLMGSMAPI_API void VLMGSM_GlobalInit();
VLMGSMAPI_API void VLMGSM_GlobalClean();

// Port 0 is the IrCOMM link, 1 to 255 the COM ports. False while connected.
VLMGSMAPI_API bool VLMGSM_SetPortNum(BYTE portNum);
VLMGSMAPI_API BYTE VLMGSM_GetPortNum();
VLMGSMAPI_API void VLMGSM_ChangeSettings(DWORD baudRate, BYTE parity, BYTE byteSize, BYTE stopBits);

// Opens the configured port. The first successful call fixes the parent window
// that hears of the phone; later calls keep it. Call on the thread that runs the
// main event loop: the connection window and its timers live there.
VLMGSMAPI_API bool VLMGSM_OpenPort(HWND parent);
// Closes the port, stops the settling timers and clears the connection cache.
// Any thread.
VLMGSMAPI_API void VLMGSM_ClosePort();

// The port is connected and its line is up: the IrCOMM link is open; a Bluetooth
// port is open with CTS on; any other COM port is open with CTS and DSR on.
VLMGSMAPI_API bool VLMGSM_IsConnected();

// The window the connection window reports to (0 before the first open), for
// the commands that must tell it of a link they had to close.
VLMGSMAPI_API HWND VLMGSM_GetConnectionParent();
