#pragma once
// What the data library's tests share: the English texts, the message boxes
// the user would see, a load observer and a local store that record what the
// library asks of them, and the handset online behind the real phone library.
#include "PvData/CallRecords.h"
#include "PvData/Collection.h"
#include "PvData/LoadObserver.h"
#include "PvData/LocalStore.h"
#include "PvData/Organizer.h"
#include "PvData/Phonebook.h"
#include "PvData/PimStore.h"
#include "PvData/PresetMsg.h"
#include "PvData/Sms.h"

#include "Platform/Win/MessageBox.h"
#include "Platform/Win/ResourceLibrary.h"
#include "PvLib/LocaleText.h"
#include "VLMGSMAPI/Basic.h"
#include "VLMGSMAPI/tests/OnlinePhone.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

inline bool operator==(const ReloadProgress& a, const ReloadProgress& b)
{
    return a.kind == b.kind && a.storage == b.storage && a.done == b.done && a.total == b.total;
}

inline std::ostream& operator<<(std::ostream& out, const ReloadProgress& p)
{
    return out << "{" << p.kind << "," << p.storage << "," << p.done << "," << p.total << "}";
}

namespace test {

// The load observer of a test: every record in order, cancelled from the n-th
// question on (the load asks before it starts, before each slot and after each
// entry), and the passwords a user would type, in order (none left: cancel).
class FakeObserver : public CLoadObserver {
public:
    bool IsCancelled() override { return ++questions >= cancelAt && cancelAt > 0; }
    void Report(const ReloadProgress& p) override { reports.push_back(p); }
    bool AskPassword(std::string& password) override
    {
        ++asked;
        if (passwords.empty())
            return false;
        password = passwords.front();
        passwords.erase(passwords.begin());
        return true;
    }

    std::vector<ReloadProgress> reports;
    std::vector<std::string> passwords;
    int asked = 0;
    int questions = 0;
    int cancelAt = 0;   // 0: never
};

// The local store of a test: rows of phonebook entries (name and mobile number)
// and messages (text and number) by kind and id, and a result it can be told
// to give instead of doing the work.
class FakePimStore : public IPimStore {
public:
    struct Row {
        std::string text;     // name or message
        std::string number;
    };

    PimRowResult Load(PVDATATYPE kind, const std::function<void(std::unique_ptr<CPvItem>)>& row) override
    {
        if (fail)
            return PimRowResult::Failed;
        for (const auto& [id, r] : rows[kind]) {
            if (kind == PVDATA_PHONEBOOK) {
                auto item = std::make_unique<CPhonebookItem>(STORAGE_PC, id);
                item->SetName(r.text);
                item->SetPhone(r.number, -1);
                row(std::move(item));
            } else {
                auto item = std::make_unique<CSMSItem>(STORAGE_PC, id);
                item->SetMessage(r.text);
                item->SetPhone(r.number, -1);
                row(std::move(item));
            }
        }
        return PimRowResult::Done;
    }
    PimRowResult Add(const CPvItem& item) override { return write(item, true); }
    PimRowResult Rewrite(const CPvItem& item) override { return write(item, false); }
    PimRowResult Delete(PVDATATYPE kind, long id) override
    {
        if (fail)
            return PimRowResult::Failed;
        return rows[kind].erase(id) ? PimRowResult::Done : PimRowResult::NoRow;
    }

