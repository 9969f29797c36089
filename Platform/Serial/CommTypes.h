#pragma once
// The comm records and codes of the serial layer, with the values the transport
// and its callers use as the port's own vocabulary.
#include "Platform/Win/WinTypes.h"

// The comm time-out record. Reads on Linux gather bytes until ReadIntervalTimeout
// milliseconds of silence (at least 1) or a full buffer.
struct COMMTIMEOUTS {
    DWORD ReadIntervalTimeout;
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
};

// Parity codes.
constexpr BYTE NOPARITY = 0;
constexpr BYTE ODDPARITY = 1;
constexpr BYTE EVENPARITY = 2;
constexpr BYTE MARKPARITY = 3;
constexpr BYTE SPACEPARITY = 4;

// Stop-bit codes.
constexpr BYTE ONESTOPBIT = 0;
constexpr BYTE ONE5STOPBITS = 1;
constexpr BYTE TWOSTOPBITS = 2;

// DTR and RTS control modes.
constexpr int DTR_CONTROL_DISABLE = 0;
constexpr int DTR_CONTROL_ENABLE = 1;
constexpr int DTR_CONTROL_HANDSHAKE = 2;
constexpr int RTS_CONTROL_DISABLE = 0;
constexpr int RTS_CONTROL_ENABLE = 1;
constexpr int RTS_CONTROL_HANDSHAKE = 2;
constexpr int RTS_CONTROL_TOGGLE = 3;

// Comm events.
constexpr DWORD EV_RXCHAR = 0x0001;
constexpr DWORD EV_RXFLAG = 0x0002;
constexpr DWORD EV_CTS = 0x0008;
constexpr DWORD EV_DSR = 0x0010;
constexpr DWORD EV_RLSD = 0x0020;
constexpr DWORD EV_ERR = 0x0080;
constexpr DWORD EV_RING = 0x0100;

// Line errors in the error word.
constexpr DWORD CE_RXOVER = 0x0001;
constexpr DWORD CE_OVERRUN = 0x0002;
constexpr DWORD CE_RXPARITY = 0x0004;
constexpr DWORD CE_FRAME = 0x0008;
constexpr DWORD CE_BREAK = 0x0010;

// Bit 0 of the COMSTAT flag word: transmission waits for CTS.
constexpr DWORD COMSTAT_CTS_HOLD = 0x0001;

// The modem status bits, as the port reads them and the transport reports them.
constexpr DWORD MS_CTS_ON = 0x10;
constexpr DWORD MS_DSR_ON = 0x20;
constexpr DWORD MS_RING_ON = 0x40;
constexpr DWORD MS_RLSD_ON = 0x80;

// Flow control of the device control block, as the transport's callers set it
// and the port applies it.
struct CFlowControl {
    int ctsOutFlow = 1;
    int dsrOutFlow = 0;
    int dsrSensitivity = 0;
    int dtrControl = DTR_CONTROL_ENABLE;
    int rtsControl = RTS_CONTROL_HANDSHAKE;
    int xonXoffOut = 0;
    int xonXoffIn = 0;
    int txContinueOnXoff = 0;
    WORD xonLimit = 100;
    WORD xoffLimit = 100;
    BYTE xonChar = 0x11;
    BYTE xoffChar = 0x13;

    bool operator==(const CFlowControl&) const = default;
};
