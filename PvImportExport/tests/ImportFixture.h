#pragma once
// What the import/export tests share: a language library, the message boxes
// the user would see, the progress window's messages, a local store that takes
// every row (or refuses the ones it is told to), the collections empty before
// and after, and a folder for the files.
#include "PvImportExport/IEController.h"
#include "PvImportExport/IEProgress.h"

#include "PvData/Document.h"
#include "PvData/LocalStore.h"
#include "PvData/Phonebook.h"
#include "PvData/PimStore.h"
#include "PvData/Sms.h"
#include "Platform/Win/MessageBox.h"
#include "Platform/Win/ResourceLibrary.h"
#include "PvLib/LocaleText.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace test {

// The PC side of the collections: every add taken, except the n-th ones
// named in refuse (counted from 1).
class TakingStore : public IPimStore {
public:
    PimRowResult Load(PVDATATYPE, const std::function<void(std::unique_ptr<CPvItem>)>&) override { return PimRowResult::Done; }
    PimRowResult Add(const CPvItem&) override { return refuse.count(++adds) ? PimRowResult::Failed : PimRowResult::Done; }
    PimRowResult Rewrite(const CPvItem&) override { return PimRowResult::Done; }
    PimRowResult Delete(PVDATATYPE, long) override { return PimRowResult::Done; }

    std::set<int> refuse;
    int adds = 0;
};

struct Box {
    std::string text;
    std::string caption;
    UINT type;
};

struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Message&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Message& m)
{
    return out << "{0x" << std::hex << m.message << std::dec << "," << m.wParam << "," << m.lParam << "}";
}

// A load that nobody watches.
class QuietObserver : public CLoadObserver {
public:
    bool IsCancelled() override { return false; }
    void Report(const ReloadProgress&) override {}
    bool AskPassword(std::string&) override { return false; }
};

class ImportEnvironment {
public:
    explicit ImportEnvironment(const char* library = PVRES_PATH)
    {
        controller.SetDocument(&doc);
        language_ = CResourceLibrary::Load(library);
        SetCurrentResourceLibrary(language_);
        previous_ = SetMessageBoxHandler([this](HWND, const std::string& text, const std::string& caption, UINT type) {
            boxes.push_back({text, caption, type});
            return IDOK;
        });
        PvDataSetPimStore(&store);
        Reset();
        controller.SetProgressWindow(progress.GetSafeHwnd());
    }
    ~ImportEnvironment()
    {
        Reset();
        PvDataSetPimStore(nullptr);
        SetMessageBoxHandler(previous_);
        SetCurrentResourceLibrary(nullptr);
    }

    // The collections of every kind the files carry.
    static std::vector<CPvCollection*> Collections()
    {
        return {&CPhonebook::Instance(), &CSMS::Instance(),         &CSchedule::Instance(),
                &CAnniversary::Instance(), &CReservedCall::Instance(), &CToDoList::Instance()};
    }

    static void Reset()
    {
        for (CPvCollection* c : Collections()) {
            c->RemoveAllItems(STORAGE_ALL);
            for (STORAGE s : {STORAGE_PC, STORAGE_PHONE, STORAGE_SIM})
                c->SetLoadState(s, LOADSTATE_NOT_LOADED);
        }
    }

    static std::string Text(unsigned id)
    {
        std::string t;
        LoadLocaleString(t, id);
        return t;
    }

    // The PC items of a collection, in list order.
    template <typename T>
    static std::vector<T*> Pc(const CPvCollection& collection)
    {
        std::vector<T*> items;
        for (const auto& item : collection.Items()) {
            if (item->GetStorage() == STORAGE_PC)
                items.push_back(static_cast<T*>(item.get()));
        }
        return items;
    }

    // A new PC item listed through its collection, as the user's own.
    template <typename T>
    static T* Add(std::unique_ptr<T> item)
    {
        T* raw = item.get();
        EXPECT_TRUE(CPvItem::Save(item));
        return raw;
    }

