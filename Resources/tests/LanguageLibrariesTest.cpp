// Every language library against the English one: the same ids, none empty,
// the placeholders, line structure, mnemonics and file filters the callers
// rely on; and every language's help pages, whole and linked only among
// themselves.
#include "Platform/Win/ResourceLibrary.h"
#include "PvMain/Languages.h"
#include "Resources/TextIds.h"
#include "Resources/tests/EnglishTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using englishtable::Entry;
using englishtable::kTable;

// The texts the callers cut at line breaks and take line by line: the views'
// titles and caption lines, the printout's status names, and the title read
// up to its first break. The header texts of the dialogs (a text whose id is
// a template's) and the command prompts (status text, then tooltip) are
// added where the test looks.
const std::set<unsigned> kSplitTexts = {
    textid::IDS_MAINFRAME_TITLE,      textid::IDS_TITLE_PHONEBOOK,    textid::IDS_TITLE_SMS,
    textid::IDS_TITLE_ORGANIZER,      textid::IDS_TITLE_CALL_RECORDS, textid::IDS_DETAIL_PHONEBOOK,
    textid::IDS_DETAIL_SMS,           textid::IDS_DETAIL_ORGANIZER,   textid::IDS_DETAIL_CALL_RECORDS,
    textid::IDS_PRINT_SMS_STATUS_NAMES,
};

// A command's prompt has the command's id: the main window's range and the
// standard commands' (exit, about).
bool IsCommandPrompt(unsigned id)
{
    return (id >= 40960 && id <= 41099) || (id >= 57600 && id <= 57699);
}

struct Language {
    std::string hex; // the folder's name
    unsigned lcid;
};

void PrintTo(const Language& l, std::ostream* os)
{
    *os << l.hex;
}

// The language folders of the source tree, each named by its LCID in hex.
std::vector<Language> LanguageFolders()
{
    std::vector<Language> out;
    for (const auto& entry : fs::directory_iterator(fs::path(SOURCE_ROOT) / "Resources/Lang")) {
        if (!entry.is_directory())
            continue;
        const std::string hex = entry.path().filename().string();
        out.push_back({hex, static_cast<unsigned>(std::stoul(hex, nullptr, 16))});
    }
    std::sort(out.begin(), out.end(), [](const Language& a, const Language& b) { return a.hex < b.hex; });
    return out;
}

std::shared_ptr<const CResourceLibrary> LoadOrFail(const std::string& path)
{
    std::string error;
    auto library = CResourceLibrary::Load(path, &error);
    EXPECT_TRUE(library) << path << ": " << error;
    return library;
}

std::shared_ptr<const CResourceLibrary> English()
{
    static const auto library = LoadOrFail(PVRES_PATH);
    return library;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line))
        out.push_back(line);
    if (!text.empty() && text.back() == '\n')
        out.emplace_back();
    return out;
}

// The printf conversions of a text, whole ("%d", "%02d", "%s"), in order;
// "%%" is no conversion.
std::vector<std::string> Conversions(const std::string& text)
{
    static const std::regex conversion("%(%|[-+ #0]*[0-9]*(\\.[0-9]+)?(ll|l|h)?[sdiuxXc])");
    std::vector<std::string> out;
    for (std::sregex_iterator it(text.begin(), text.end(), conversion), end; it != end; ++it)
        if (it->str() != "%%")
            out.push_back(it->str());
    return out;
}

bool HasStrayPercent(const std::string& text)
{
    static const std::regex stray("%(?!%|[-+ #0]*[0-9]*(\\.[0-9]+)?(ll|l|h)?[sdiuxXc])");
    return std::regex_search(text, stray);
}

// Mnemonic marks: a single '&' ("&&" is a literal ampersand).
int Mnemonics(const std::string& text)
{
    int count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (i + 1 < text.size() && text[i + 1] == '&')
            ++i;
        else
            ++count;
    }
    return count;
}

// A file filter's patterns ("*.vcf", "*") and separators ("|", ";;"), in order.
std::vector<std::string> FilterParts(const std::string& text)
{
    static const std::regex part("\\*(\\.[A-Za-z0-9]+)?|;;|\\|");
    std::vector<std::string> out;
    for (std::sregex_iterator it(text.begin(), text.end(), part), end; it != end; ++it)
        out.push_back(it->str());
    return out;
}

bool IsFilter(const std::string& english)
{
    return english.find(";;") != std::string::npos ||
           std::count(english.begin(), english.end(), '|') >= 2;
}

