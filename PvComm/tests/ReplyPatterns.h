#pragma once
// The six static terminal patterns the command library registers when it loads,
// registered once per test program in the same order, and its unsolicited lines.
#include "PvComm/PvComm.h"

namespace pvcomm_test {

inline void RegisterStaticPatterns()
{
    static CTCPattern ok("OK\r\n", true);
    static CTCPattern cme("+CME ERROR:", false);
    static CTCPattern cms("+CMS ERROR:", false);
    static CTCPattern error("ERROR\r\n", true);
    static CTCPattern blockOk("#OK#\r\n", true);
    static CTCPattern okLf("OK\r\n\n", true);
    static bool done = false;
    if (done)
        return;
    done = true;
    for (CTCPattern* p : {&ok, &cme, &cms, &error, &blockOk, &okLf})
        CCommParam::AddStaticTCPattern(*p);
    for (const char* line : {"RING", "+CMTI:", "+CLIP:", "NO CARRIER"})
        CCommParam::AddStaticUnsolicited(line);
}

} // namespace pvcomm_test
