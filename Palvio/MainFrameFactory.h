#pragma once
// Where the program gets its main frame from.
#include "Palvio/Launcher.h"

MainFrameHandle MakeMainFrame(CPvDoc& document);