class LanguageLibraries : public ::testing::TestWithParam<Language> {
protected:
    void SetUp() override
    {
        english = English();
        ASSERT_TRUE(english);
        library = LoadOrFail(std::string(LANG_DIR) + "/PvR" + GetParam().hex + ".so");
        ASSERT_TRUE(library);
    }
    std::string Text(unsigned id) const
    {
        const char* text = library->FindText(id);
        return text ? text : "";
    }
    std::string EnglishText(unsigned id) const { return english->FindText(id); }

    std::shared_ptr<const CResourceLibrary> english;
    std::shared_ptr<const CResourceLibrary> library;
};

TEST_P(LanguageLibraries, IsTheLanguageOfItsFolderAndOneTheSetupOffers)
{
    EXPECT_EQ(library->LanguageId(), GetParam().lcid);
    EXPECT_EQ(fs::path(library->Path()).filename().string(),
              fs::path(LanguageLibraryPath(".", static_cast<int>(GetParam().lcid))).filename().string());
    const auto offered = Languages();
    EXPECT_TRUE(std::any_of(offered.begin(), offered.end(),
                            [&](const LanguageEntry& l) { return l.lcid == static_cast<int>(GetParam().lcid); }))
        << GetParam().hex << " is not in the setup's language list";
    EXPECT_NE(GetParam().lcid, kEnglishLanguageId);
}

TEST_P(LanguageLibraries, HasEveryEnglishTextAndNoOther)
{
    EXPECT_EQ(library->Tables().textCount, english->Tables().textCount);
    for (const Entry& e : kTable) {
        const char* text = library->FindText(e.id);
        ASSERT_NE(text, nullptr) << e.name << " (" << e.id << ") is missing";
        EXPECT_STRNE(text, "") << e.name;
    }
    std::set<unsigned> ids;
    const RES_TABLES& tables = library->Tables();
    for (uint32_t i = 0; i < tables.textCount; ++i) {
        EXPECT_TRUE(ids.insert(tables.texts[i].id).second) << "id " << tables.texts[i].id << " twice";
        EXPECT_NE(english->FindText(tables.texts[i].id), nullptr) << "id " << tables.texts[i].id << " is not English's";
    }
}

TEST_P(LanguageLibraries, FormatsTakeTheSameValuesInTheSameOrder)
{
    for (const Entry& e : kTable) {
        const std::string text = Text(e.id);
        EXPECT_EQ(Conversions(text), Conversions(EnglishText(e.id))) << e.name << ": " << text;
        EXPECT_FALSE(HasStrayPercent(text)) << e.name << ": " << text;
    }
}

TEST_P(LanguageLibraries, SplitTextsKeepTheirLinesAndEachLineItsValues)
{
    for (const Entry& e : kTable) {
        const bool header = !english->FindDialog(e.id).empty();
        if (!header && !kSplitTexts.contains(e.id) && !IsCommandPrompt(e.id))
            continue;
        const auto lines = Lines(Text(e.id));
        const auto englishLines = Lines(EnglishText(e.id));
        ASSERT_EQ(lines.size(), englishLines.size()) << e.name << ": " << Text(e.id);
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(Conversions(lines[i]), Conversions(englishLines[i])) << e.name << " line " << i;
            EXPECT_EQ(lines[i].empty(), englishLines[i].empty()) << e.name << " line " << i;
        }
    }
}

TEST_P(LanguageLibraries, MnemonicsFiltersAndJoinedSpacesAreKept)
{
    for (const Entry& e : kTable) {
        const std::string text = Text(e.id);
        const std::string en = EnglishText(e.id);
        // Menu and button texts keep one mnemonic each.
        EXPECT_EQ(Mnemonics(text), Mnemonics(en)) << e.name << ": " << text;
        // File filters keep their patterns and separators.
        if (IsFilter(en)) {
            EXPECT_EQ(FilterParts(text), FilterParts(en)) << e.name << ": " << text;
        }
        // Texts that another text is joined to keep the blank at the joint.
        EXPECT_EQ(text.front() == ' ', en.front() == ' ') << e.name << ": '" << text << "'";
        EXPECT_EQ(text.back() == ' ', en.back() == ' ') << e.name << ": '" << text << "'";
    }
}

