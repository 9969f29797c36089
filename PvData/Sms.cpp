// Messages and their collection: the phone and SIM sides (the load with the
// joining of message parts and the handset's message password, the add, the
// rewrite that leaves one copy on the phone, the delete that checks what it
// deletes and takes every part), sending, and copies between the stores.
#include "PvData/Sms.h"

#include "PvData/PhoneLoad.h"
#include "PvData/PhoneSide.h"
#include "PvData/StatusText.h"

#include "Resources/TextIds.h"

#include "VLMGSMAPI/Basic.h"
#include "VLMGSMAPI/StoreCounts.h"

#include <algorithm>
#include <mutex>

using phoneside::CodeOf;
using phoneside::PhoneChanged;
using phoneside::PhoneStore;

namespace {

// Carries messages between the handset and the list. A phone load turns each slot into a plain
// item or a part item, and later parts are chained under their first part, so one listed item can
// stand for several slots. Adding and rewriting store the message on the phone first and then take
// the index it returned as the id; deleting compares the slots with the list before it removes
// any. During a load a lost link leaves as _gsm_error, while other read failures return false.
// Part items refuse to be copied, moved, saved or sent.
constexpr const char* kAddFailedFallback = "Failed to add SMS item.";
// The progress record while the handset's message password is asked.
constexpr ReloadProgress kAskingPassword{PVDATA_SMS, STORAGE_PHONE, -1, -1};

// Reading a message may mark it read; otherwise the status must be the same.
bool SameStatus(SMSTYPE listed, GSM_SMS_STAT read)
{
    // Maps 0 to 1 and 4 to 5 on both sides: a listed 0 matches a read 1, while 1 against 5 still
    // differs.
    const auto readOf = [](int stat) { return stat == 0 ? 1 : stat == 4 ? 5 : stat; };
    return readOf(listed) == readOf(read);
}

// Whether the slot still holds the message the list shows.
bool Matches(const CSMSItem& item, const GSM_SMS_ITEM& r)
{
    // The address passes through the same CTelephone filter as in LoadPhone, so both numbers are
    // compared in the same form.
    if (!SameStatus(item.GetType(), r.stat) || item.GetPhone() != CTelephone(r.address) || !(item.GetTime() == r.time))
        return false;
    const auto* part = dynamic_cast<const CEMSItem*>(&item);
    if (!part)
        return r.kind == GSM_SMS_KIND_PLAIN && item.GetMessage() == r.body;
    // The reference of a WAP push is only its own id, not something the phone sent, so beyond
    // status, number and time just the kind is compared.
    if (part->IsWapPush())
        return r.kind == GSM_SMS_KIND_WAPPUSH;
    // Part items are loaded without a text, so reference, part number and total take the place of
    // the body comparison.
    return r.kind == GSM_SMS_KIND_EMS && part->GetEMSRefer() == static_cast<unsigned>(r.emsRef)
        && part->GetEMSIndex() == r.emsPart && part->GetEMSTotal() == r.emsTotal;
}

// The waiting list lives for one phone load only, whichever way it ends, so
// that it never points at items a later removal destroys.
class WaitingScope {
public:
    explicit WaitingScope(std::vector<CEMSItem*>& waiting) : m_waiting(waiting) { m_waiting.clear(); }
    ~WaitingScope() { m_waiting.clear(); }

private:
    std::vector<CEMSItem*>& m_waiting;
};

} // namespace

// ---- the items ----------------------------------------------------------------

CSMSItem::CSMSItem(STORAGE storage, long id)
    : CPvItem(storage, id)
{
}

CPvCollection& CSMSItem::GetCollection() const
{
    return CSMS::Instance();
}

void CSMSItem::SetPhone(const CTelephone& number, long type)
{
    m_number = number;
    m_numberType = type == -1 ? number.GetType() : type;
}

// Returns a reference to a member that the next call on the same item overwrites; a caller that
// needs the name longer must copy it.
const std::string& CSMSItem::GetName() const
{
    m_number.GetName(m_name);
    return m_name;
}

// The copy starts with id -1, and its FO, VP and PID stay at the defaults of a new message instead
// of following the source.
std::unique_ptr<CPvItem> CSMSItem::Clone(STORAGE target) const
{
    auto copy = std::make_unique<CSMSItem>(target);
    copy->m_type = m_type;
    copy->m_number = m_number;
    copy->m_numberType = m_numberType;
    copy->m_time = m_time;
    copy->m_message = m_message;
    return copy;
}

