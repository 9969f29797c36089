// A test language (locale 1031) whose every text is longer than the English
// one: each line gets a tail, so that a window that clips a longer translation
// shows it. The templates are the shared ones.
#include "Resources/LanguageTables.h"

#include <string>
#include <vector>

namespace {

struct EnglishText {
    uint32_t id;
    const char* text;
};

#define QUILLON_TEXT(name, id, english) {id, english},
const EnglishText kEnglish[] = {
#include "Resources/PvRes/AllTexts.inc"
};
#undef QUILLON_TEXT

constexpr size_t kCount = sizeof kEnglish / sizeof kEnglish[0];

// Every line of the text with " (ausführlich)" behind it.
std::string Lengthened(const std::string& text)
{
    std::string out;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        out += line.empty() ? line : line + " (ausf\xC3\xBChrlich)";
        if (end == std::string::npos)
            break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

const std::vector<std::string>& LongTexts()
{
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t;
        for (const auto& e : kEnglish)
            t.push_back(Lengthened(e.text));
        return t;
    }();
    return texts;
}

RES_TEXT kTexts[kCount];

const bool kFilled = [] {
    for (size_t i = 0; i < kCount; ++i)
        kTexts[i] = {kEnglish[i].id, LongTexts()[i].c_str()};
    return true;
}();

} // namespace

QUILLON_LANGUAGE_TABLES(1031, kTexts)
