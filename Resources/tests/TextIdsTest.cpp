// PvRes against the code: every text id the deliverables ask for is in the
// English library, with a text whose placeholders fit its callers.
#include "Platform/Win/ResourceLibrary.h"
#include "Resources/TextIds.h"
#include "Resources/tests/EnglishTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

namespace {

using englishtable::Entry;
using englishtable::kTable;

std::shared_ptr<const CResourceLibrary> English()
{
    std::string error;
    auto library = CResourceLibrary::Load(PVRES_PATH, &error);
    EXPECT_TRUE(library) << error;
    return library;
}

// The printf conversions of a text, in order ("%s%d"); "%%" is no conversion.
std::string Conversions(const std::string& text)
{
    static const std::regex conversion("%(%|[-+ #0]*[0-9]*(l|ll|h)?[sdiuxXc])");
    std::string out;
    for (std::sregex_iterator it(text.begin(), text.end(), conversion), end; it != end; ++it) {
        const std::string c = it->str();
        if (c != "%%")
            out += "%" + std::string(1, c.back());
    }
    return out;
}

TEST(PvResTest, EveryIdOfTheTablesHasAnEnglishText)
{
    const auto library = English();
    ASSERT_TRUE(library);
    EXPECT_EQ(library->LanguageId(), kEnglishLanguageId);
    EXPECT_EQ(library->Tables().textCount, std::size(kTable));
    std::set<unsigned> ids;
    std::set<std::string> names;
    for (const Entry& e : kTable) {
        EXPECT_TRUE(ids.insert(e.id).second) << "id " << e.id << " is in two tables";
        EXPECT_TRUE(names.insert(e.name).second) << e.name << " names two ids";
        const char* text = library->FindText(e.id);
        ASSERT_NE(text, nullptr) << e.name;
        EXPECT_STRNE(text, "") << e.name;
    }
}

TEST(PvResTest, FormatTextsTakeWhatTheirCallersPass)
{
    // Every '%' of a text is a conversion its caller fills or a "%%".
    const auto library = English();
    ASSERT_TRUE(library);
    static const std::regex stray("%(?!%|[-+ #0]*[0-9]*(l|ll|h)?[sdiuxXc])");
    for (const Entry& e : kTable) {
        const std::string text = library->FindText(e.id);
        EXPECT_FALSE(std::regex_search(text, stray)) << e.name << ": " << text;
    }
    // The texts that are formats, with what their callers pass.
    const std::map<unsigned, std::string> formats = {
        {textid::IDS_SMS_NOT_ENOUGH_ROOM, "%d"}, // free places in the store
        {textid::IDS_PHONEBOOK_CAPACITY, "%d"},  // the store's total capacity
        {textid::IDS_NUMBER_TOO_LONG, "%d"},     // 20
        {textid::IDS_TOO_MANY_RECIPIENTS, "%d"}, // 10
        {textid::IDS_STORE_CAPACITY, "%d"},      // the store's message capacity
        {textid::IDS_RELOAD_PROGRESS, "%s%s"},   // store name, kind name
        {textid::IDS_RELOAD_FAILED, "%s%s"},     // kind name, store name
        {textid::IDS_DETAIL_PHONEBOOK, "%d%d%d%d%d"},
        {textid::IDS_DETAIL_SMS, "%d%d%d%d%d%d%d%d%d%d%d%d%d%d"},
        {textid::IDS_DETAIL_ORGANIZER, "%d%d%d%d%d%d"},
        {textid::IDS_DETAIL_CALL_RECORDS, "%d%d%d%d%d%d%d%d%d"},
        {textid::IDS_FM_NAME_SHORTENED, "%d"},  // the folder's maximum name length
        {textid::IDS_FM_PROPERTIES, "%s%s%s%s%s"}, // path, type, size, modified, permissions
        {textid::IDS_FM_UNSAFE_PHONE_NAME, "%s"}, // the phone file's name
        {textid::IDS_FM_UNSAFE_PC_NAME, "%s"},    // the PC file's name
        {textid::IDS_IE_RECORD_COUNTER, "%d%d"}, // record number from 1, number of rows
        {textid::IDS_IE_IMPORT_TALLY, "%d%d"},   // rows saved, rows not saved
        {textid::IDS_IE_NOTICES_NOT_SHOWN, "%d"}, // notices not shown in an import
        {textid::IDS_IE_REPLACE_FILE, "%s"},     // the file's path
        {textid::IDS_NEWMSG_LINK_LOST, "%d%d"},  // messages sent, recipients
        {textid::IDS_HELP_MISSING, "%s"},        // the help file's path
        {textid::IDS_PROGRAM_NOT_STARTED, "%s"}, // the program's path
    };
    for (const Entry& e : kTable) {
        const auto it = formats.find(e.id);
        const std::string expected = it == formats.end() ? "" : it->second;
        EXPECT_EQ(Conversions(library->FindText(e.id)), expected) << e.name;
    }
}

// The views take line kind + 1 of their title and detail texts (line 0 when
// no kind is selected), and each detail line is a format of its own: every
// line must be there, not empty, with the values its kind passes.
TEST(PvResTest, ViewTextsHaveOneLinePerKindWithItsValues)
{
    const auto library = English();
    ASSERT_TRUE(library);
    struct Lines {
        unsigned id;
        std::vector<std::string> conversions;
    };
    const Lines cases[] = {
        // all; PC rows; phone used, total; SIM used, total
        {textid::IDS_DETAIL_PHONEBOOK, {"", "%d", "%d%d", "%d%d"}},
        // all; PC unread, read, unsent, sent; phone and SIM the same and the capacity
        {textid::IDS_DETAIL_SMS, {"", "%d%d%d%d", "%d%d%d%d%d", "%d%d%d%d%d"}},
        // all; PC and phone today, past, future
        {textid::IDS_DETAIL_ORGANIZER, {"", "%d%d%d", "%d%d%d"}},
        // all three used counts; missed as it stands; hours, minutes, seconds twice
        {textid::IDS_DETAIL_CALL_RECORDS, {"%d%d%d", "", "%d%d%d", "%d%d%d"}},
        {textid::IDS_TITLE_PHONEBOOK, {"", "", "", ""}},
        {textid::IDS_TITLE_SMS, {"", "", "", ""}},
        {textid::IDS_TITLE_ORGANIZER, {"", "", ""}},
        {textid::IDS_TITLE_CALL_RECORDS, {"", "", "", ""}},
        // the printout's status names, by SMSTYPE 0 to 8
        {textid::IDS_PRINT_SMS_STATUS_NAMES, {"", "", "", "", "", "", "", "", ""}},
    };
    for (const Lines& c : cases) {
        const char* text = library->FindText(c.id);
        ASSERT_NE(text, nullptr) << c.id;
        std::vector<std::string> lines;
        std::stringstream in(text);
        for (std::string line; std::getline(in, line, '\n');)
            lines.push_back(line);
        ASSERT_EQ(lines.size(), c.conversions.size()) << c.id << ": " << text;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_FALSE(lines[i].empty()) << c.id << " line " << i;
            EXPECT_EQ(Conversions(lines[i]), c.conversions[i]) << c.id << " line " << i << ": " << lines[i];
        }
    }
}