CPvItem* CSMSItem::Copy(STORAGE target)
{
    std::unique_ptr<CPvItem> copy = Clone(target);
    static_cast<CSMSItem&>(*copy).m_type = SMSTYPE_STO_UNSENT;
    return AddCopy(std::move(copy));
}

// A phone error leaves by exception from the first call, so the type changes only after the
// message has gone out. The result is true even when storing the new type fails, because the
// sending itself succeeded.
bool CSMSItem::Send()
{
    CGSMSMS().SendMessageA(m_number, static_cast<int>(m_numberType), m_message, m_fo, m_vp, m_pid);
    CSMS& sms = CSMS::Instance();
    if (m_type == SMSTYPE_STO_UNSENT && (GetStorage() & STORAGE_PHONE_SIM) && sms.IsIn(this)) {
        // SaveToPhone takes the type from the item, so it has to be set before the save and put
        // back when that fails.
        m_type = SMSTYPE_STO_SENT;
        if (!sms.SaveItem(this))
            m_type = SMSTYPE_STO_UNSENT;   // the phone still holds it unsent
    }
    return true;
}

CEMSItem::CEMSItem(STORAGE storage, long id, unsigned reference, unsigned part, unsigned total)
    : CSMSItem(storage, id)
    , m_reference(reference)
    , m_part(part)
    , m_total(total)
    , m_wapPush(false)
{
}

// Being part 1 of 1 makes AddEMSItemToList list a push at once and not queue it for further parts.
CEMSItem::CEMSItem(STORAGE storage, long id)
    : CSMSItem(storage, id)
    , m_reference(static_cast<unsigned>(id))
    , m_part(1)
    , m_total(1)
    , m_wapPush(true)
{
}

CEMSItem::~CEMSItem()
{
    // The chain goes part by part, not by recursion, however long it is.
    std::unique_ptr<CEMSItem> next = std::move(m_next);
    // The move empties the old node's m_next before that node is destroyed, so each destructor
    // finds no chain left to follow.
    while (next)
        next = std::move(next->m_next);
}

// Parts are linked in order of arrival, not of part number: 1, 3, 2 stays 1, 3, 2. The part must
// not be null, since the returned length counts it unseen.
unsigned CEMSItem::AddNode(std::unique_ptr<CEMSItem> part)
{
    IdsChange change(*this);
    unsigned length = 1;
    CEMSItem* last = this;
    for (; last->m_next; last = last->m_next.get())
        ++length;
    last->m_next = std::move(part);
    return length + 1;
}

// This item always stays, so a count of 0 acts like 1. With four parts and a count of 2, last
// moves one step and two parts are dropped; a count beyond the length drops nothing.
void CEMSItem::KeepParts(unsigned count)
{
    IdsChange change(*this);
    CEMSItem* last = this;
    for (unsigned kept = 1; kept < count && last->m_next; ++kept)
        last = last->m_next.get();
    std::unique_ptr<CEMSItem> rest = std::move(last->m_next);
    while (rest)
        rest = std::move(rest->m_next);
}

void CEMSItem::AppendIds(std::vector<long>& ids) const
{
    for (const CEMSItem* part = this; part; part = part->m_next.get())
        ids.push_back(part->PeekID());
}

CPvItem* CEMSItem::Copy(STORAGE)
{
    PvDataMessageBox(textid::IDS_EMS_CANNOT_COPY, MB_OK);
    return nullptr;
}

CPvItem* CEMSItem::Move(STORAGE, bool* sourceKept)
{
    if (sourceKept)
        *sourceKept = false;
    PvDataMessageBox(textid::IDS_EMS_CANNOT_MOVE, MB_OK);
    return nullptr;
}

bool CEMSItem::Save()
{
    PvDataMessageBox(textid::IDS_EMS_CANNOT_SAVE, MB_OK);
    return false;
}

// The pointer is left untouched, so the caller still owns the part after the refusal.
bool CEMSItem::SaveNew(std::unique_ptr<CPvItem>&)
{
    return Save();
}

bool CEMSItem::Send()
{
    PvDataMessageBox(textid::IDS_EMS_CANNOT_SEND, MB_OK);
    return false;
}

// ---- the collection -----------------------------------------------------------

