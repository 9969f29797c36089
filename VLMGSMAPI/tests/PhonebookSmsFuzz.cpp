// Phonebook and message replies of any shape through their parsers: no crash, no
// read past the reply. The first byte chooses the parser, the store or layout and
// the detail-header setting; the rest is the reply as received.
#include "VLMGSMAPI/Phonebook.h"
#include "VLMGSMAPI/Sms.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t choice = data[0];
    const std::string_view reply(reinterpret_cast<const char*>(data + 1), size - 1);
    const GSM_STORAGE storage = (choice & 0x10) ? GSM_STORAGE_ME : GSM_STORAGE_SM;
    const GSM_PB_LAYOUT layout = static_cast<GSM_PB_LAYOUT>((choice >> 5) & 3);

    GSM_PB_ITEM entry;
    GSM_PB_RESTRICTION limits{};
    GSM_SMS_ITEM message;
    unsigned used = 0, total = 0;
    int index = 0;
    switch (choice & 0x7) {
    case 0: CGSMPhonebook::ParseItem(reply, storage, layout, entry); break;
    case 1: CGSMPhonebook::ParseRestriction(reply, storage, limits); break;
    case 2: CGSMPhonebook::ParseStorageInfo(reply, used, total); break;
    case 3: CGSMSMS::ParseItem(reply, choice, (choice & 0x80) != 0, message); break;
    case 4: CGSMSMS::ParseStorageInfo(reply, used, total); break;
    case 5: CGSMSMS::ParseSavedIndex(reply, index); break;
    default: CGSMSMS::ParseItem(reply, 1, (choice & 0x80) != 0, message); break;
    }
    return 0;
}
