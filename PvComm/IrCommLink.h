#pragma once
// The IrCOMM link's tests of what a remote device reports. Internal to PvComm,
// exported for its tests.
#include "PvComm/PvCommApi.h"

#include <cstddef>
#include <cstdint>

namespace pvcomm {

// A device name that marks one of the maker's phones: it begins with
// "VELMORA VRN" or "VRN" (exact case). The name field need not hold a NUL.
PVCOMM_API bool IsMakerIrName(const char* name, std::size_t size);
// Whether the IrCOMM "Parameters" octet sequence offers the 9-wire service: a
// service-type parameter (identifier 0) with bit 0x04 in its first value byte.
PVCOMM_API bool OffersNineWire(const uint8_t* octets, std::size_t count);

} // namespace pvcomm