CSMS::CSMS()
    : CPvCollection({STORAGE_PC, STORAGE_PHONE, STORAGE_SIM}, textid::IDS_SMS_SAVED, textid::IDS_SMS_SAVED)
{
}

CSMS& CSMS::Instance()
{
    static CSMS instance;
    return instance;
}

bool CSMS::Load(STORAGE mask, CLoadObserver& observer)
{
    NextGeneration();
    // Every store asked for is begun before the first is read, so when one load fails the stores
    // after it are left empty and do not show their old messages.
    for (STORAGE s : {STORAGE_PC, STORAGE_PHONE, STORAGE_SIM}) {
        if (mask & s)
            BeginStoreLoad(s);
    }
    bool result = true;
    if (mask & STORAGE_PC)
        result = LoadPC();
    // Asked only when the handset is to be read, so that a reload of every store
    // asks once and a PC load never.
    if ((mask & STORAGE_PHONE_SIM) && VLMGSM_GetModelId() == kLockingModel && !UnlockMessages(observer))
        return false;
    if (mask & STORAGE_PHONE)
        result = result && LoadPhone(STORAGE_PHONE, observer);
    if (mask & STORAGE_SIM)
        result = result && LoadPhone(STORAGE_SIM, observer);
    return result;
}

// Without a message lock nothing is asked and the load may go on. The call log state only comes
// along with the same query and has no say here.
bool CSMS::UnlockMessages(CLoadObserver& observer)
{
    bool messageLock = false, callLogLock = false;
    CGSMBasic().GetLockState(messageLock, callLogLock);
    return !messageLock || phoneside::Unlock(observer, kAskingPassword);
}

bool CSMS::LoadPhone(STORAGE storage, CLoadObserver& observer)
{
    const GSM_STORAGE gs = PhoneStore(storage);
    CPhoneLoad load(*this, storage, observer);
    STORAGE_INFO counts{0, 0};
    if (!VLMGSM_GetSmsStorageInfo(gs, counts, true))
        return load.Begin(false, 0);

    CGSMSMS sms;
    // The unary plus turns each lambda into a plain function pointer, which gives both the one
    // type a braced list needs.
    for (auto command : {+[](CGSMSMS& s) { s.SetMsgFormat(1); }, +[](CGSMSMS& s) { s.ShowDetailHeaderInfo(true); }}) {
        const GSM_ERROR code = CodeOf([&] { command(sms); });
        // CodeOf hands back a code where the command would throw, so a lost link has to be thrown
        // again to reach the caller as an exception.
        if (code == GSM_E_LINK_LOST)
            throw _gsm_error(code, "");
        if (code != GSM_OK)
            return false;
    }
    if (!load.Begin(true, static_cast<int>(counts.used)))
        return false;

    WaitingScope waiting(m_waiting);
    // The count query has selected the store.
    for (long index = 1; index <= static_cast<long>(counts.total); ++index) {
        // Used slots need not be adjacent, so the loop covers the capacity and not the used count:
        // with 3 used of 20, indexes 1 to 20 are tried unless NextSlot ends the loop first.
        if (!load.NextSlot())
            break;
        GSM_SMS_ITEM record;
        const GSM_ERROR code = CodeOf([&] { sms.ReadItem(gs, static_cast<int>(index), &record, false); });
        if (code == GSM_E_LINK_LOST)
            throw _gsm_error(code, "");
        // An empty slot is not part of the used count given to Begin, so it is reported neither as
        // counted nor as uncounted.
        if (code == PVDATA_E_SMS_EMPTY_INDEX)
            continue;
        // A message the phone holds with a status no one knows is not shown and
        // not waited for.
        if (code == GSM_E_INVALIDARG) {
            if (!load.Uncounted())
                return false;
            continue;
        }
        if (code != GSM_OK)
            return false;

        std::unique_ptr<CSMSItem> item;
        if (record.kind == GSM_SMS_KIND_PLAIN) {
            item = std::make_unique<CSMSItem>(storage, index);
            item->SetMessage(record.body);
            item->SetFO(record.firstOctet);
            item->SetPID(record.pid);
            item->SetVP(record.vp);
        } else if (record.kind == GSM_SMS_KIND_EMS) {
            item = std::make_unique<CEMSItem>(storage, index, static_cast<unsigned>(record.emsRef), record.emsPart,
                                              record.emsTotal);
        } else if (record.kind == GSM_SMS_KIND_WAPPUSH) {
            item = std::make_unique<CEMSItem>(storage, index);
        } else {
            // A record of any other kind is treated like one with an unknown status: taken off the
            // expected count and skipped.
            if (!load.Uncounted())
                return false;
            continue;
        }
        item->SetType(static_cast<SMSTYPE>(record.stat));
        item->SetPhone(CTelephone(record.address), -1);
        item->SetTime(record.time);
        // Both other kinds were built as CEMSItem above, which makes the downcast valid; release
        // passes the ownership straight on to the new pointer.
        if (record.kind == GSM_SMS_KIND_PLAIN)
            Append(std::move(item));
        else
            AddEMSItemToList(std::unique_ptr<CEMSItem>(static_cast<CEMSItem*>(item.release())));
        // Counts slots, not list rows: a part that joined a chain counts as well.
        if (!load.Counted())
            return false;
    }
    load.Finish();
    return true;
}