// The CSV import finds each kind's columns by their titles in the file and
// reads some cells by the texts they hold: within each set below no two
// texts of a language may be the same, or a column or value would be taken
// for another.
TEST_P(LanguageLibraries, CsvTitlesAndCellValuesOfAKindAreDistinct)
{
    using namespace textid;
    const std::vector<std::vector<unsigned>> sets = {
        // phonebook, SMS, schedule and anniversary, to-do, reserved call columns
        {IDS_COLUMN_NAME, IDS_COLUMN_MOBILE, IDS_COLUMN_HOME, IDS_COLUMN_OFFICE, IDS_COLUMN_FAX, IDS_COLUMN_OTHER,
         IDS_CSV_EMAIL, IDS_CSV_URL, IDS_CSV_MEMO},
        {IDS_COLUMN_NAME, IDS_COLUMN_MOBILE, IDS_CSV_DATE, IDS_CSV_MESSAGE, IDS_CSV_TYPE},
        {IDS_CSV_TYPE, IDS_CSV_DATE, IDS_CSV_ALARM_TIME, IDS_CSV_SUBJECT, IDS_CSV_ALARM, IDS_CSV_MEMO},
        {IDS_CSV_TYPE, IDS_CSV_TODO_ENABLE, IDS_CSV_TODO_STATE, IDS_CSV_TODO_LEVEL, IDS_CSV_TODO_UNTIL_STATE,
         IDS_CSV_ALARM, IDS_CSV_DATE, IDS_CSV_TODO_DONE_DATE, IDS_CSV_ALARM_TIME, IDS_CSV_SUBJECT, IDS_CSV_MEMO},
        {IDS_CSV_TYPE, IDS_CSV_DATE, IDS_CSV_ALARM_TIME, IDS_CSV_SUBJECT, IDS_COLUMN_MOBILE, IDS_CSV_ALARM,
         IDS_CSV_MEMO},
        // to-do cell values
        {IDS_CSV_LEVEL_0, IDS_CSV_LEVEL_1, IDS_CSV_LEVEL_2},
        {IDS_CSV_UNTIL_SET, IDS_CSV_UNTIL_CLEAR},
        {IDS_CSV_STATE_DONE, IDS_CSV_STATE_OPEN},
        {IDS_CSV_ENABLED, IDS_CSV_DISABLED},
    };
    for (const auto& set : sets) {
        std::map<std::string, unsigned> seen;
        for (unsigned id : set) {
            std::string key = Text(id);
            std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
            const auto [it, fresh] = seen.emplace(key, id);
            EXPECT_TRUE(fresh) << id << " and " << it->second << " are both \"" << Text(id) << "\"";
        }
    }
}

// The mnemonic of a text: the character after its single '&' (ASCII letters in
// lower case), empty when it has none.
std::string MnemonicKey(const std::string& text)
{
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        size_t length = 1;
        const auto lead = static_cast<unsigned char>(text[i + 1]);
        if (lead >= 0xF0)
            length = 4;
        else if (lead >= 0xE0)
            length = 3;
        else if (lead >= 0xC0)
            length = 2;
        std::string key = text.substr(i + 1, length);
        if (length == 1)
            key[0] = static_cast<char>(std::tolower(lead));
        return key;
    }
    return {};
}

