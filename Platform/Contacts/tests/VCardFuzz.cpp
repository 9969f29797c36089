// The vCard reader over arbitrary bytes, and what it read written and read again:
// the nine fields of every card must come back as they were.
#include "Platform/Contacts/VCard.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool SameFields(const contacts::Contact& a, const contacts::Contact& b)
{
    return a.name == b.name && a.mobile == b.mobile && a.home == b.home && a.office == b.office && a.fax == b.fax &&
           a.other == b.other && a.email == b.email && a.url == b.url && a.memo == b.memo && a.uid == b.uid &&
           a.isGroup == b.isGroup;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The driver's random bytes seldom make a card; a card around them does.
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    for (const std::string& text : {std::string(raw), "BEGIN:VCARD\r\nVERSION:2.1\r\n" + std::string(raw)}) {
        const auto cards = contacts::ParseVCards(text);
        for (auto version : {contacts::Version::k30, contacts::Version::k40}) {
            const auto again = contacts::ParseVCards(contacts::FormatVCards(cards, version));
            if (again.size() != cards.size())
                __builtin_trap();
            for (size_t i = 0; i < cards.size(); ++i)
                if (!SameFields(cards[i], again[i]))
                    __builtin_trap();
        }
    }
    return 0;
}
