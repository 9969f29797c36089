#include "Platform/Win/CodePage.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <mutex>
#include <strings.h>

namespace codepage {
namespace {

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr const char* kUtf16 = "UTF-16LE";
#else
constexpr const char* kUtf16 = "UTF-16BE";
#endif
constexpr const char* kUtf8 = "UTF-8";

constexpr char16_t kReplacement = 0xFFFD;
constexpr char kAnsiDefaultChar = '?';

std::mutex g_codesetMutex;
std::string g_testCodeset;

// The set a call to setlocale(LC_CTYPE, "") would choose, read without changing
// the process locale. The bare C locale (no locale chosen at all) reports ASCII;
// the program runs with a UTF-8 character type then (Qt switches to one), so its
// ANSI texts are UTF-8 as well.
std::string LocaleCodeset()
{
    std::string name;
    if (locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0))) {
        name = nl_langinfo_l(CODESET, loc);
        freelocale(loc);
    }
    if (name.empty() || name == "ANSI_X3.4-1968" || name == "ASCII")
        name = kUtf8;
    return name;
}

// One iconv descriptor for one conversion; descriptors are not shared between
// threads, so each conversion opens its own.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (ok())
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts the whole input. At a sequence iconv refuses, skip(in, left) tells
    // how many input bytes to pass over and `replacement` (already in the target
    // encoding) is written in their place.
    template <typename Skip>
    std::string Run(const char* data, size_t size, const std::string& replacement, Skip skip)
    {
        std::string out;
        if (!ok())
            return out;
        char* in = const_cast<char*>(data);
        size_t inLeft = size;
        char buffer[4096];
        while (inLeft > 0) {
            char* outPtr = buffer;
            size_t outLeft = sizeof buffer;
            const size_t rc = iconv(m_cd, &in, &inLeft, &outPtr, &outLeft);
            const int error = errno;
            out.append(buffer, static_cast<size_t>(outPtr - buffer));
            if (rc != static_cast<size_t>(-1) || error == E2BIG)
                continue;
            // EILSEQ, or EINVAL for a sequence cut off at the end: replace and go on.
            const size_t n = std::min(inLeft, std::max<size_t>(1, skip(in, inLeft)));
            in += n;
            inLeft -= n;
            out += replacement;
        }
        // Ends the shift state of a stateful set.
        while (true) {
            char* outPtr = buffer;
            size_t outLeft = sizeof buffer;
            const size_t rc = iconv(m_cd, nullptr, nullptr, &outPtr, &outLeft);
            const int error = errno;
            out.append(buffer, static_cast<size_t>(outPtr - buffer));
            if (rc != static_cast<size_t>(-1) || error != E2BIG)
                break;
        }
        return out;
    }

private:
    iconv_t m_cd;
};

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the longest start of a well-formed UTF-8 sequence at `p`, so that
// one bad sequence becomes one U+FFFD.
size_t InvalidUtf8Length(const char* p, size_t left)
{
    const auto* s = reinterpret_cast<const unsigned char*>(p);
    const unsigned char lead = s[0];
    size_t need;
    unsigned char lo = 0x80, hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        if (lead == 0xE0)
            lo = 0xA0;
        if (lead == 0xED)
            hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        if (lead == 0xF0)
            lo = 0x90;
        if (lead == 0xF4)
            hi = 0x8F;
    } else {
        return 1;
    }
    size_t n = 1;
    if (n < left && s[n] >= lo && s[n] <= hi) {
        ++n;
        while (n <= need && n < left && IsContinuation(s[n]))
            ++n;
    }
    return std::min(n, need);
}

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// UTF-16 with every unpaired surrogate replaced by U+FFFD.
std::u16string PairedOnly(const std::u16string& text)
{
    std::u16string out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        if (IsHigh(out[i]) && i + 1 < out.size() && IsLow(out[i + 1]))
            ++i;
        else if (IsHigh(out[i]) || IsLow(out[i]))
            out[i] = kReplacement;
    }
    return out;
}

