// Phonebook and message replies of any shape through their parsers: no crash, no
// read past the reply. The first byte chooses the parser, the store or layout and
// the detail-header setting; the rest is the reply as received. With bit 3 set
// the echo and the answer prefix come first, so that the fields behind the
// prefix are reached; the last choice puts the bytes into the text of a message
// that has a user-data header, so that its header walk gets any bytes at all.
#include "VLMGSMAPI/Phonebook.h"
#include "VLMGSMAPI/Sms.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t choice = data[0];
    std::string reply(reinterpret_cast<const char*>(data + 1), size - 1);
    const GSM_STORAGE storage = (choice & 0x10) ? GSM_STORAGE_ME : GSM_STORAGE_SM;
    const GSM_PB_LAYOUT layout = static_cast<GSM_PB_LAYOUT>((choice >> 5) & 3);
    const bool detailHeader = (choice & 0x80) != 0;
    static const char* const heads[] = {
        "AT+CPBR=1\r\n\r\n+CPBR: ",         "AT+CPBR=?\r\n\r\n+CPBR: (", "AT+CPBS?\r\n\r\n+CPBS: ",
        "AT+CMGR=1\r\n\r\n+CMGR: \"",       "AT+CPMS=\"SM\"\r\n\r\n+CPMS: ", "text\x1A\r\n+CMGW: ",
        "AT+CMGR=1\r\n\r\n+CMGR: \"",
    };
    const unsigned parser = choice & 0x7;
    if (parser < sizeof(heads) / sizeof(heads[0]) && (choice & 0x08))
        reply = heads[parser] + reply;

    GSM_PB_ITEM entry;
    GSM_PB_RESTRICTION limits{};
    GSM_SMS_ITEM message;
    unsigned used = 0, total = 0;
    int index = 0;
    switch (parser) {
    case 0: CGSMPhonebook::ParseItem(reply, storage, layout, entry); break;
    case 1: CGSMPhonebook::ParseRestriction(reply, storage, limits); break;
    case 2: CGSMPhonebook::ParseStorageInfo(reply, used, total); break;
    case 3: CGSMSMS::ParseItem(reply, choice, detailHeader, message); break;
    case 4: CGSMSMS::ParseStorageInfo(reply, used, total); break;
    case 5: CGSMSMS::ParseSavedIndex(reply, index); break;
    case 6: CGSMSMS::ParseItem(reply, 1, detailHeader, message); break;
    default: {
        // First octet 0x44: a user-data header is present, and the text is its hexadecimal digits.
        const std::string received = "AT+CMGR=1\r\n\r\n+CMGR: \"REC READ\",\"+49\",\"\",\"24/05/17,09:30:15\",145,68,0,0\r\n"
            + reply + "\r\n\r\nOK\r\n";
        CGSMSMS::ParseItem(received, 1, true, message);
        break;
    }
    }
    return 0;
}
