/*
 * Finds texts, dialog templates, menus and accelerators by id in tables that a loaded shared
 * library hands out or that already sit in memory. Load and FromTables check the tables before an
 * object exists; the constructor then builds sorted indexes, so the text, dialog and menu lookups
 * are binary searches. The process-wide current library is a shared pointer behind a mutex.
 * LoadResourceText takes its own reference to it, so a switch on another thread cannot unload the
 * tables during a lookup.
 */
#include "Platform/Win/ResourceLibrary.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <dlfcn.h>
#include <mutex>

namespace {

std::mutex g_currentMutex;
std::shared_ptr<const CResourceLibrary> g_current;

// The smallest `size` that covers the text fields, and below it the one that covers the template
// fields. Both end at the last field, not at sizeof, so tail padding does not matter: with 8-byte
// pointers textCount sits at 16 and the limit is 20.
constexpr size_t kTextTablesEnd = offsetof(RES_TABLES, textCount) + sizeof(RES_TABLES::textCount);
constexpr size_t kTemplateTablesEnd = offsetof(RES_TABLES, acceleratorCount) + sizeof(RES_TABLES::acceleratorCount);

// The runs of a table whose runs each start with an item of kind `opener`, in id order.
template <class Item, class Run>
std::vector<Run> IndexRuns(const Item* items, uint32_t count, uint16_t opener)
{
    // Items before the first opener belong to no run. With opener 1, kinds 1,2,5,1,20 and template
    // ids 7 and 3 give {7,0,3} and {3,3,2}, which the sort turns round.
    std::vector<Run> runs;
    for (uint32_t i = 0; i < count; ++i) {
        if (items[i].kind == opener)
            runs.push_back({items[i].id, i, 0});
        if (!runs.empty())
            ++runs.back().count;
    }
    std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.id < b.id; });
    return runs;
}

template <class Run>
const Run* FindRun(const std::vector<Run>& runs, uint32_t id)
{
    auto it = std::lower_bound(runs.begin(), runs.end(), id, [](const Run& r, uint32_t v) { return r.id < v; });
    return it != runs.end() && it->id == id ? &*it : nullptr;
}

} // namespace

std::string ResourceLibraryFileName(WORD languageId)
{
    if (languageId == kEnglishLanguageId)
        return "PvRes.so";
    char name[32];
    std::snprintf(name, sizeof name, "LANG/PvR%04X.so", static_cast<unsigned>(languageId));
    return name;
}

CResourceLibrary::CResourceLibrary(void* handle, const RES_TABLES* tables, std::string path)
    : m_handle(handle), m_tables(tables), m_path(std::move(path))
{
    const uint32_t count = m_tables->texts ? m_tables->textCount : 0;
    m_index.reset(new RES_TEXT[count]);
    std::copy(m_tables->texts, m_tables->texts + count, m_index.get());
    // A stable sort with lower_bound means that of duplicate ids the first in the table wins.
    std::stable_sort(m_index.get(), m_index.get() + count,
                     [](const RES_TEXT& a, const RES_TEXT& b) { return a.id < b.id; });
    // The size is tested before the template fields are read, as an older library's record may end
    // before them.
    if (m_tables->size >= kTemplateTablesEnd) {
        if (m_tables->dialogItems)
            m_dialogs = IndexRuns<RES_DIALOG_ITEM, Run>(m_tables->dialogItems, m_tables->dialogItemCount, RES_ITEM_DIALOG);
        if (m_tables->menuItems)
            m_menus = IndexRuns<RES_MENU_ITEM, Run>(m_tables->menuItems, m_tables->menuItemCount, RES_MENU_BEGIN);
    }
}

CResourceLibrary::~CResourceLibrary()
{
    if (m_handle)
        dlclose(m_handle);
}

std::shared_ptr<const CResourceLibrary> CResourceLibrary::Load(const std::string& path, std::string* error)
{
    auto fail = [error](std::string why) {
        if (error)
            *error = std::move(why);
        return nullptr;
    };
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror may return null, which a std::string cannot be built from.
        const char* why = dlerror();
        return fail(why ? why : "cannot load " + path);
    }
    auto entry = reinterpret_cast<RES_TABLES_PROC>(dlsym(handle, kResourceTablesEntry));
    const RES_TABLES* tables = entry ? entry() : nullptr;
    if (!tables || tables->size < kTextTablesEnd || (!tables->texts && tables->textCount)) {
        // No object owns the handle yet, so it is closed here; after construction the destructor
        // does it.
        dlclose(handle);
        return fail(path + " holds no resource tables");
    }
    return std::shared_ptr<const CResourceLibrary>(new CResourceLibrary(handle, tables, path));
}

std::shared_ptr<const CResourceLibrary> CResourceLibrary::FromTables(const RES_TABLES* tables)
{
    if (!tables || tables->size < kTextTablesEnd || (!tables->texts && tables->textCount))
        return nullptr;
    return std::shared_ptr<const CResourceLibrary>(new CResourceLibrary(nullptr, tables, std::string()));
}

const char* CResourceLibrary::FindText(uint32_t id) const
{
    const RES_TEXT* begin = m_index.get();
    const RES_TEXT* end = begin + (m_tables->texts ? m_tables->textCount : 0);
    const RES_TEXT* it = std::lower_bound(begin, end, id, [](const RES_TEXT& t, uint32_t v) { return t.id < v; });
    return it != end && it->id == id ? it->text : nullptr;
}

std::span<const RES_DIALOG_ITEM> CResourceLibrary::FindDialog(uint32_t id) const
{
    const Run* run = FindRun(m_dialogs, id);
    return run ? std::span(m_tables->dialogItems + run->first, run->count) : std::span<const RES_DIALOG_ITEM>();
}

std::span<const RES_MENU_ITEM> CResourceLibrary::FindMenu(uint32_t id) const
{
    const Run* run = FindRun(m_menus, id);
    return run ? std::span(m_tables->menuItems + run->first, run->count) : std::span<const RES_MENU_ITEM>();
}

std::vector<RES_ACCEL> CResourceLibrary::FindAccelerators(uint32_t tableId) const
{
    std::vector<RES_ACCEL> keys;
    if (m_tables->size < kTemplateTablesEnd || !m_tables->accelerators)
        return keys;
    // Accelerators have no index, so each call scans the table. The copied records still point at
    // key strings in the library's memory and must not outlive it.
    for (uint32_t i = 0; i < m_tables->acceleratorCount; ++i) {
        if (m_tables->accelerators[i].tableId == tableId && m_tables->accelerators[i].keys)
            keys.push_back(m_tables->accelerators[i]);
    }
    return keys;
}

std::shared_ptr<const CResourceLibrary> CurrentResourceLibrary()
{
    std::lock_guard lock(g_currentMutex);
    return g_current;
}

std::shared_ptr<const CResourceLibrary> SetCurrentResourceLibrary(std::shared_ptr<const CResourceLibrary> library)
{
    std::lock_guard lock(g_currentMutex);
    // After the swap `library` holds the old one and goes to the caller, so its last release, and
    // with it dlclose, never runs under the lock.
    std::swap(g_current, library);
    return library;
}

bool LoadResourceText(uint32_t id, std::string& text)
{
    // This reference keeps the library loaded until the text has been copied out.
    const auto library = CurrentResourceLibrary();
    const char* found = library ? library->FindText(id) : nullptr;
    // An empty text counts as a missing one.
    if (!found || !*found) {
        text.clear();
        return false;
    }
    text = found;
    return true;
}