    // The file at path exported as the category.
    void Export(int category, const std::string& path)
    {
        controller.SetCategoryInfo(category);
        controller.SetPathInfo(path);
        controller.CSVExport();
    }
    // The file at path read as the category; with save the rows imported.
    CIECSV& Import(int category, const std::string& path, bool save = true)
    {
        controller.SetCategoryInfo(category);
        controller.SetPathInfo(path);
        controller.GetCSV().CSVImport();
        if (save)
            controller.GetCSV().SaveImportedData();
        return controller.GetCSV();
    }
    std::string File(const std::string& name, const std::string& bytes)
    {
        std::string path = dir / name;
        TempDir::writeFile(path, bytes);
        return path;
    }

    // The local store on a real file ("PIM.db" in the test's folder) in place
    // of the one that takes everything; every kind's PC side loaded from it.
    void UseRealStore()
    {
        ASSERT_TRUE(real.Open((dir / "PIM.db").string()));
        PvDataSetPimStore(&real);
        ReloadFromStore();
    }
    // Every kind emptied and read again from the store.
    void ReloadFromStore()
    {
        Reset();
        QuietObserver quiet;
        for (CPvCollection* c : Collections())
            ASSERT_TRUE(c->Load(STORAGE_PC, quiet));
    }

    TempDir dir{true};
    CPvDoc doc;
    TakingStore store;
    CPvLocalStore real;
    std::vector<Box> boxes;
    std::vector<Message> messages;
    CFunctionTarget progress{[this](UINT m, WPARAM w, LPARAM l) -> LRESULT {
        messages.push_back({m, w, l});
        return 0;
    }};
    CIEController controller;

private:
    std::shared_ptr<const CResourceLibrary> language_;
    MessageBoxHandler previous_;
};

// A date that is none.
inline COleDateTime Invalid()
{
    COleDateTime t;
    t.SetStatus(COleDateTime::invalid);
    return t;
}

// A date as the tests compare it.
inline std::string Date(const COleDateTime& d)
{
    return d.GetStatus() == COleDateTime::valid ? d.Format("%Y-%m-%d %H:%M") : "not a date";
}

// Every field a file carries, for comparing items of any kind.
inline std::vector<std::string> Fields(const CPvItem& item)
{
    if (const auto* e = dynamic_cast<const CPhonebookItem*>(&item))
        return {e->GetName(), e->GetPhone(), e->GetHome(), e->GetOffice(), e->GetFax(), e->GetOther(),
                e->GetEmail(), e->GetURL(), e->GetMemo()};
    if (const auto* m = dynamic_cast<const CSMSItem*>(&item))
        return {m->GetMessage(), m->GetPhone(), std::to_string(m->GetType()), Date(m->GetTime())};
    if (const auto* n = dynamic_cast<const COrganizerNoteItem*>(&item))
        return {n->GetSubject(), Date(n->GetDate()), n->GetAlarmFlag() ? "alarm" : "-", Date(n->GetAlarmTime()),
                n->GetMemo()};
    if (const auto* c = dynamic_cast<const CReservedCallItem*>(&item))
        return {c->GetName(), c->GetPhone(), Date(c->GetDate()), c->GetAlarmFlag() ? "alarm" : "-",
                Date(c->GetAlarmTime()), c->GetMemo()};
    if (const auto* t = dynamic_cast<const CToDoListItem*>(&item))
        return {t->GetSubject(), std::to_string(t->GetLevel()), t->GetEnable() ? "on" : "off",
                t->GetState() ? "done" : "open", t->GetUntilDateState() ? "due" : "-", t->GetAlarmFlag() ? "alarm" : "-",
                Date(t->GetWriteDate()), Date(t->GetDoneDate()), Date(t->GetUntilDate()), t->GetMemo()};
    return {};
}

inline std::vector<std::vector<std::string>> PcFields(const CPvCollection& c)
{
    std::vector<std::vector<std::string>> all;
    for (const CPvItem* item : ImportEnvironment::Pc<CPvItem>(c))
        all.push_back(Fields(*item));
    return all;
}

} // namespace test
