// The vCard reader over arbitrary bytes. What it read, written in either version
// and read again, must give the same fields, and once written, what it keeps must
// not change on a further rewrite (a kept line never breaks the card around it).
#include "Platform/Contacts/VCard.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr size_t kMaxPropertyBytes = 512;

bool SameFields(const contacts::Contact& a, const contacts::Contact& b)
{
    return a.name == b.name && a.mobile == b.mobile && a.home == b.home && a.office == b.office && a.fax == b.fax &&
           a.other == b.other && a.email == b.email && a.url == b.url && a.memo == b.memo && a.uid == b.uid &&
           a.isGroup == b.isGroup;
}

bool SameKept(const contacts::Contact& a, const contacts::Contact& b)
{
    if (a.kept.size() != b.kept.size())
        return false;
    for (size_t i = 0; i < a.kept.size(); ++i) {
        const auto &x = a.kept[i], &y = b.kept[i];
        if (x.group != y.group || x.name != y.name || x.params != y.params || x.value != y.value || x.binary != y.binary)
            return false;
    }
    return true;
}

std::vector<contacts::Contact> Rewritten(const std::vector<contacts::Contact>& cards, contacts::Version version)
{
    const auto again = contacts::ParseVCards(contacts::FormatVCards(cards, version));
    if (again.size() != cards.size())
        __builtin_trap();
    for (size_t i = 0; i < cards.size(); ++i)
        if (!SameFields(cards[i], again[i]))
            __builtin_trap();
    return again;
}

// The input's lines as the properties the reader maps, so the fields' own paths
// (quoted-printable, character sets, TEL types, N for the name) see the noise.
std::string AsProperties(std::string_view raw)
{
    static const char* const kNames[] = {
        "FN", "N", "TEL;CELL", "TEL;TYPE=\"work,fax\"", "EMAIL;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE",
        "NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=ISO-8859-1", "URL", "UID", "PHOTO;ENCODING=b;TYPE=JPEG", "KIND",
        "item1.TEL", "ADR;CHARSET=WINDOWS-1252", "TEL;VALUE=uri;TYPE=home",
    };
    std::string text = "BEGIN:VCARD\r\nVERSION:2.1\r\n";
    size_t index = 0, start = 0;
    while (start <= raw.size()) {
        size_t end = raw.find('\n', start);
        if (end == std::string_view::npos)
            end = raw.size();
        text += kNames[index++ % (sizeof kNames / sizeof kNames[0])];
        text += ':';
        text.append(raw.substr(start, end - start));
        text += '\n';
        start = end + 1;
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The driver's random bytes seldom make a card; the same bytes as a card's
    // properties do.
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    // Cards of a few hundred bytes cover every path; longer inputs only cost time.
    for (const std::string& text : {std::string(raw), AsProperties(raw.substr(0, kMaxPropertyBytes))}) {
        const auto cards = contacts::ParseVCards(text);
        if (cards.empty())
            continue;
        Rewritten(cards, contacts::Version::k40);
        const auto once = Rewritten(cards, contacts::Version::k30);
        const auto twice = Rewritten(once, contacts::Version::k30);
        for (size_t i = 0; i < once.size(); ++i)
            if (!SameKept(once[i], twice[i]))
                __builtin_trap();
    }
    return 0;
}
