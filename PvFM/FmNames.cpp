/*
 * Takes file names apart, proposes a numbered name for a collision and decides which names are
 * acceptable. ProposeFreeName tries the number widths in turn; MakeFreeName builds the candidates
 * of one width and asks the caller's callback about them. Nothing is stored here, so what counts
 * as taken rests with that callback.
 */
#include "PvFM/FmNames.h"

#include "PvLib/TextConvert.h"

#include <cstdio>

namespace {

// The UTF-8 bytes of a name (Linux names are bytes; the program's are UTF-8).
int Utf8Length(const std::string& text)
{
    return int(text.size());
}

bool HasControl(const std::string& name)
{
    // As signed chars, UTF-8 bytes from 0x80 up would be negative and pass for control characters.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F)
            return true;
    return false;
}

std::string WithNumber(const std::string& base, int n, const std::string& extension)
{
    std::string out = base + "(" + std::to_string(n) + ")";
    if (!extension.empty())
        out += "." + extension;
    return out;
}

} // namespace

std::string GetFileNameFromPath(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string GetFileExtension(const std::string& name)
{
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

void TruncateAnsiToUtf8Length(std::string& name, int budget)
{
    PVLIB_TruncUTF8(name, budget < 0 ? 0 : budget);
}

void SplitNameAtDot(const std::string& name, std::string& base, std::string& extension)
{
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0) {
        base = name;
        extension.clear();
        return;
    }
    base = name.substr(0, dot);
    extension = name.substr(dot + 1);
}

bool MakeFreeName(const std::string& name, std::string& out, int width, FmSide side, int budget,
                  const FmNameTaken& taken)
{
    std::string base, extension;
    SplitNameAtDot(name, base, extension);
    // The width covers the brackets and the digits but not the extension: a budget of 20 at width
    // 3 leaves the base 17 bytes.
    const int room = budget - width;
    if (side == FmSide::Phone && Utf8Length(base) >= room) {
        // Cut to the room left beside "(n)", then padded to it with spaces.
        PVLIB_TruncUTF8(base, room < 0 ? 0 : room);
        // The cut falls before a whole character, so it can leave the base a few bytes short.
        while (Utf8Length(base) < room)
            base += ' ';
    }
    int first = 1;
    // Width 3 skips the loop and gives 1 to 9; width 5 runs it twice and gives 100 to 999.
    for (int i = 3; i < width; ++i)
        first *= 10;
    const int last = first * 10 - 1;
    for (int n = first; n <= last; ++n) {
        const std::string candidate = WithNumber(base, n, extension);
        if (!taken(candidate)) {
            out = candidate;
            return true;
        }
    }
    out.clear();
    return false;
}

bool ProposeFreeName(std::string& name, FmSide side, int budget, const FmNameTaken& taken)
{
    for (int width = 3; width <= 7; ++width) {
        // A failed width clears its output, so a local takes it and the caller's name survives.
        std::string out;
        if (MakeFreeName(name, out, width, side, budget, taken)) {
            name = out;
            return true;
        }
    }
    return false;
}

bool IsSafeLocalName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // The length 3 keeps the NUL in the set; without it the string would end after the backslash.
    if (name.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
        return false;
    return !HasControl(name);
}

bool IsSafeRequestName(const std::string& name)
{
    return name.find('"') == std::string::npos && !HasControl(name);
}

bool IsSafeTypedName(const std::string& name)
{
    return IsSafeLocalName(name) && IsSafeRequestName(name);
}
