// The language table and the thread locale.
#include "PvMain/Languages.h"

#include "Platform/Win/ResourceLibrary.h"

#include <QLocale>

#include <atomic>
#include <filesystem>
#include <cstdlib>

namespace {

constexpr LanguageEntry kLanguages[] = {
    {"English", 1033},
    {"German", 1031},
    {"Chinese(Simplified)", 2052},
    {"Chinese(Traditional)", 1028},
    {"French", 1036},
    {"Italian", 1040},
    {"Spanish", 1034},
    {"Portuguese", 2070},
    {"Portuguese(Brazilian)", 1046},
    {"Dutch", 1043},
    {"Russian", 1049},
};

// Locale names by their language (and, where the language has two entries,
// territory) part.
struct LocaleName {
    const char* prefix;
    int lcid;
};
// The first match wins, so an entry with a territory must stand before its bare language:
// "zh_TW.UTF-8" gives 1028 through the first entry, while "zh_SG" passes the three territories and
// ends at "zh" with 2052.
constexpr LocaleName kLocaleNames[] = {
    {"zh_TW", 1028}, {"zh_HK", 1028}, {"zh_MO", 1028}, {"zh", 2052}, {"pt_BR", 1046}, {"pt", 2070},
    {"de", 1031},    {"fr", 1036},    {"it", 1040},    {"es", 1034}, {"nl", 1043},    {"ru", 1049},
    {"en", 1033},
};

// 0 means that no language has been settled yet; GetThreadLocale then works one out and stores it.
std::atomic<int> g_threadLocale{0};

int DesktopLanguage()
{
    // The locale the C library would take, then Qt's reading of the desktop.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // The first variable that is set and not empty decides, even if its language is not
        // listed: LC_ALL=C gives English although LANG may say de_DE.
        if (value && *value)
            return LanguageIdOfLocaleName(value);
    }
    return LanguageIdOfLocaleName(QLocale::system().name().toStdString());
}

} // namespace

std::span<const LanguageEntry> Languages() { return kLanguages; }

int LanguageIdOfLocaleName(const std::string& name)
{
    for (const LocaleName& entry : kLocaleNames) {
        const std::string prefix = entry.prefix;
        // A name shorter than the prefix differs here too, so the index prefix.size() below is
        // reached only with a name that is at least that long.
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        // "de" matches "de", "de_AT.UTF-8", not "dev".
        if (name.size() == prefix.size() || name[prefix.size()] == '_' || name[prefix.size()] == '.' ||
            name[prefix.size()] == '@' || name[prefix.size()] == '-')
            return entry.lcid;
    }
    return kEnglishLanguageId;
}

const char* LocaleNameOfLanguage(int lcid)
{
    // One full name per language, unlike the matching table above, where 1028 stands three times.
    static constexpr LocaleName kNames[] = {
        {"en_US", 1033}, {"de_DE", 1031}, {"zh_CN", 2052}, {"zh_TW", 1028}, {"fr_FR", 1036}, {"it_IT", 1040},
        {"es_ES", 1034}, {"pt_PT", 2070}, {"pt_BR", 1046}, {"nl_NL", 1043}, {"ru_RU", 1049},
    };
    for (const LocaleName& entry : kNames)
        if (entry.lcid == lcid)
            return entry.prefix;
    return "en_US";
}

int GetThreadLocale()
{
    int lcid = g_threadLocale.load();
    if (lcid == 0) {
        lcid = DesktopLanguage();
        int expected = 0;
        // If another thread has stored a language since the load, the exchange fails and puts that
        // value in expected; it wins, so both callers get the same answer.
        if (!g_threadLocale.compare_exchange_strong(expected, lcid))
            lcid = expected;
    }
    return lcid;
}

// Storing 0 makes the next GetThreadLocale read the desktop again.
void SetThreadLocale(int lcid) { g_threadLocale.store(lcid); }

std::string LanguageFolder(const std::string& folder)
{
    // The error_code forms report a failure instead of throwing, so a path that cannot be read
    // counts as no folder.
    std::error_code error;
    std::string chosen = folder;
    if (chosen.empty() || !std::filesystem::is_directory(chosen, error))
        chosen = std::filesystem::current_path(error).string();
    // "/opt/pv//" becomes "/opt/pv"; the size check keeps "/" from becoming empty.
    while (chosen.size() > 1 && chosen.back() == '/')
        chosen.pop_back();
    return chosen;
}

std::string LanguageLibraryPath(const std::string& folder, int lcid)
{
    return folder + "/" + ResourceLibraryFileName(static_cast<WORD>(lcid));
}
