// The main frame of the main-window library is made here once it exists; until
// then the program starts, takes its language and its single-instance lock,
// and ends because no frame results.
#include "Palvio/MainFrameFactory.h"

#include <cstdio>

MainFrameHandle MakeMainFrame(CPvDoc&)
{
    std::fprintf(stderr, "Quillon: the main window is not part of this build yet.\n");
    return {};
}
