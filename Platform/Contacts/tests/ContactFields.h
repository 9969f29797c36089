#pragma once
// The nine fields of a contact side by side, so a test compares them at once and
// a failure names the field.
#include "Platform/Contacts/VCard.h"

#include <ostream>
#include <string>

namespace test {

struct Fields {
    std::string name{}, mobile{}, home{}, office{}, fax{}, other{}, email{}, url{}, memo{};
    bool operator==(const Fields&) const = default;
};

inline Fields FieldsOf(const contacts::Contact& c)
{
    return {c.name, c.mobile, c.home, c.office, c.fax, c.other, c.email, c.url, c.memo};
}

inline contacts::Contact ContactWith(const Fields& f)
{
    contacts::Contact c;
    c.name = f.name, c.mobile = f.mobile, c.home = f.home, c.office = f.office, c.fax = f.fax;
    c.other = f.other, c.email = f.email, c.url = f.url, c.memo = f.memo;
    return c;
}

inline std::ostream& operator<<(std::ostream& os, const Fields& f)
{
    return os << "{name '" << f.name << "', mobile '" << f.mobile << "', home '" << f.home << "', office '" << f.office
              << "', fax '" << f.fax << "', other '" << f.other << "', email '" << f.email << "', url '" << f.url
              << "', memo '" << f.memo << "'}";
}

// All nine fields in use, with what escapes and folding must survive.
inline Fields FullFields()
{
    return {"Müller, Jürgen; Dr.", "+491701234567", "030 1234567", "030-7654321 ext. 12", "+49 30 7654399",
            "*31#0800123", "j.mueller@example.de", "https://example.de/a,b;c?x=1",
            "Line one\nLine two with a backslash \\ and 中文 text that is long enough to be folded twice over, "
            "really, to be folded twice over"};
}

} // namespace test
