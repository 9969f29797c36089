#include "PvLib/UTF8String.h"

#include "PvLib/AnsiText.h"
#include "PvLib/GsmAlphabet.h"
#include "PvLib/Utf16Units.h"

#include <cstring>

namespace {

// The euro counts two bytes in this budget (three in true UTF-8): the fields cut
// this way count it as the phone's two-byte escape pair.
constexpr long long kEuroBytes = 2;

long long BudgetBytes(char16_t u)
{
    if (u == gsm::kEuroSign)
        return kEuroBytes;
    return u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
}

} // namespace

BOOL CUTF8String::Truncate(int n)
{
    const std::u16string wide = pvlib::AnsiToWide(std::string(c_str(), std::strlen(c_str())));
    long long sum = 0;
    size_t keep = 0;
    for (; keep < wide.size(); ++keep) {
        sum += BudgetBytes(wide[keep]);
        if (sum > n)
            break;
    }
    if (keep == wide.size())
        return TRUE;
    if (pvlib::SplitsSurrogatePair(wide, keep))
        --keep; // never half a surrogate pair
    assign(pvlib::WideToAnsi(wide.substr(0, keep)));
    return FALSE;
}
