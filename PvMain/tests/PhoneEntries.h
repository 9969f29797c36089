#pragma once
// Phonebook entries written to the handset's phone memory through the phone
// library (the phone online), slots 1 to count: "Entry i", "030i".
#include "VLMGSMAPI/Phonebook.h"

#include <string>

namespace test {

inline void WritePhoneEntries(int count)
{
    for (int i = 1; i <= count; ++i) {
        GSM_PB_ITEM e;
        e.name = "Entry " + std::to_string(i);
        e.mobile = "030" + std::to_string(i);
        e.mobileType = 129;
        CGSMPhonebook().WriteItem(GSM_STORAGE_ME, i, &e, true);
    }
}

} // namespace test
