// Call records and their collection: the load in three passes (one per call
// list, behind the handset's call-log password), and the delete that checks
// the record first and numbers its list as the phone does afterwards.
#include "PvData/CallRecords.h"

#include "PvData/PhoneLoad.h"
#include "PvData/PhoneSide.h"

#include "VLMGSMAPI/Basic.h"
#include "VLMGSMAPI/CallRecords.h"

#include <algorithm>
#include <mutex>

using phoneside::CodeOf;
using phoneside::PhoneChanged;

namespace {

// The progress record while the handset's call-log password is asked.
constexpr ReloadProgress kAskingPassword{PVDATA_CALLRECORDS, STORAGE_PHONE, -1, -1};

// The models whose phone drops every record of a list with the deleted
// record's number.
constexpr MODELID kByNumberModels[] = {
    MODELID_B100, MODELID_B120, MODELID_B150, MODELID_B200, MODELID_B220, MODELID_B300,
    MODELID_B320, MODELID_B350, MODELID_B400, MODELID_C100, MODELID_C120, MODELID_C220,
    MODELID_C250, MODELID_C300, MODELID_C320, MODELID_C350, MODELID_C400, MODELID_D100,
};

// LoadPhone uses the pass number to index this array together with its used and capacity arrays,
// so the order here must stay that of used1 to used3 and total1 to total3.
constexpr PVCALLTYPE kLists[] = {PVCALL_1, PVCALL_2, PVCALL_3};

bool SameTime(const COleDateTime& a, const COleDateTime& b)
{
    // The status is settled before m_dt is read, so the values are compared only when both times
    // are valid. Two times that are neither null nor valid count as different, even with the same
    // status.
    if (a.GetStatus() != b.GetStatus())
        return false;
    if (a.GetStatus() == COleDateTime::null)
        return true;
    return a.GetStatus() == COleDateTime::valid && a.m_dt == b.m_dt;
}

} // namespace

// ---- the item -------------------------------------------------------------------

CCallRecordsItem::CCallRecordsItem(STORAGE, long id)
    : CPvItem(STORAGE_PHONE, id)
{
}

CPvCollection& CCallRecordsItem::GetCollection() const
{
    return CCallRecords::Instance();
}

const std::string& CCallRecordsItem::GetName() const
{
    // The reference returned is to this item's own m_name, which the next call on the same item
    // fills again. A caller that needs the text for longer must copy it.
    m_number.GetName(m_name);
    return m_name;
}

bool CCallRecordsItem::IsEqual(PVCALLTYPE type, const COleDateTime& time, const std::string& number) const
{
    // Callers pass the number in the form the item holds: DeleteFromPhone puts the text it has
    // just read through CTelephone, as LoadPhone did before storing it.
    return type == m_type && SameTime(time, m_time) && number == m_number;
}

CPvItem* CCallRecordsItem::Copy(STORAGE)
{
    return nullptr;
}

CPvItem* CCallRecordsItem::Move(STORAGE, bool* sourceKept)
{
    if (sourceKept)
        *sourceKept = false;
    return nullptr;
}

bool CCallRecordsItem::Save()
{
    return false;
}

bool CCallRecordsItem::SaveNew(std::unique_ptr<CPvItem>&)
{
    // The pointer is left untouched, so the caller still owns the item.
    return false;
}

std::unique_ptr<CPvItem> CCallRecordsItem::Clone(STORAGE) const
{
    return nullptr;
}

// ---- the collection ---------------------------------------------------------------

CCallRecords::CCallRecords()
    : CPvCollection({STORAGE_PHONE}, 0, 0)
{
}

CCallRecords& CCallRecords::Instance()
{
    static CCallRecords instance;
    return instance;
}

bool CCallRecords::DeletesByNumber(MODELID model)
{
    return std::find(std::begin(kByNumberModels), std::end(kByNumberModels), model) != std::end(kByNumberModels);
}

bool CCallRecords::Load(STORAGE mask, CLoadObserver& observer)
{
    // This replaces the base Load, and the list is emptied even when the mask leaves the phone
    // out. STORAGE_ALL is no single store to StateIndex, so BeginStoreLoad removes the items but
    // sets no state; the phone's state therefore has to be reset by its own call.
    NextGeneration();
    BeginStoreLoad(STORAGE_ALL);
    SetLoadState(STORAGE_PHONE, LOADSTATE_NOT_LOADED);
    if (!(mask & STORAGE_PHONE))
        return true;
    // Asked only when the handset is to be read, as for the messages.
    if (VLMGSM_GetModelId() == kLockingModel) {
        // GetLockState reports both locks, but only the call-log one matters here. If Unlock
        // returns false, the load ends with an empty list and the phone still marked as not
        // loaded.
        bool messageLock = false, callLogLock = false;
        CGSMBasic().GetLockState(messageLock, callLogLock);
        if (callLogLock && !phoneside::Unlock(observer, kAskingPassword))
            return false;
    }
    return LoadPhone(STORAGE_PHONE, observer);
}