// Ids written as numbers in the deliverables' sources (outside their tests)
// must be in PvRes as well as the named ones.
TEST(PvResTest, EveryIdTheSourcesAskForIsInPvRes)
{
    const auto library = English();
    ASSERT_TRUE(library);
    static const std::regex literalId(
        R"((?:LoadLocaleString\s*\([^,()]+,\s*|AfxMessageBox2\s*\(\s*|LoadResourceText\s*\(\s*|StatusMessage\s*\(\s*)(\d+)\b)");
    static const std::regex namedId(R"(textid::(\w+))");
    std::set<std::string> names;
    for (const Entry& e : kTable)
        names.insert(e.name);
    namespace fs = std::filesystem;
    size_t files = 0;
    for (auto it = fs::recursive_directory_iterator(SOURCE_ROOT); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        if (it->is_directory()) {
            // Build folders, hidden folders and the tests (which ask for missing ids on purpose).
            if (name.rfind("build", 0) == 0 || name.rfind(".", 0) == 0 || name == "tests")
                it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file())
            continue;
        const std::string ext = path.extension().string();
        if (ext != ".cpp" && ext != ".h")
            continue;
        std::ifstream in(path);
        std::stringstream buffer;
        buffer << in.rdbuf();
        const std::string source = buffer.str();
        ++files;
        for (std::sregex_iterator m(source.begin(), source.end(), literalId), end; m != end; ++m) {
            const unsigned id = static_cast<unsigned>(std::stoul((*m)[1]));
            EXPECT_NE(library->FindText(id), nullptr) << path << " asks for text " << id;
        }
        for (std::sregex_iterator m(source.begin(), source.end(), namedId), end; m != end; ++m)
            EXPECT_TRUE(names.count((*m)[1])) << path << " asks for " << (*m)[1];
    }
    EXPECT_GT(files, 0u);
}

} // namespace
