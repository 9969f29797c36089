#pragma once
// The line state of the one port (internal to the library): which kind of port
// is open and the modem status bits the transport last reported. The connection
// window writes it; the command base asks it before every command. It sits in a
// room of its own so that neither of the two needs the other's header for it.
#include "Platform/Win/WinTypes.h"

namespace linestate {

// The kind of the port about to open: the IrCOMM link, a Bluetooth serial port
// (up on CTS alone) or a cable or USB port (up on CTS and DSR).
void SetKind(bool irda, bool bluetooth);
bool IsIrda();
bool IsBluetooth();

void SetModemStatus(DWORD status);
DWORD ModemStatus();

// The line-up rule of the port kind for the status bits.
bool LineUp(DWORD status);

// The port is connected and its line is up: the IrCOMM link is open; a Bluetooth
// port is open with CTS on; any other COM port is open with CTS and DSR on.
bool IsConnected();

// Back to no port: closed, no status.
void Reset();

} // namespace linestate
