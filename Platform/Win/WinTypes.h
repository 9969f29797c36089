#pragma once
// The fixed-width names the deliverables use for the Windows integer types.
#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using LONG = int32_t;
using BOOL = int;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// The system error numbers the transport returns.
constexpr DWORD ERROR_SUCCESS_CODE = 0;
constexpr DWORD ERROR_INVALID_FUNCTION_CODE = 1;
constexpr DWORD ERROR_CONNECTION_ABORTED_CODE = 1236;
constexpr DWORD ERROR_TIMEOUT_CODE = 1460;

constexpr DWORD INFINITE_WAIT = 0xFFFFFFFFu;
