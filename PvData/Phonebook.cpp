// Phonebook entries and their collection: the phone and SIM sides (the load
// slot by slot, the add with its check read, the rewrite that puts the old
// entry back when the new one cannot be written, the delete with its check
// read), and copies between the stores.
#include "PvData/Phonebook.h"

#include "PvData/PhoneLoad.h"
#include "PvData/PhoneSide.h"
#include "PvData/StatusText.h"

#include "Resources/TextIds.h"

#include "PvLib/TextConvert.h"
#include "VLMGSMAPI/Basic.h"
#include "VLMGSMAPI/StorageInfo.h"
#include "VLMGSMAPI/StoreCounts.h"

#include <QString>

#include <mutex>

using phoneside::CodeOf;
using phoneside::IsEmptySlot;
using phoneside::PhoneChanged;
using phoneside::PhoneStore;

namespace {

// Converts phonebook entries to and from the phone library's GSM_PB_ITEM records and keeps the
// listed entries in step with the slots of the phone and the SIM. Copy sends an entry through
// SplitForSim for the SIM and through Clone for the other stores. The collection's methods hold
// the recursive phone lock over a whole read-and-write sequence and turn thrown phone errors into
// codes with CodeOf. From the code each one chooses to throw, to tell the user or to return false.
// The list is changed only after the phone has done its part.
constexpr const char* kTextTooLongFallback = "Text string too long.";

// Strips blanks and tabs, no other white space. "  a b " has its first kept character at 2 and its
// last at 4, so 4 - 2 + 1 = 3 characters stay: "a b".
std::string Trimmed(const std::string& text)
{
    const size_t start = text.find_first_not_of(" \t");
    // An all-blank text ends here, because substr would throw for a start of npos.
    if (start == std::string::npos)
        return {};
    return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

void TextTooLong()
{
    PvDataMessageBox(textid::IDS_TEXT_TOO_LONG, MB_OK, kTextTooLongFallback);
}

// When this returns false the user has already been told, so callers just stop and must not use
// the limits.
bool Limits(STORAGE storage, GSM_PB_RESTRICTION& limits)
{
    if (VLMGSM_GetPbRestriction(PhoneStore(storage), limits))
        return true;
    PvDataMessageBox(textid::IDS_PB_LIMITS_UNKNOWN, MB_OK | MB_ICONWARNING);
    return false;
}

} // namespace

// ---- the item -----------------------------------------------------------------

CPhonebookItem::CPhonebookItem(STORAGE storage, long id)
    : CPvItem(storage, id)
{
}

CPvCollection& CPhonebookItem::GetCollection() const
{
    return CPhonebook::Instance();
}

// The copy starts with the constructor's default id of -1, not this entry's id, which names a slot
// or row of the source store. A new field has to be added here as well as in ToRecord and
// FromRecord, or copies lose it without any error.
std::unique_ptr<CPvItem> CPhonebookItem::Clone(STORAGE target) const
{
    auto copy = std::make_unique<CPhonebookItem>(target);
    copy->m_mobile = m_mobile;
    copy->m_name = m_name;
    copy->m_home = m_home;
    copy->m_office = m_office;
    copy->m_fax = m_fax;
    copy->m_other = m_other;
    copy->m_email = m_email;
    copy->m_url = m_url;
    copy->m_memo = m_memo;
    copy->m_groupIndex = m_groupIndex;
    copy->m_iconIndex = m_iconIndex;
    copy->m_alert = m_alert;
    copy->m_callerGroupIndex = m_callerGroupIndex;
    copy->m_melodyAppId = m_melodyAppId;
    copy->m_melodyIndex = m_melodyIndex;
    copy->m_graphicIndex = m_graphicIndex;
    copy->m_graphicAppId = m_graphicAppId;
    copy->m_melodyFile = m_melodyFile;
    copy->m_graphicFile = m_graphicFile;
    return copy;
}

// Number types, memo, group, icon, alert, melody and graphic are not compared, so a handset change
// to one of those alone still counts as the same entry. The name must match exactly, blanks
// included.
bool CPhonebookItem::IsEqual(const GSM_PB_ITEM& r) const
{
    // ToRecord gives the SIM only these two fields, so comparing the others would make an entry
    // that has them look changed.
    if (GetStorage() != STORAGE_PHONE)
        return m_name == r.name && m_mobile.number == CTelephone(r.mobile);
    return m_name == r.name && m_mobile.number == CTelephone(r.mobile) && m_home.number == CTelephone(r.home)
        && m_office.number == CTelephone(r.office) && m_fax.number == CTelephone(r.fax)
        && m_other.number == CTelephone(r.other) && Trimmed(m_email) == Trimmed(r.email)
        && Trimmed(m_url) == Trimmed(r.url);
}

// Only the entry's own name is trimmed; a wanted text with surrounding blanks does not match.
bool CPhonebookItem::IsEqualName(const std::string& name) const
{
    const std::string own = Trimmed(m_name);
    const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    if (QString::fromUtf8(own.data(), static_cast<qsizetype>(own.size())).compare(wanted, Qt::CaseInsensitive) == 0)
        return true;
    // The second try takes the wanted text as ANSI bytes. The own name is converted to ANSI first,
    // so that both sides go through the same decoding.
    std::string ansi;
    PVLIB_GetStrFromU8s(own, ansi);
    return QString::fromLocal8Bit(ansi.data(), static_cast<qsizetype>(ansi.size()))
               .compare(QString::fromLocal8Bit(name.data(), static_cast<qsizetype>(name.size())), Qt::CaseInsensitive)
        == 0;
}

GSM_PB_ITEM CPhonebookItem::ToRecord() const
{
    GSM_PB_ITEM r;
    r.name = m_name;
    r.mobile = m_mobile.number;
    r.mobileType = static_cast<int>(m_mobile.type);
    // For the SIM the remaining fields keep the record's defaults.
    if (GetStorage() != STORAGE_PHONE)
        return r;
    r.home = m_home.number;
    r.homeType = static_cast<int>(m_home.type);
    r.office = m_office.number;
    r.officeType = static_cast<int>(m_office.type);
    r.fax = m_fax.number;
    r.faxType = static_cast<int>(m_fax.type);
    r.other = m_other.number;
    r.otherType = static_cast<int>(m_other.type);
    r.email = m_email;
    r.url = m_url;
    r.groupIndex = static_cast<int>(m_groupIndex);
    r.iconIndex = static_cast<int>(m_iconIndex);
    r.alert = static_cast<int>(m_alert);
    r.memo = m_memo;
    r.callerGroup = static_cast<int>(m_callerGroupIndex);
    r.melodyAppId = static_cast<int>(m_melodyAppId);
    r.melodyIndex = static_cast<int>(m_melodyIndex);
    r.graphicIndex = static_cast<int>(m_graphicIndex);
    r.graphicAppId = static_cast<int>(m_graphicAppId);
    r.melodyFile = m_melodyFile;
    r.graphicFile = m_graphicFile;
    return r;
}

// Numbers go through the setters, so a type of -1 in the record is replaced by the number's own
// type. Id and storage are not touched; the caller sets them when it creates the item.
void CPhonebookItem::FromRecord(const GSM_PB_ITEM& r)
{
    SetPhone(r.mobile, r.mobileType);
    m_name = r.name;
    SetHome(r.home, r.homeType);
    SetOffice(r.office, r.officeType);
    SetFax(r.fax, r.faxType);
    SetOther(r.other, r.otherType);
    m_email = r.email;
    m_url = r.url;
    m_groupIndex = r.groupIndex;
    m_iconIndex = r.iconIndex;
    m_alert = r.alert;
    m_memo = r.memo;
    m_callerGroupIndex = r.callerGroup;
    m_melodyAppId = r.melodyAppId;
    m_melodyIndex = r.melodyIndex;
    m_graphicIndex = r.graphicIndex;
    m_graphicAppId = r.graphicAppId;
    m_melodyFile = r.melodyFile;
    m_graphicFile = r.graphicFile;
}

// Returns false when a number was left out or the limits are unknown, yet entries may still hold
// the numbers that did fit. With mobile and office filled and the rest empty, two entries come
// out, in that order.
bool CPhonebookItem::SplitForSim(std::vector<std::unique_ptr<CPvItem>>& entries) const
{
    GSM_PB_RESTRICTION limits;
    if (!Limits(STORAGE_SIM, limits))
        return false;
    // The name is cut once, before the loop, so all entries of the split carry the same text.
    std::string name = m_name;
    PVLIB_TruncUTF8(name, static_cast<int>(limits.textLength));
    PVLIB_TruncGsmUCS2(name, static_cast<int>(limits.textLength));
    bool everyNumber = true;
    for (const Numbered* n : {&m_mobile, &m_home, &m_office, &m_fax, &m_other}) {
        if (n->number.empty())
            continue;
        // A number cut short would dial someone else: it is not stored at all.
        if (n->number.size() > limits.numberLength) {
            PvDataMessageBox(textid::IDS_PB_NUMBER_TOO_LONG_FOR_SIM, MB_OK | MB_ICONWARNING);
            everyNumber = false;
            continue;
        }
        auto entry = std::make_unique<CPhonebookItem>(STORAGE_SIM);
        entry->m_name = name;
        // Both -1 and kNoType mean that no usable type is known. Passing -1 makes SetPhone work it
        // out: a number starting with "+" stored with type 255 becomes 145 on the SIM.
        const bool typed = n->type != -1 && n->type != kNoType;
        entry->SetPhone(n->number, typed ? n->type : -1);
        entries.push_back(std::move(entry));
    }
    return everyNumber;
}

// Adds the SIM entries of a split in turn; the first one listed, or null
// when any was refused or there was none.
static CPvItem* AddSplit(std::vector<std::unique_ptr<CPvItem>>& entries, bool everyNumber)
{
    // Taken before the loop, since a successful add moves the item out of its unique_ptr. The
    // address stays good because the collection then owns the item.
    CPvItem* first = entries.empty() ? nullptr : entries.front().get();
    bool all = everyNumber && !entries.empty();
    // A refused entry does not stop the others, and nothing is taken back. If the second of three
    // is refused, the first and third stay on the SIM and the result is still null, so null does
    // not mean that nothing was added.
    for (auto& entry : entries) {
        if (!CPhonebook::Instance().AddItem(entry))
            all = false;
    }
    return all ? first : nullptr;
}

CPvItem* CPhonebookItem::Copy(STORAGE target)
{
    if (target == STORAGE_SIM) {
        std::vector<std::unique_ptr<CPvItem>> entries;
        const bool everyNumber = SplitForSim(entries);
        return AddSplit(entries, everyNumber);
    }
    std::unique_ptr<CPvItem> copy = Clone(target);
    auto& entry = static_cast<CPhonebookItem&>(*copy);
    // Cleared in the copy only; the source entry keeps its URL.
    if (target != STORAGE_PC)
        entry.m_url.clear();
    if (target == STORAGE_PHONE) {
        GSM_PB_RESTRICTION limits;
        if (!Limits(STORAGE_PHONE, limits))
            return nullptr;
        PVLIB_TruncGsmUCS2(entry.m_name, static_cast<int>(limits.textLength));
    }
    return AddCopy(std::move(copy));
}

// ---- the collection -----------------------------------------------------------

CPhonebook::CPhonebook()
    : CPvCollection({STORAGE_PC, STORAGE_PHONE, STORAGE_SIM}, textid::IDS_PHONEBOOK_ADDED, textid::IDS_PHONEBOOK_SAVED)
{
}

CPhonebook& CPhonebook::Instance()
{
    static CPhonebook instance;
    return instance;
}

// Each item's id is its slot index, which the add, save and delete later use to address the slot.
// A cancelled load leaves by a false return or by the E_ABORT that NextSlot throws, and then
// Finish is not reached.
bool CPhonebook::LoadPhone(STORAGE storage, CLoadObserver& observer)
{
    const GSM_STORAGE gs = PhoneStore(storage);
    // Must be created before the count query, because its constructor takes the phone lock.
    CPhoneLoad load(*this, storage, observer);
    STORAGE_INFO counts{0, 0};
    GSM_PB_RESTRICTION limits{};
    // The limits are asked for only when the counts came back; if either fails, Begin stops the
    // load.
    const bool known = VLMGSM_GetPboStorageInfo(gs, counts, true) && VLMGSM_GetPbRestriction(gs, limits);
    if (!load.Begin(known, static_cast<int>(counts.used)))
        return false;

    // The count query has selected the store.
    CGSMPhonebook pb;
    // Used slots may have gaps, so the loop runs over the index range and NextSlot ends it early.
    // With three used entries in slots 1, 2 and 7, it reads slots 1 to 7 and stops before 8.
    for (long index = limits.minIndex; index <= static_cast<long>(limits.maxIndex); ++index) {
        if (!load.NextSlot())
            break;
        GSM_PB_ITEM record;
        const GSM_ERROR code = CodeOf([&] { pb.ReadItem(gs, static_cast<int>(index), &record, false); });
        // Without this a lost link would pass for an empty slot below, and the load would end as
        // complete.
        if (code == GSM_E_LINK_LOST)
            throw _gsm_error(code, "");
        if (code == PVDATA_E_PB_UNREADABLE) {
            // Taken, but the phone will not show it: it counts, and nothing is listed.
            if (!load.Counted())
                return false;
            continue;
        }
        // Not counted, so the search for the remaining used entries goes on, at worst up to
        // maxIndex.
        if (code != GSM_OK)
            continue;   // empty, or a slot the phone will not read
        auto item = std::make_unique<CPhonebookItem>(storage, index);
        item->FromRecord(record);
        Append(std::move(item));
        if (!load.Counted())
            return false;
    }
    load.Finish();
    return true;
}

// The phone methods below use static_cast and check nothing themselves, so they rely on being
// given phonebook entries only.
bool CPhonebook::Accepts(const CPvItem& item) const
{
    return dynamic_cast<const CPhonebookItem*>(&item) != nullptr;
}

// On success the item moves into the list and the caller's pointer is given up; on false or a
// throw the caller still owns it.
bool CPhonebook::AddToPhone(std::unique_ptr<CPvItem>& item)
{
    auto& entry = static_cast<CPhonebookItem&>(*item);
    const GSM_STORAGE gs = PhoneStore(entry.GetStorage());
    STORAGE_INFO counts{0, 0};
    // A count that cannot be read, or a total of 0, does not block the add; the phone's own answer
    // to the write then decides. With 250 of 250 used, it throws before any slot is read.
    if (VLMGSM_GetPboStorageInfo(gs, counts, false) && counts.total > 0 && counts.used >= counts.total)
        throw _gsm_error(PVDATA_E_PB_FULL, "");

    const long id = entry.GetID();
    const GSM_PB_ITEM record = entry.ToRecord();
    std::lock_guard<std::recursive_mutex> session(_CGSMBase::PhoneLock());
    CGSMPhonebook pb;
    // The slot must be empty by the phone's own answer; anything else (a time-out,
    // an entry the phone will not show) ends the add before it could overwrite.
    GSM_PB_ITEM existing;
    const GSM_ERROR check = CodeOf([&] { pb.ReadItem(gs, static_cast<int>(id), &existing, true); });
    if (check == GSM_OK)
        PhoneChanged();
    if (!IsEmptySlot(check))
        return false;

    const GSM_ERROR written = CodeOf([&] { pb.WriteItem(gs, static_cast<int>(id), &record, true); });
    if (written == GSM_OK) {
        __IncPboUsedCount(gs);
        Append(std::move(item));
        SetStatusText(textid::IDS_PHONEBOOK_ADDED);
        return true;
    }
    // These codes go to the caller as exceptions; the remaining failures end in false, two of them
    // with a message.
    if (written == GSM_E_LINK_LOST || written == PVDATA_E_PB_FULL || written == PVDATA_E_PB_INVALID_INDEX)
        throw _gsm_error(written, "");
    if (written == PVDATA_E_PB_TEXT_TOO_LONG)
        TextTooLong();
    else if (written == GSM_E_INVALIDARG)
        PvDataMessageBox(textid::IDS_PHONE_TEXT_REFUSED, MB_OK);
    return false;
}

// The item already carries the new values, so the old record cannot be checked against it with
// IsEqual. Only an empty slot counts as a changed phone.
bool CPhonebook::SaveToPhone(CPvItem& item)
{
    auto& entry = static_cast<CPhonebookItem&>(item);
    const GSM_STORAGE gs = PhoneStore(entry.GetStorage());
    const int id = static_cast<int>(entry.PeekID());
    GSM_PB_ITEM record = entry.ToRecord();
    // A text the phone cannot take is refused before the old entry goes.
    if (CodeOf([&] { CGSMPhonebook::WriteRequest(gs, PhonebookLayout(VLMGSM_GetModelId()), id, record); })
        != GSM_OK) {
        PvDataMessageBox(textid::IDS_PHONE_TEXT_REFUSED, MB_OK);
        return false;
    }

    // Held across read, delete and write, so that no other holder of the lock gets in while the
    // slot is empty.
    std::lock_guard<std::recursive_mutex> session(_CGSMBase::PhoneLock());
    CGSMPhonebook pb;
    // The old entry, as the phone holds it, to put back when the new one fails.
    GSM_PB_ITEM old;
    GSM_ERROR code = CodeOf([&] { pb.ReadItem(gs, id, &old, true); });
    if (IsEmptySlot(code))
        PhoneChanged();
    if (code != GSM_OK)
        return false;
    record.secondName = old.secondName;   // the phone's own field, kept as it is

    code = CodeOf([&] { pb.DeleteItem(gs, id, false); });
    if (IsEmptySlot(code))
        PhoneChanged();
    // Up to here the old entry has not been replaced, so there is nothing to put back.
    if (code != GSM_OK)
        return false;

    code = CodeOf([&] { pb.WriteItem(gs, id, &record, false); });
    if (code == GSM_OK) {
        __IncPboUsedCount(gs);
        SetStatusText(textid::IDS_PHONEBOOK_SAVED);
        return true;
    }
    // The code of the failed first write stays in code, as the message choice below still needs
    // it.
    if (CodeOf([&] { pb.WriteItem(gs, id, &old, false); }) != GSM_OK) {
        // Neither the new entry nor the old one is on the phone now.
        PvDataMessageBox(textid::IDS_PB_ENTRY_LOST, MB_OK | MB_ICONERROR);
        throw _gsm_error(PVDATA_E_ENTRY_LOST, "");
    }
    // The put-back is a write after the delete too, so it is counted like the successful save.
    __IncPboUsedCount(gs);
    if (code == PVDATA_E_PB_TEXT_TOO_LONG)
        TextTooLong();
    return false;
}

bool CPhonebook::DeleteFromPhone(CPvItem& item)
{
    auto& entry = static_cast<CPhonebookItem&>(item);
    const GSM_STORAGE gs = PhoneStore(entry.GetStorage());
    const int id = static_cast<int>(entry.PeekID());
    std::lock_guard<std::recursive_mutex> session(_CGSMBase::PhoneLock());
    CGSMPhonebook pb;
    GSM_PB_ITEM record;
    const GSM_ERROR code = CodeOf([&] { pb.ReadItem(gs, id, &record, true); });
    // An entry that differs from the listed one is never deleted, since the slot may have been
    // reused on the handset.
    if (IsEmptySlot(code) || (code == GSM_OK && !entry.IsEqual(record)))
        PhoneChanged();
    if (code != GSM_OK)
        return false;
    if (CodeOf([&] { pb.DeleteItem(gs, id, false); }) != GSM_OK)
        return false;
    // Comes last, so a failed delete leaves the entry listed.
    Unlink(&entry);
    return true;
}