std::u16string BytesToUtf16(const std::string& bytes)
{
    std::u16string out(bytes.size() / 2, u'\0');
    if (!out.empty())
        std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

std::string Utf16Bytes(const std::u16string& text)
{
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

} // namespace

std::string AnsiCodeSet()
{
    std::lock_guard lock(g_codesetMutex);
    if (!g_testCodeset.empty())
        return g_testCodeset;
    static const std::string localeSet = LocaleCodeset();
    return localeSet;
}

void SetAnsiCodeSetForTesting(const std::string& codeset)
{
    std::lock_guard lock(g_codesetMutex);
    g_testCodeset = codeset;
}

std::u16string Utf8ToUtf16(const std::string& utf8)
{
    Converter c(kUtf16, kUtf8);
    return BytesToUtf16(c.Run(utf8.data(), utf8.size(), Utf16Bytes(std::u16string(1, kReplacement)),
                              InvalidUtf8Length));
}

std::string Utf16ToUtf8(const std::u16string& utf16)
{
    const std::string bytes = Utf16Bytes(PairedOnly(utf16));
    Converter c(kUtf8, kUtf16);
    return c.Run(bytes.data(), bytes.size(), "\xEF\xBF\xBD", [](const char*, size_t) { return 2; });
}

std::u16string AnsiToUtf16(const std::string& ansi)
{
    const std::string set = AnsiCodeSet();
    Converter c(kUtf16, set.c_str());
    // Only a UTF-8 set has sequences worth keeping together; in a legacy set each
    // refused byte stands for itself.
    const bool utf8 = set == kUtf8 || set == "utf8";
    return BytesToUtf16(c.Run(ansi.data(), ansi.size(), Utf16Bytes(std::u16string(1, kReplacement)),
                              [utf8](const char* p, size_t left) { return utf8 ? InvalidUtf8Length(p, left) : 1; }));
}

std::string Utf16ToAnsi(const std::u16string& utf16)
{
    const std::string bytes = Utf16Bytes(PairedOnly(utf16));
    const std::string set = AnsiCodeSet();
    Converter c(set.c_str(), kUtf16);
    // A character the set cannot hold is one '?', a surrogate pair included.
    return c.Run(bytes.data(), bytes.size(), std::string(1, kAnsiDefaultChar), [](const char* p, size_t left) {
        char16_t u;
        std::memcpy(&u, p, 2);
        return IsHigh(u) && left >= 4 ? 4 : 2;
    });
}

struct CharsetDecoder::State {
    explicit State(const std::string& charset)
        : converter(kUtf8, charset.c_str()),
          sourceUtf8(strcasecmp(charset.c_str(), kUtf8) == 0 || strcasecmp(charset.c_str(), "utf8") == 0)
    {
    }
    Converter converter;
    bool sourceUtf8;
};

CharsetDecoder::CharsetDecoder(const std::string& charset) : m_state(std::make_unique<State>(charset)) {}

CharsetDecoder::~CharsetDecoder() = default;

bool CharsetDecoder::ok() const { return m_state->converter.ok(); }

std::string CharsetDecoder::ToUtf8(const std::string& bytes)
{
    const bool utf8 = m_state->sourceUtf8;
    return m_state->converter.Run(bytes.data(), bytes.size(), "\xEF\xBF\xBD", [utf8](const char* p, size_t left) {
        return utf8 ? InvalidUtf8Length(p, left) : 1;
    });
}

bool CharsetToUtf8(const std::string& bytes, const std::string& charset, std::string& utf8)
{
    CharsetDecoder decoder(charset);
    if (!decoder.ok())
        return false;
    utf8 = decoder.ToUtf8(bytes);
    return true;
}

std::string AnsiToUtf8(const std::string& ansi) { return Utf16ToUtf8(AnsiToUtf16(ansi)); }

std::string Utf8ToAnsi(const std::string& utf8) { return Utf16ToAnsi(Utf8ToUtf16(utf8)); }

} // namespace codepage