// Within each menu and submenu the items a key reaches are told apart by
// their mnemonics wherever the English ones are, and the key names after a
// tab stay the English ones.
TEST_P(LanguageLibraries, MenusKeepDistinctMnemonicsAndTheirKeys)
{
    struct Level {
        std::map<std::string, unsigned> translated;
        bool englishDistinct = true;
        std::set<std::string> english;
        std::vector<std::string> clashes;
    };
    const RES_TABLES& tables = library->Tables();
    std::vector<Level> levels;
    auto note = [&](unsigned textId) {
        if (levels.empty() || textId == 0)
            return;
        const std::string text = Text(textId);
        const std::string en = EnglishText(textId);
        const auto tab = en.find('\t');
        if (tab != std::string::npos) {
            const auto own = text.find('\t');
            EXPECT_NE(own, std::string::npos) << textId << ": " << text;
            if (own != std::string::npos) {
                EXPECT_EQ(text.substr(own), en.substr(tab)) << textId << ": " << text;
            }
        }
        Level& level = levels.back();
        const std::string enKey = MnemonicKey(en);
        if (!enKey.empty() && !level.english.insert(enKey).second)
            level.englishDistinct = false;
        const std::string key = MnemonicKey(text);
        if (key.empty())
            return;
        const auto [it, fresh] = level.translated.emplace(key, textId);
        if (!fresh)
            level.clashes.push_back("'" + key + "' in " + Text(it->second) + " and " + text);
    };
    auto close = [&] {
        ASSERT_FALSE(levels.empty());
        if (levels.back().englishDistinct) {
            EXPECT_TRUE(levels.back().clashes.empty()) << ::testing::PrintToString(levels.back().clashes);
        }
        levels.pop_back();
    };
    for (uint32_t i = 0; i < tables.menuItemCount; ++i) {
        const RES_MENU_ITEM& item = tables.menuItems[i];
        switch (item.kind) {
        case RES_MENU_BEGIN:
            levels.clear();
            levels.emplace_back();
            break;
        case RES_MENU_POPUP:
            note(item.textId);
            levels.emplace_back();
            break;
        case RES_MENU_COMMAND:
            note(item.textId);
            break;
        case RES_MENU_END:
            close();
            break;
        default:
            break;
        }
    }
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Where the elements of a page do not nest (an end tag that closes another
// element, or elements left open), else empty.
std::string TagNesting(const std::string& html)
{
    static const std::regex tag("<(/?)([A-Za-z][A-Za-z0-9]*)[^>]*>");
    static const std::set<std::string> empty = {"meta", "link", "br", "img", "hr", "wbr"};
    std::vector<std::string> open;
    for (std::sregex_iterator it(html.begin(), html.end(), tag), end; it != end; ++it) {
        std::string name = (*it)[2];
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        if (empty.contains(name))
            continue;
        if ((*it)[1].length() == 0) {
            open.push_back(name);
        } else if (open.empty() || open.back() != name) {
            return "</" + name + "> closes " + (open.empty() ? std::string("nothing") : "<" + open.back() + ">");
        } else {
            open.pop_back();
        }
    }
    return open.empty() ? "" : "<" + open.back() + "> is not closed";
}

const char* const kHelpPages[] = {"index.html", "phonebook.html", "sms.html", "files.html", "importexport.html"};

// The help of one language: the five pages in the source and next to the
// programs with the style sheet, each page plain HTML in UTF-8 whose links
// and images all lead to pages (and their anchors) of the same folder.
void ExpectHelpOf(const std::string& hex)
{
    const fs::path source = fs::path(SOURCE_ROOT) / "Resources/Help" / hex;
    const fs::path installed = fs::path(HELP_DIR) / hex;
    EXPECT_TRUE(fs::is_regular_file(installed / "style.css")) << installed;
    static const std::regex link("(href|src)\\s*=\\s*\"([^\"]*)\"", std::regex::icase);
    static const std::regex script("<script|javascript:|<iframe|<object|<embed", std::regex::icase);
    for (const char* page : kHelpPages) {
        const fs::path path = source / page;
        ASSERT_TRUE(fs::is_regular_file(path)) << path;
        EXPECT_EQ(ReadFile(installed / page), ReadFile(path)) << installed / page << " is not the source's";
        const std::string html = ReadFile(path);
        EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u) << path;
        EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos) << path;
        EXPECT_NE(html.find("href=\"style.css\""), std::string::npos) << path;
        EXPECT_FALSE(std::regex_search(html, script)) << path;
        EXPECT_NE(html.find("<title>"), std::string::npos) << path;
        EXPECT_EQ(TagNesting(html), "") << path;
        for (std::sregex_iterator it(html.begin(), html.end(), link), end; it != end; ++it) {
            const std::string target = (*it)[2];
            const auto hash = target.find('#');
            const std::string file = target.substr(0, hash);
            const std::string anchor = hash == std::string::npos ? "" : target.substr(hash + 1);
            ASSERT_FALSE(target.empty()) << path;
            EXPECT_EQ(file.find_first_of("/\\:"), std::string::npos) << path << " links outside its folder: " << target;
            const fs::path linked = file.empty() ? path : source / file;
            if (file != "style.css") {
                ASSERT_TRUE(fs::is_regular_file(linked)) << path << " links to a missing " << target;
            }
            if (!anchor.empty()) {
                EXPECT_NE(ReadFile(linked).find("id=\"" + anchor + "\""), std::string::npos)
                    << path << " links to a missing anchor " << target;
            }
        }
    }
}

TEST_P(LanguageLibraries, HelpHasItsPagesLinkedAmongThemselves)
{
    ExpectHelpOf(GetParam().hex);
}

TEST(EnglishHelp, HasItsPagesLinkedAmongThemselves)
{
    ExpectHelpOf("0409");
}

TEST(LanguageFolders, AreFourHexDigitsEachBuiltIntoItsLibrary)
{
    for (const Language& l : LanguageFolders()) {
        EXPECT_TRUE(std::regex_match(l.hex, std::regex("[0-9A-F]{4}"))) << l.hex;
        EXPECT_TRUE(fs::is_regular_file(fs::path(LANG_DIR) / ("PvR" + l.hex + ".so"))) << l.hex;
    }
}

std::string NameOf(const ::testing::TestParamInfo<Language>& info)
{
    return "Lang" + info.param.hex;
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, LanguageLibraries, ::testing::ValuesIn(LanguageFolders()), NameOf);

} // namespace
