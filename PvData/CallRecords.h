#pragma once
// The handset's call records: three call lists on the phone only, read in one
// pass per list; a record can only be deleted.
#include "PvData/Collection.h"
#include "PvData/PvDataApi.h"
#include "PvData/Telephone.h"

#include "Platform/Win/OleDate.h"
#include "Platform/Win/OleDateSpan.h"
#include "VLMGSMAPI/Models.h"

#include <string>

class PVDATA_API CCallRecordsItem : public CPvItem {
public:
    // The store is the phone's whatever is given; the id is the record's index
    // in its call list.
    CCallRecordsItem(STORAGE storage, long id);

    PVDATATYPE GetKind() const override { return PVDATA_CALLRECORDS; }
    CPvCollection& GetCollection() const override;

    PVCALLTYPE GetType() const { return m_type; }
    void SetType(PVCALLTYPE type) { m_type = type; }
    const COleDateTime& GetTime() const { return m_time; }
    void SetTime(const COleDateTime& time) { m_time = time; }
    const CTelephone& GetPhone() const { return m_number; }
    void SetPhone(const CTelephone& number) { m_number = number; }
    const COleDateTimeSpan& GetUsedTime() const { return m_usedTime; }
    void SetUsedTime(const COleDateTimeSpan& span) { m_usedTime = span; }
    // The phonebook name of the number, looked up anew; empty for none.
    const std::string& GetName() const;

    // The same call list, the same time (both valid with one value, or both
    // null) and exactly the same number text.
    bool IsEqual(PVCALLTYPE type, const COleDateTime& time, const std::string& number) const;

    // A record is the phone's own: it is neither copied, moved nor written.
    CPvItem* Copy(STORAGE target) override;
    CPvItem* Move(STORAGE target, bool* sourceKept = nullptr) override;
    bool Save() override;

protected:
    std::unique_ptr<CPvItem> Clone(STORAGE target) const override;
    bool SaveNew(std::unique_ptr<CPvItem>& self) override;
    long NewID() const override { return -1; }
    bool IsValidID(long) const override { return true; }

private:
    PVCALLTYPE m_type = PVCALL_1;
    COleDateTime m_time;
    CTelephone m_number;
    COleDateTimeSpan m_usedTime;
    mutable std::string m_name;
};

class PVDATA_API CCallRecords : public CPvCollection {
public:
    // The model whose handset can lock its call log behind a password.
    static constexpr MODELID kLockingModel = MODELID_D100;

    static CCallRecords& Instance();

    PVDATATYPE GetKind() const override { return PVDATA_CALLRECORDS; }

    // Every record removed first; with the phone in the mask the handset's
    // call-log password (when it locks its call log), then the three lists.
    bool Load(STORAGE mask, CLoadObserver& observer) override;
    using CPvCollection::AddItem;
    bool AddItem(std::unique_ptr<CPvItem>& item) override;
    bool SaveItem(CPvItem* item) override;
    void ClearPhoneData() override;

    using CPvCollection::GetItemCount;
    // The records of one call list.
    int GetItemCount(PVCALLTYPE type) const;

    // Whether a delete on this model takes every record of the list with the
    // same number (the phone keeps one record per number and list there).
    static bool DeletesByNumber(MODELID model);

protected:
    bool LoadPhone(STORAGE storage, CLoadObserver& observer) override;
    bool Accepts(const CPvItem& item) const override;
    bool AddToPhone(std::unique_ptr<CPvItem>& item) override;
    bool SaveToPhone(CPvItem& item) override;
    // Checks the record against the phone, deletes it, and numbers the rest of
    // its list as the phone now does.
    bool DeleteFromPhone(CPvItem& item) override;

private:
    CCallRecords();
};
