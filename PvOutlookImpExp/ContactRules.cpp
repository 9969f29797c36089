/*
 * Picks the e-mail out of a contact's texts and fits numbers and texts to byte limits. The
 * functions are independent, keep no state and leave their arguments unchanged.
 */
#include "PvOutlookImpExp/ContactRules.h"

#include "PvData/Telephone.h"
#include "PvLib/TextConvert.h"

namespace contactrules {

std::string ExtractEmail(const std::string& address)
{
    return address.find('@') == std::string::npos ? std::string() : address;
}

std::string ExtractEmail2(const std::string& displayName)
{
    const size_t at = displayName.find('@');
    if (at == std::string::npos)
        return {};
    const size_t open = displayName.rfind('(', at);
    const size_t close = displayName.find(')', at);
    // Without both brackets around the "@" there is no address to take.
    if (open == std::string::npos || close == std::string::npos)
        return {};
    // In "x (a@b)" the brackets are at 2 and 6, so three characters from index 3 give "a@b".
    return displayName.substr(open + 1, close - open - 1);
}

std::string DialNumber(const std::string& text, int maxBytes)
{
    // Reduced to dial characters before the cut, so separators don't use up the limit.
    CGSMString number{CTelephone(text)};
    number.Truncate(maxBytes);
    return number;
}

std::string CutUtf8(const std::string& text, int maxBytes)
{
    std::string cut = text;
    // A limit of zero or less gives an empty text, and the library call sees only positive limits.
    if (maxBytes < 1)
        cut.clear();
    else
        PVLIB_TruncUTF8(cut, maxBytes);
    return cut;
}

} // namespace contactrules
