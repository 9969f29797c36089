#pragma once
// The dialogs' tests against the whole stack: the handset online behind the
// real phone library, the real local store in a data folder of the test's own,
// the English texts, and the message boxes the user would see recorded.
#include "PvData/tests/DataFixture.h"

#include "PvData/Phonebook.h"
#include "PvLib/PvDialog.h"

#include <memory>
#include <string>

namespace dlgtest {

class DialogPhone : public test::DataPhone {
protected:
    void SetUp() override
    {
        test::DataPhone::SetUp();
        store_ = std::make_unique<test::RealStore>();
        ASSERT_TRUE(store_->opened());
        CPvDialog::SetOnlineFlag(true);
    }
    void TearDown() override
    {
        CPvDialog::SetOnlineFlag(false);
        test::DataEnvironment::reset();
        store_.reset();
        test::DataPhone::TearDown();
    }

    // A phonebook entry saved to its store through the collection.
    CPhonebookItem* entry(STORAGE storage, const std::string& name, const std::string& mobile,
                          const std::string& office = "")
    {
        auto item = std::make_unique<CPhonebookItem>(storage);
        item->SetName(name);
        item->SetPhone(mobile, -1);
        if (!office.empty())
            item->SetOffice(office, -1);
        CPhonebookItem* raw = item.get();
        EXPECT_TRUE(CPvItem::Save(item)) << name;
        return item ? nullptr : raw;
    }

    // Every store of these collections read from the phone and the local store.
    static void load(std::initializer_list<CPvCollection*> collections)
    {
        test::FakeObserver observer;
        for (CPvCollection* c : collections)
            ASSERT_TRUE(c->Load(STORAGE_ALL, observer));
    }

    std::vector<std::string>& boxes() { return env().boxes; }

    std::unique_ptr<test::RealStore> store_;
};

} // namespace dlgtest
