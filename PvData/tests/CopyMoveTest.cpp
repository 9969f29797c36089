// Copies and moves between the PC store (the real local store), the phone
// memory and the SIM of the simulated handset: what each kind takes along,
// what reaches the file, and a full target that keeps the source.
#include "DataFixture.h"

#include "Resources/TextIds.h"
#include "VLMGSMAPI/Organizer.h"

#include <gtest/gtest.h>

namespace {

using test::DataEnvironment;
using test::FakeObserver;
using test::Listed;
using test::RealStore;

class CopyMove : public test::DataPhone {
protected:
    void SetUp() override
    {
        test::DataPhone::SetUp();
        store_ = std::make_unique<RealStore>();
        ASSERT_TRUE(store_->opened());
        for (CPvCollection* c : DataEnvironment::collections())
            ASSERT_TRUE(c->Load(STORAGE_ALL, observer));
    }
    void TearDown() override
    {
        store_.reset();
        test::DataPhone::TearDown();
    }

    // The PC store as the file holds it after a restart.
    template <typename Item>
    std::vector<Item*> pcRowsAfterRestart(CPvCollection& c)
    {
        EXPECT_TRUE(store_->reopen());
        EXPECT_TRUE(c.Load(STORAGE_PC, observer));
        return Listed<Item>(c, STORAGE_PC);
    }

    std::unique_ptr<RealStore> store_;
    FakeObserver observer;
};

TEST_F(CopyMove, PhonebookEntriesGoBetweenThePcThePhoneAndTheSim)
{
    auto pc = std::make_unique<CPhonebookItem>(STORAGE_PC);
    pc->SetName("Anna Katharina Beispiel-Lang");   // longer than the SIM's 14 characters
    pc->SetPhone("+4930111", -1);
    pc->SetHome("0302", -1);
    pc->SetOffice("0303", -1);
    pc->SetURL("https://example.org");
    CPhonebookItem* source = pc.get();
    ASSERT_TRUE(CPvItem::Save(pc));

    // To the SIM: one entry per number, names cut to the SIM's length.
    ASSERT_NE(source->Copy(STORAGE_SIM), nullptr);
    auto sim = Listed<CPhonebookItem>(CPhonebook::Instance(), STORAGE_SIM);
    ASSERT_EQ(sim.size(), 3u);
    EXPECT_EQ(sim[0]->GetName(), "Anna Katharina");
    EXPECT_EQ(sim[2]->GetPhone(), "0303");

    // To the phone: without the URL; moved back, the phone slot is free again.
    auto* phone = static_cast<CPhonebookItem*>(source->Copy(STORAGE_PHONE));
    ASSERT_NE(phone, nullptr);
    EXPECT_TRUE(phone->GetURL().empty());
    const long slot = phone->PeekID();
    bool kept = true;
    auto* back = static_cast<CPhonebookItem*>(phone->Move(STORAGE_PC, &kept));
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(kept);
    GSM_PB_ITEM read;
    EXPECT_EQ(test::ThrownCode([&] { CGSMPhonebook().ReadItem(GSM_STORAGE_ME, static_cast<int>(slot), &read, true); }),
              PVDATA_E_PB_NOT_FOUND);

    // A SIM entry moved to the PC.
    ASSERT_NE(sim[1]->Move(STORAGE_PC), nullptr);
    EXPECT_EQ(CPhonebook::Instance().GetItemCount(STORAGE_SIM), 2);

    auto rows = pcRowsAfterRestart<CPhonebookItem>(CPhonebook::Instance());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->GetURL(), "https://example.org");
    EXPECT_EQ(rows[1]->GetName(), "Anna Katharina Beispiel-Lang");   // the phone's 30 characters hold it
    EXPECT_TRUE(rows[1]->GetURL().empty());
    EXPECT_EQ(rows[2]->GetPhone(), "0302");
    EXPECT_EQ(rows[2]->GetName(), "Anna Katharina");
}

TEST_F(CopyMove, MessagesArriveStoredUnsentWhereverTheyGo)
{
    int index = 0;
    CGSMSMS().SaveMessage(GSM_STORAGE_ME, "+4930123", 145, GSM_SMS_REC_READ, "Bis morgen", &index, true);
    ASSERT_TRUE(CSMS::Instance().Load(STORAGE_PHONE, observer));
    CSMSItem* received = Listed<CSMSItem>(CSMS::Instance(), STORAGE_PHONE)[0];
    auto* onPc = static_cast<CSMSItem*>(received->Move(STORAGE_PC));
    ASSERT_NE(onPc, nullptr);
    EXPECT_EQ(CSMS::Instance().GetItemCount(STORAGE_PHONE), 0);
    auto* onSim = static_cast<CSMSItem*>(onPc->Copy(STORAGE_SIM));
    ASSERT_NE(onSim, nullptr);
    EXPECT_EQ(onSim->GetType(), SMSTYPE_STO_UNSENT);

    auto rows = pcRowsAfterRestart<CSMSItem>(CSMS::Instance());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->GetMessage(), "Bis morgen");
    EXPECT_EQ(rows[0]->GetType(), SMSTYPE_STO_UNSENT);
    long type = 0;
    EXPECT_EQ(rows[0]->GetPhone(&type), "+4930123");
    EXPECT_EQ(type, 145);
}

TEST_F(CopyMove, AFullTargetKeepsTheSourceWhereItWas)
{
    // The phone's reserved-call list full: a move from the PC is refused as full.
    for (int i = 0; i < 20; ++i) {
        int index = 0;
        CGSMReservedCall().WriteReservedCall(0, COleDateTime(), 0, COleDateTime(), "0301", "x", "", index);
    }
    ASSERT_TRUE(CReservedCall::Instance().Load(STORAGE_PHONE, observer));
    auto pc = std::make_unique<CReservedCallItem>(STORAGE_PC);
    pc->SetName("Ben");
    CReservedCallItem* source = pc.get();
    ASSERT_TRUE(CPvItem::Save(pc));
    EXPECT_EQ(test::ThrownCode([&] { source->Move(STORAGE_PHONE); }), PVDATA_E_ORG_FULL);
    EXPECT_TRUE(CReservedCall::Instance().IsIn(source));
    ASSERT_EQ(pcRowsAfterRestart<CReservedCallItem>(CReservedCall::Instance()).size(), 1u);

    // Call records go nowhere.
    ASSERT_TRUE(CCallRecords::Instance().Load(STORAGE_PHONE, observer));
    CPvItem* record = CCallRecords::Instance().Items().front().get();
    EXPECT_EQ(record->Copy(STORAGE_PC), nullptr);
    EXPECT_EQ(record->Move(STORAGE_PC), nullptr);
    EXPECT_TRUE(CCallRecords::Instance().IsIn(record));
}

} // namespace
