// Reply framing and request matching shared by the command families.
#include "tools/handset/CommandFamily.h"

#include <cctype>

namespace handset {

// Compares without regard to case, so "at+cmgf=" matches "AT+CMGF=". The casts keep bytes above
// 127 from reaching toupper as negative values, for which it is undefined.
bool Request::startsWith(std::string_view prefix) const
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != std::toupper(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// Equal length plus a matching prefix means the whole text matches.
bool Request::is(std::string_view command) const
{
    return text.size() == command.size() && startsWith(command);
}

// Nothing after the prefix gives an empty string, a mismatch gives nullopt; the arguments keep
// their case.
std::optional<std::string> Request::argumentsAfter(std::string_view prefix) const
{
    if (!startsWith(prefix))
        return std::nullopt;
    return text.substr(prefix.size());
}

namespace replies {

std::string ok() { return "\r\nOK\r\n"; }
std::string error() { return "\r\nERROR\r\n"; }
std::string cmeError(int code) { return "\r\n+CME ERROR: " + std::to_string(code) + "\r\n"; }
std::string cmsError(int code) { return "\r\n+CMS ERROR: " + std::to_string(code) + "\r\n"; }
std::string line(std::string_view text) { return "\r\n" + std::string(text) + "\r\n" + ok(); }

} // namespace replies
} // namespace handset