bool CSMS::AddEMSItemToList(std::unique_ptr<CEMSItem> part)
{
    if (part->GetEMSIndex() == 1) {
        // The part is moved into the list here, so from now on it is reached through the pointer
        // Append returns. The list owns it; m_waiting only borrows it.
        CEMSItem* head = static_cast<CEMSItem*>(Append(std::move(part)));
        if (head->GetEMSTotal() > 1)
            m_waiting.push_back(head);
        return true;
    }
    // 8-bit references repeat: a part joins only a first part of the same
    // sender with the same number of parts.
    const auto found = std::find_if(m_waiting.begin(), m_waiting.end(), [&](const CEMSItem* head) {
        return head->GetEMSRefer() == part->GetEMSRefer() && head->GetEMSTotal() == part->GetEMSTotal()
            && head->GetPhone() == part->GetPhone() && head->GetStorage() == part->GetStorage();
    });
    // Slots are read in ascending order, so a later part stored in a lower slot than its first
    // part finds nothing to join and is listed alone.
    if (found == m_waiting.end()) {
        Append(std::move(part));
        return true;
    }
    CEMSItem* head = *found;
    // For a message of three parts AddNode returns 2 and then 3, and at 3 the head stops waiting.
    // A further part with the same reference then no longer joins it.
    if (head->AddNode(std::move(part)) >= head->GetEMSTotal())
        m_waiting.erase(found);
    return true;
}

bool CSMS::Accepts(const CPvItem& item) const
{
    return dynamic_cast<const CSMSItem*>(&item) != nullptr;
}

// A refused item stays in the caller's pointer; null is refused too.
bool CSMS::AddItem(std::unique_ptr<CPvItem>& item)
{
    return item && !dynamic_cast<CEMSItem*>(item.get()) && CPvCollection::AddItem(item);
}

// Null is not stopped here: its dynamic_cast gives null, so the base class receives it.
bool CSMS::SaveItem(CPvItem* item)
{
    return !dynamic_cast<CEMSItem*>(item) && CPvCollection::SaveItem(item);
}

bool CSMS::AddToPhone(std::unique_ptr<CPvItem>& item)
{
    auto& message = static_cast<CSMSItem&>(*item);
    const GSM_STORAGE gs = PhoneStore(message.GetStorage());
    STORAGE_INFO counts{0, 0};
    // Only a clear answer stops the add early: 20 used of 20 throws, while a failed query or a
    // total of 0 leaves the decision to the save itself.
    if (VLMGSM_GetSmsStorageInfo(gs, counts, false) && counts.total > 0 && counts.used >= counts.total)
        throw _gsm_error(PVDATA_E_SMS_FULL, "");

    long numberType = 0;
    const CTelephone& number = message.GetPhone(&numberType);
    int index = 0;
    const GSM_ERROR code = CodeOf([&] {
        CGSMSMS().SaveMessage(gs, number, static_cast<int>(numberType), static_cast<GSM_SMS_STAT>(message.GetType()),
                              message.GetMessage(), &index, true);
    });
    // These errors go up to the caller as exceptions; the ones below are shown here and return
    // false, with the item still the caller's.
    if (code == GSM_E_LINK_LOST || code == PVDATA_E_SMS_FULL || code == GSM_E_UNEXPECTED)
        throw _gsm_error(code, "");
    if (code == GSM_E_INVALIDARG) {
        PvDataMessageBox(textid::IDS_PHONE_TEXT_REFUSED, MB_OK);
        return false;
    }
    // Slots are numbered from 1, so an index still at 0 after a successful save gives no id under
    // which the message could be found again.
    if (code != GSM_OK || index < 1) {
        PvDataMessageBox(textid::IDS_SMS_ADD_FAILED, MB_OK, kAddFailedFallback);
        return false;
    }
    // The id is set before the item is listed. message refers to the object, not to the pointer,
    // and so stays usable up to the move.
    TakeStoreID(message, index);
    Append(std::move(item));
    SetStatusText(textid::IDS_SMS_SAVED);
    return true;
}