    std::map<PVDATATYPE, std::map<long, Row>> rows;
    bool fail = false;

private:
    PimRowResult write(const CPvItem& item, bool add)
    {
        if (fail)
            return PimRowResult::Failed;
        auto& table = rows[item.GetKind()];
        if (add == (table.count(item.PeekID()) != 0))
            return add ? PimRowResult::Failed : PimRowResult::NoRow;
        if (const auto* e = dynamic_cast<const CPhonebookItem*>(&item))
            table[item.PeekID()] = {e->GetName(), e->GetPhone()};
        else if (const auto* m = dynamic_cast<const CSMSItem*>(&item))
            table[item.PeekID()] = {m->GetMessage(), m->GetPhone()};
        return PimRowResult::Done;
    }
};

// The English texts, the message boxes recorded (and answered OK), the fake
// local store, and every collection empty and unloaded before and after.
class DataEnvironment {
public:
    DataEnvironment()
    {
        english_ = CResourceLibrary::Load(PVRES_PATH);
        SetCurrentResourceLibrary(english_);
        previous_ = SetMessageBoxHandler([this](HWND, const std::string& text, const std::string&, UINT) {
            boxes.push_back(text);
            return IDOK;
        });
        PvDataSetPimStore(&store);
        reset();
    }
    ~DataEnvironment()
    {
        reset();
        PvDataSetPimStore(nullptr);
        SetMessageBoxHandler(previous_);
        SetCurrentResourceLibrary(nullptr);
    }

    static std::vector<CPvCollection*> collections()
    {
        return {&CPhonebook::Instance(), &CSMS::Instance(),         &CSchedule::Instance(),
                &CAnniversary::Instance(), &CReservedCall::Instance(), &CToDoList::Instance(),
                &CCallRecords::Instance()};
    }

    static void reset()
    {
        for (CPvCollection* c : collections()) {
            c->RemoveAllItems(STORAGE_ALL);
            for (STORAGE s : {STORAGE_PC, STORAGE_PHONE, STORAGE_SIM})
                c->SetLoadState(s, LOADSTATE_NOT_LOADED);
        }
        CPresetMsg::Instance().Close();
    }

    static std::string text(unsigned id)
    {
        std::string t;
        LoadLocaleString(t, id);
        return t;
    }

    FakePimStore store;
    std::vector<std::string> boxes;

private:
    std::shared_ptr<const CResourceLibrary> english_;
    MessageBoxHandler previous_;
};

// The real local store ("PIM.db") in a data folder of the test's own, the one
// the collections use while it lives (over the fake of a DataEnvironment made
// before it).
class RealStore {
public:
    RealStore()
    {
        opened_ = static_cast<bool>(store.Open());
        PvDataSetPimStore(&store);
    }
    ~RealStore()
    {
        PvDataSetPimStore(nullptr);
        store.Close();
    }
    bool opened() const { return opened_; }
    // Closes and opens the file again, as a restart of the program does.
    bool reopen()
    {
        store.Close();
        return static_cast<bool>(store.Open());
    }

    TempDir dir{true};
    CPvLocalStore store;

private:
    bool opened_ = false;
};

// The handset online as a given model, with the data environment around it.
class DataPhone : public OnlinePhone {
protected:
    void SetUp() override
    {
        OnlinePhone::SetUp();
        env_ = std::make_unique<DataEnvironment>();
        std::string name;
        ASSERT_TRUE(VLMGSM_GetModelName(name));
        handset().clearRequests();
    }
    void TearDown() override
    {
        env_.reset();
        OnlinePhone::TearDown();
    }

    // Reconnects as another model (the identity is asked once per connection).
    void reconnectAs(const std::string& name)
    {
        VLMGSM_ClosePort();
        handset().setModel(name);
        connect();
        _CGSMBase::SetOnlineFlag(true);
        std::string read;
        ASSERT_TRUE(VLMGSM_GetModelName(read));
        handset().clearRequests();
    }

    DataEnvironment& env() { return *env_; }

    // Whether the phone was sent a request that begins so.
    bool sent(const std::string& prefix)
    {
        for (const std::string& r : handset().requests()) {
            if (r.rfind(prefix, 0) == 0)
                return true;
        }
        return false;
    }

    std::unique_ptr<DataEnvironment> env_;
};

inline CPhonebook& Book()
{
    return CPhonebook::Instance();
}

inline CSMS& Messages()
{
    return CSMS::Instance();
}

// The listed items of a collection of one store, in list order.
template <typename Item>
std::vector<Item*> Listed(const CPvCollection& c, STORAGE storage)
{
    std::vector<Item*> out;
    for (const auto& item : c.Items()) {
        if (item->GetStorage() == storage)
            out.push_back(static_cast<Item*>(item.get()));
    }
    return out;
}

} // namespace test
