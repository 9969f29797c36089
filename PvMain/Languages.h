#pragma once
// The languages the program offers, by locale identifier (LCID, the key of the
// language libraries' file names and of the "LCID" setting), and the thread
// locale: the language the program runs in, which the start-up and a language
// change set.
#include "PvMain/PvMainApi.h"

#include <span>
#include <string>

struct LanguageEntry {
    const char* name;   // shown as it stands in every language
    int lcid;
};

// The setup dialog's list, in its order.
PVMAIN_API std::span<const LanguageEntry> Languages();

// The identifier of a locale name ("de_DE.UTF-8", "pt_BR", "zh_TW"): one of the
// listed languages, else English (1033).
PVMAIN_API int LanguageIdOfLocaleName(const std::string& name);
// The locale name of a listed language ("de_DE" for 1031); English's for any
// other identifier.
PVMAIN_API const char* LocaleNameOfLanguage(int lcid);

// The thread locale: until it is set, the desktop's locale as one of the
// listed languages.
PVMAIN_API int GetThreadLocale();
PVMAIN_API void SetThreadLocale(int lcid);

// The language library of `lcid` in `folder` (no trailing separator):
// "<folder>/PvRes.so" for 1033, else "<folder>/LANG/PvR%04X.so".
PVMAIN_API std::string LanguageLibraryPath(const std::string& folder, int lcid);

// The folder the language libraries are looked for in: `folder` when it is an
// existing folder, else the current one; without trailing separators (the
// root stays itself).
PVMAIN_API std::string LanguageFolder(const std::string& folder);