// Stores the new copy before deleting the old one, so a failed save leaves the old message in
// place. With old 4 and new 7, success makes the id 7; if deleting 4 fails, 7 is deleted and the
// id stays 4.
bool CSMS::SaveToPhone(CPvItem& item)
{
    auto& message = static_cast<CSMSItem&>(item);
    const GSM_STORAGE gs = PhoneStore(message.GetStorage());
    const int old = static_cast<int>(message.PeekID());
    long numberType = 0;
    const CTelephone& number = message.GetPhone(&numberType);
    // Held over both commands, so that no other holder of the lock gets in between the save and
    // the delete.
    std::lock_guard<std::recursive_mutex> session(_CGSMBase::PhoneLock());
    CGSMSMS sms;
    int index = 0;
    if (CodeOf([&] {
            sms.SaveMessage(gs, number, static_cast<int>(numberType), static_cast<GSM_SMS_STAT>(message.GetType()),
                            message.GetMessage(), &index, true);
        })
        != GSM_OK)
        return false;
    // The phone keeps one copy: the old one goes, or the new one does again.
    if (CodeOf([&] { sms.DeleteItem(gs, old, false); }) != GSM_OK) {
        CodeOf([&] { sms.DeleteItem(gs, index, false); });
        return false;
    }
    TakeStoreID(message, index);
    SetStatusText(textid::IDS_SMS_SAVED);
    return true;
}

bool CSMS::DeleteFromPhone(CPvItem& item)
{
    auto& message = static_cast<CSMSItem&>(item);
    const GSM_STORAGE gs = PhoneStore(message.GetStorage());
    std::vector<CSMSItem*> parts{&message};
    // A plain message remains the only entry; for a chain, entry i is the part i steps after the
    // head, which KeepParts relies on below.
    if (auto* head = dynamic_cast<CEMSItem*>(&message)) {
        for (CEMSItem* part = head->GetNext(); part; part = part->GetNext())
            parts.push_back(part);
    }
    std::lock_guard<std::recursive_mutex> session(_CGSMBase::PhoneLock());
    CGSMSMS sms;
    // Every part must still be what the list shows before anything goes.
    for (size_t i = 0; i < parts.size(); ++i) {
        GSM_SMS_ITEM record;
        // Only the first read passes true as its last argument; the later reads and the deletes
        // work in the store already selected, which the lock keeps others from changing.
        const GSM_ERROR code =
            CodeOf([&] { sms.ReadItem(gs, static_cast<int>(parts[i]->PeekID()), &record, i == 0); });
        if (code == PVDATA_E_SMS_EMPTY_INDEX || (code == GSM_OK && !Matches(*parts[i], record)))
            PhoneChanged();
        if (code != GSM_OK)
            return false;
    }
    // The last part first: a failure leaves the first part listed with the
    // parts that are still on the phone.
    for (size_t i = parts.size(); i-- > 0;) {
        if (CodeOf([&] { sms.DeleteItem(gs, static_cast<int>(parts[i]->PeekID()), false); }) != GSM_OK) {
            // With three parts, if the last is deleted and the middle one fails, i is 1 and
            // KeepParts(2) leaves the two that remain. If the very first delete fails, nothing has
            // gone and the chain stays whole.
            if (i + 1 < parts.size()) {
                static_cast<CEMSItem&>(message).KeepParts(static_cast<unsigned>(i + 1));
                PvDataMessageBox(textid::IDS_SMS_PARTS_NOT_DELETED, MB_OK | MB_ICONWARNING);
            }
            return false;
        }
    }
    // One call is enough, because the later parts are owned by the chain and have no place of
    // their own in the list.
    Unlink(&message);
    return true;
}