bool CCallRecords::LoadPhone(STORAGE storage, CLoadObserver& observer)
{
    CPhoneLoad load(*this, storage, observer);
    // Starting from zeros keeps the counts below defined even if the query fills nothing in.
    CALL_STORAGE_INFO info{0, 0, 0, 0, 0, 0};
    const bool known = VLMGSM_GetCallStorageInfo(info, true);
    const DWORD used[] = {info.used1, info.used2, info.used3};
    const DWORD capacity[] = {info.total1, info.total2, info.total3};
    if (!load.Begin(known, static_cast<int>(used[0] + used[1] + used[2])))
        return false;

    CGSMCallRecords records;
    int target = 0;
    // The target adds up over the passes because one load object counts the records of all three
    // lists. With 3, 2 and 4 records used, the targets are 3, 5 and 9. Reaching one ends only the
    // inner loop, and the next list starts again at index 1.
    for (size_t pass = 0; pass < 3; ++pass) {
        // A pass ends once the records of this list and the ones before are in.
        target += static_cast<int>(used[pass]);
        const auto list = static_cast<GSM_CALLTYPE>(ToPhoneCallType(kLists[pass]));
        // Phone indexes start at 1. The bound is the capacity, not the used count, because empty
        // slots are skipped and a record may lie behind them.
        for (int index = 1; index <= static_cast<int>(capacity[pass]); ++index) {
            if (!load.NextSlot(target))
                break;
            COleDateTime time;
            std::string number;
            COleDateTimeSpan duration;
            const phoneside::Slot slot =
                phoneside::ReadSlot([&] { records.ReadCallRecords(list, index, time, number, duration, nullptr); });
            if (slot == phoneside::Slot::Empty)
                continue;
            // Records appended before a failure stay in the list, and Finish is not reached.
            if (slot == phoneside::Slot::Failed)
                return false;
            // The index becomes the id, and each list counts from 1, so records of different lists
            // share ids. Only the list and the id together name a record, and FindByID, which
            // looks at store and id, cannot tell them apart.
            auto item = std::make_unique<CCallRecordsItem>(STORAGE_PHONE, index);
            item->SetType(kLists[pass]);
            item->SetTime(time);
            item->SetPhone(CTelephone(number));
            item->SetUsedTime(duration);
            Append(std::move(item));
            if (!load.Counted())
                return false;
        }
    }
    load.Finish();
    return true;
}

bool CCallRecords::Accepts(const CPvItem& item) const
{
    // DeleteItem asks this before it calls DeleteFromPhone, which is what allows the static_cast
    // there.
    return dynamic_cast<const CCallRecordsItem*>(&item) != nullptr;
}

bool CCallRecords::AddItem(std::unique_ptr<CPvItem>&)
{
    return false;
}

bool CCallRecords::SaveItem(CPvItem*)
{
    return false;
}

bool CCallRecords::AddToPhone(std::unique_ptr<CPvItem>&)
{
    return false;
}

bool CCallRecords::SaveToPhone(CPvItem&)
{
    return false;
}

void CCallRecords::ClearPhoneData()
{
    // RemoveAllItems moves the generation only when something was removed; this call moves it for
    // an empty list too.
    NextGeneration();
    RemoveAllItems(STORAGE_ALL);
}

int CCallRecords::GetItemCount(PVCALLTYPE type) const
{
    return static_cast<int>(std::count_if(Items().begin(), Items().end(), [type](const auto& item) {
        return static_cast<const CCallRecordsItem&>(*item).GetType() == type;
    }));
}

bool CCallRecords::DeleteFromPhone(CPvItem& item)
{
    auto& record = static_cast<CCallRecordsItem&>(item);
    const int list = ToPhoneCallType(record.GetType());
    const int id = static_cast<int>(record.PeekID());
    // The lock is held to the end, so the check, the delete and the renumbering form one session.
    // It is recursive, so calls below may take it again on this thread.
    std::lock_guard<std::recursive_mutex> session(_CGSMBase::PhoneLock());
    CGSMCallRecords records;
    COleDateTime time;
    std::string number;
    COleDateTimeSpan duration;
    const GSM_ERROR code = CodeOf(
        [&] { records.ReadCallRecords(static_cast<GSM_CALLTYPE>(list), id, time, number, duration, nullptr); });
    if (code == GSM_E_LINK_LOST)
        return false;
    // The id is only a position, and another call may stand there by now, so time and number are
    // compared with what the phone holds. The duration is read but not compared.
    if (code != GSM_OK || !record.IsEqual(record.GetType(), time, CTelephone(number)))
        PhoneChanged();
    // Nothing in the list has changed yet, so a refused delete leaves the records and their ids as
    // they were.
    if (CodeOf([&] { records.DeleteCallRecords(static_cast<GSM_CALLTYPE>(list), id); }) != GSM_OK)
        return false;

    // The phone closes the gap: the records behind move up. On the models that
    // keep one record per number, every record of that number went with it.
    const PVCALLTYPE type = record.GetType();
    const CTelephone deleted = record.GetPhone();
    const bool byNumber = DeletesByNumber(VLMGSM_GetModelId());
    std::vector<const CPvItem*> gone;
    long next = 1;
    int sameNumber = 0;
    // This relies on the items of one list standing in read order. Deleting 2 from 1 to 5 turns 3,
    // 4 and 5 into 2, 3 and 4. If 4 has the same number on a by-number model, both go, 3 and 5
    // become 2 and 3, and the cached count is lowered here once.
    for (const auto& listed : Items()) {
        auto& r = static_cast<CCallRecordsItem&>(*listed);
        if (r.GetType() != type)
            continue;
        if (&r == &record || (byNumber && r.GetPhone() == deleted)) {
            // The delete itself lowered the cached count once; each further one too.
            if (byNumber && ++sameNumber > 1)
                __DecCallItemCount(static_cast<GSM_CALLTYPE>(list));
            // Unlinking here would erase the node the loop stands on, so the records are collected
            // first.
            gone.push_back(&r);
            continue;
        }
        // The new id may still be held by the deleted record or by one of another list, so it is
        // set without the item's own check.
        SetStoreID(r, next++);
    }
    // Unlink's result is dropped, which destroys the record. From here on neither item nor record
    // may be used.
    for (const CPvItem* g : gone)
        Unlink(g);
    NextGeneration();
    return true;
}
