#pragma once
// The language resource library: a shared library that holds the user-visible
// texts, the dialog templates, the menus and the accelerator tables of every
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
#include <span>
#include <string>
#include <vector>

extern "C" {

// One text: its id and its UTF-8 text, NUL-terminated.
struct RES_TEXT {
    uint32_t id;
    const char* text;
};

// Dialog templates. A template is a run of items: a RES_ITEM_DIALOG record that
// opens it, then layout and control items in the order of the dialog's tab
// chain, up to the next RES_ITEM_DIALOG. Layouts nest: a box, a grid or a group
// box opens a layout that RES_ITEM_END closes. The positions are layout cells,
// not coordinates, so a longer translation makes its control wider instead of
// clipped. The layout is the same in every language; only texts differ.
enum RES_ITEM_KIND : uint16_t {
    RES_ITEM_DIALOG = 1,   // id: template id; textId: caption; width/height: minimum client size
    RES_ITEM_VBOX = 2,     // layouts: opened here, closed by RES_ITEM_END
    RES_ITEM_HBOX = 3,
    RES_ITEM_GRID = 4,     // children take row, column and spans
    RES_ITEM_END = 5,
    RES_ITEM_STRETCH = 6,  // width: the stretch factor (0 counts as 1)
    RES_ITEM_SPACING = 7,  // width: pixels at 96 dpi
    // Controls.
    RES_ITEM_STATIC = 20,      // a text (textId) or, with imageId, a picture
    RES_ITEM_BUTTON = 21,      // push button
    RES_ITEM_CHECKBOX = 22,
    RES_ITEM_RADIO = 23,       // RES_STYLE_GROUP starts a new radio group
    RES_ITEM_GROUPBOX = 24,    // a frame with a caption; opens a vertical layout, or a grid with RES_STYLE_GRID
    RES_ITEM_EDIT = 25,        // one line; RES_STYLE_MULTILINE for several
    RES_ITEM_COMBOBOX = 26,    // editable; RES_STYLE_DROPLIST for a list to choose from only
    RES_ITEM_LISTBOX = 27,
    RES_ITEM_LISTVIEW = 28,    // a list with columns (report view)
    RES_ITEM_TREEVIEW = 29,
    RES_ITEM_PROGRESS = 30,
    RES_ITEM_DATETIME = 31,    // RES_STYLE_DATE, RES_STYLE_TIME or both
    RES_ITEM_CUSTOM = 32,      // a place the dialog fills with a control of its own class
};

enum RES_STYLE : uint32_t {
    RES_STYLE_DISABLED = 1u << 0,
    RES_STYLE_HIDDEN = 1u << 1,
    RES_STYLE_GROUP = 1u << 2,      // starts a radio group
    RES_STYLE_DEFAULT = 1u << 3,    // the default push button
    RES_STYLE_PASSWORD = 1u << 4,
    RES_STYLE_NUMBER = 1u << 5,     // digits only
    RES_STYLE_READONLY = 1u << 6,
    RES_STYLE_MULTILINE = 1u << 7,  // edits; on a static, word wrap
    RES_STYLE_RIGHT = 1u << 8,      // text aligned right
    RES_STYLE_CENTER = 1u << 9,
    RES_STYLE_DROPLIST = 1u << 10,
    RES_STYLE_GRID = 1u << 11,      // a group box laid out as a grid
    RES_STYLE_DATE = 1u << 12,
    RES_STYLE_TIME = 1u << 13,
    RES_STYLE_SORT = 1u << 14,      // list boxes and combo boxes keep their items sorted
    RES_STYLE_NOTABSTOP = 1u << 15,
    RES_STYLE_CHECKBOXES = 1u << 16, // list views and trees with check boxes
    RES_STYLE_SINGLESEL = 1u << 17,  // list views: one row at a time
    RES_STYLE_SUNKEN = 1u << 18,     // statics with a sunken frame
};

struct RES_DIALOG_ITEM {
    uint32_t id;          // control id (0 for none), or the template id on RES_ITEM_DIALOG
    uint16_t kind;        // RES_ITEM_KIND
    uint16_t row;         // cell in a grid
    uint16_t column;
    uint16_t rowSpan;     // 0 counts as 1
    uint16_t columnSpan;
    uint16_t width;       // minimum width in average characters of the dialog font; 0: the control's own
    uint16_t height;      // minimum height in lines; 0: the control's own
    uint32_t textId;      // caption text, 0 for none
    uint32_t imageId;     // bitmap or icon, 0 for none
    uint32_t style;       // RES_STYLE bits
};

// Menus: a run of items opened by RES_MENU_BEGIN (id: the menu id). RES_MENU_POPUP
// opens a submenu closed by RES_MENU_END; the run ends with RES_MENU_END too.
enum RES_MENU_KIND : uint16_t {
    RES_MENU_BEGIN = 1,
    RES_MENU_POPUP = 2,
    RES_MENU_COMMAND = 3,
    RES_MENU_SEPARATOR = 4,
    RES_MENU_END = 5,
};

struct RES_MENU_ITEM {
    uint32_t id;       // the menu id on RES_MENU_BEGIN, else the command id (0 for a popup)
    uint16_t kind;     // RES_MENU_KIND
    uint16_t flags;    // RES_MENU_DEFAULT
    uint32_t textId;
};
constexpr uint16_t RES_MENU_DEFAULT = 1; // the item shown in bold, run by a double click

// Accelerators: one key of a table each; keys in Qt's portable form ("Ctrl+C", "Del", "F5").
struct RES_ACCEL {
    uint32_t tableId;
    uint32_t commandId;
    const char* keys;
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
    // Since the dialog templates: every table's items, one after another.
    const RES_DIALOG_ITEM* dialogItems;
    uint32_t dialogItemCount;
    const RES_MENU_ITEM* menuItems;
    uint32_t menuItemCount;
    const RES_ACCEL* accelerators;
    uint32_t acceleratorCount;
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

    // The items of a template, a menu or an accelerator table: from its opening
    // record (RES_ITEM_DIALOG, RES_MENU_BEGIN) to the last item before the next
    // one opens; all keys of an accelerator table. Empty when the library lacks
    // the id or was built before the table existed.
    std::span<const RES_DIALOG_ITEM> FindDialog(uint32_t id) const;
    std::span<const RES_MENU_ITEM> FindMenu(uint32_t id) const;
    std::vector<RES_ACCEL> FindAccelerators(uint32_t tableId) const;

private:
    CResourceLibrary(void* handle, const RES_TABLES* tables, std::string path);

    void* m_handle;
    const RES_TABLES* m_tables;
    std::string m_path;
    // Ids with their texts in id order, built at load so that a library with an
    // unsorted table still answers.
    std::unique_ptr<RES_TEXT[]> m_index;
    // Where each template and each menu starts and how many items it has.
    struct Run {
        uint32_t id;
        uint32_t first;
        uint32_t count;
    };
    std::vector<Run> m_dialogs;
    std::vector<Run> m_menus;
};

// The current library, null while none is set.
WIN_API std::shared_ptr<const CResourceLibrary> CurrentResourceLibrary();
// Makes `library` the current one (null for none) and returns the previous one.
WIN_API std::shared_ptr<const CResourceLibrary> SetCurrentResourceLibrary(std::shared_ptr<const CResourceLibrary> library);
// The text of an id from the current library: true and the UTF-8 text, or false
// and an empty text when there is no library or it lacks the id.
WIN_API bool LoadResourceText(uint32_t id, std::string& text);
