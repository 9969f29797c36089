#pragma once
// The language resource library: a shared library that holds the user-visible
// texts (and later the dialog templates, menus and accelerator tables) of every
// deliverable for one language. It holds no code the system calls beyond one C
// function that hands out its tables.
//
// One library is the process's current one. It is switched at run time (a
// language change) and read from any thread; a reader holds the library it got,
// so the old one is unloaded only once the switch is done and the last reader
// has let it go.
#include "Platform/Win/WinApi.h"
#include "Platform/Win/WinTypes.h"

#include <cstdint>
#include <memory>
#include <string>

extern "C" {

// One text: its id and its UTF-8 text, NUL-terminated.
struct RES_TEXT {
    uint32_t id;
    const char* text;
};

// What a language library hands out. `size` is the size of the record the
// library was built with: tables added later (dialog templates, menus,
// accelerators) are appended at the end, and a reader uses a field only when
// `size` covers it, so older libraries keep loading.
struct RES_TABLES {
    uint32_t size;
    uint32_t languageId; // locale identifier, 1033 for English
    const RES_TEXT* texts;
    uint32_t textCount;
};

// The one function every language library exports under the name in
// kResourceTablesEntry.
using RES_TABLES_PROC = const RES_TABLES* (*)();

} // extern "C"

constexpr const char* kResourceTablesEntry = "QuillonResourceTables";

// The English library's file name and the other languages' ("LANG/PvR0407.so"),
// relative to the installation folder.
constexpr WORD kEnglishLanguageId = 1033;
WIN_API std::string ResourceLibraryFileName(WORD languageId);

class WIN_API CResourceLibrary {
public:
    // Loads the shared library at `path` and reads its tables. Null when the file
    // is missing, is no shared library or exports no tables; `error` then says
    // why.
    static std::shared_ptr<const CResourceLibrary> Load(const std::string& path, std::string* error = nullptr);
    // A library over tables already in memory (a program that links its texts
    // in, and tests). The tables must outlive the object.
    static std::shared_ptr<const CResourceLibrary> FromTables(const RES_TABLES* tables);

    ~CResourceLibrary();
    CResourceLibrary(const CResourceLibrary&) = delete;
    CResourceLibrary& operator=(const CResourceLibrary&) = delete;

    const std::string& Path() const { return m_path; }
    uint32_t LanguageId() const { return m_tables->languageId; }
    const RES_TABLES& Tables() const { return *m_tables; }

    // The UTF-8 text of an id, or null when the library has none. The pointer
    // stays valid while this object lives.
    const char* FindText(uint32_t id) const;

private:
    CResourceLibrary(void* handle, const RES_TABLES* tables, std::string path);

    void* m_handle;
    const RES_TABLES* m_tables;
    std::string m_path;
    // Ids with their texts in id order, built at load so that a library with an
    // unsorted table still answers.
    std::unique_ptr<RES_TEXT[]> m_index;
};

// The current library, null while none is set.
WIN_API std::shared_ptr<const CResourceLibrary> CurrentResourceLibrary();
// Makes `library` the current one (null for none) and returns the previous one.
WIN_API std::shared_ptr<const CResourceLibrary> SetCurrentResourceLibrary(std::shared_ptr<const CResourceLibrary> library);
// The text of an id from the current library: true and the UTF-8 text, or false
// and an empty text when there is no library or it lacks the id.
WIN_API bool LoadResourceText(uint32_t id, std::string& text);
