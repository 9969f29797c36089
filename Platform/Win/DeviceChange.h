#pragma once
// The device-change notice (WM_DEVICECHANGE): wParam the event, lParam a device
// header that says what kind of device came or went. The header of a posted
// notice must outlive the post, so senders point at a record of static storage.
#include "Platform/Win/WinTypes.h"
#include "Platform/Win/Window.h"

constexpr WPARAM DBT_DEVICEARRIVAL = 0x8000;
constexpr WPARAM DBT_DEVICEREMOVECOMPLETE = 0x8004;
constexpr DWORD DBT_DEVTYP_PORT = 3;

struct DEV_BROADCAST_HDR {
    DWORD dbch_size;
    DWORD dbch_devicetype;
    DWORD dbch_reserved;
};
