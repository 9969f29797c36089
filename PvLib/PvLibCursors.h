#pragma once
// The cursors the library carries, by id (the drag cursors 2336 to 2338).
#include "PvLib/PvLibApi.h"

#include <QCursor>

// The cursor of an id, or the arrow for an id the library does not carry.
PVLIB_API QCursor PvLibCursor(unsigned id);
