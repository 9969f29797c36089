// The document: the reload of kinds and stores, the phone's data switched off,
// and the listed items handed out by store.
#include "PvData/Document.h"

#include "Platform/Win/Settings.h"

CPvDoc* CPvDoc::_pUniqueDoc = nullptr;

namespace {

// The kinds' collections in the order of a reload's PC loads and of its phone loads.
struct KindLoad {
    PVDATATYPE kind;
    // A function rather than a reference, so that building the tables does not create the
    // collections; each is fetched when a loop reaches it.
    CPvCollection& (*collection)();
};

// Wraps the Instance of each kind in one common signature, as a table entry needs a function that
// returns the base type.
template <typename C>
CPvCollection& Of()
{
    return C::Instance();
}

// Call records are missing here, so a reload of that kind loads nothing from the PC.
const KindLoad kPcOrder[] = {
    {PVDATA_PHONEBOOK, Of<CPhonebook>},       {PVDATA_SMS, Of<CSMS>},
    {PVDATA_SCHEDULE, Of<CSchedule>},         {PVDATA_ANNIVERSARY, Of<CAnniversary>},
    {PVDATA_RESERVEDCALL, Of<CReservedCall>}, {PVDATA_TODO, Of<CToDoList>},
};

// ClearPhoneData and Offline walk this table too, so a kind left out of it would also keep its
// phone items and load states there.
const KindLoad kPhoneOrder[] = {
    {PVDATA_PHONEBOOK, Of<CPhonebook>},     {PVDATA_SMS, Of<CSMS>},
    {PVDATA_SCHEDULE, Of<CSchedule>},       {PVDATA_TODO, Of<CToDoList>},
    {PVDATA_RESERVEDCALL, Of<CReservedCall>}, {PVDATA_ANNIVERSARY, Of<CAnniversary>},
    {PVDATA_CALLRECORDS, Of<CCallRecords>},
};

void AppendListed(const CPvCollection& c, STORAGE mask, std::vector<CPvItem*>& out)
{
    for (const auto& item : c.Items()) {
        // The pointers are borrowed: they hold only as long as the collection lists the item.
        if (item->GetStorage() & mask)
            out.push_back(item.get());
    }
}

} // namespace

CPvDoc::CPvDoc()
{
    _pUniqueDoc = this;
    m_dateFmt = CSettings::Instance().GetInt(kSettingsSection, kDateFmtName, kDefaultDateFmt);
}

CPvDoc::~CPvDoc()
{
    // With a second document made meanwhile the pointer is no longer this one's, and must not be
    // cleared.
    if (_pUniqueDoc == this)
        _pUniqueDoc = nullptr;
    CSettings::Instance().SetInt(kSettingsSection, kDateFmtName, m_dateFmt);
}

void CPvDoc::Reload(PVDATATYPE kinds, STORAGE stores, CLoadObserver& observer)
{
    // The results are in the load states; errors pass to the caller.
    if (stores & STORAGE_PC) {
        // All PC loads come before any phone load, so a lost link cannot keep the PC data from
        // being read.
        for (const KindLoad& k : kPcOrder) {
            if (kinds & k.kind)
                k.collection().Load(STORAGE_PC, observer);
        }
    }
    const auto phone = static_cast<STORAGE>(stores & STORAGE_PHONE_SIM);
    for (const KindLoad& k : kPhoneOrder) {
        if (kinds & k.kind)
            k.collection().Load(phone, observer);
    }
}

void CPvDoc::ClearPhoneData()
{
    for (const KindLoad& k : kPhoneOrder)
        k.collection().ClearPhoneData();
    // Moved on after the items are gone, so that keys kept with the former generation can be told
    // to be out of date.
    CPvCollection::NextGeneration();
}

void CPvDoc::Online()
{
    CPvCollection::NextGeneration();
}

void CPvDoc::Offline()
{
    for (const KindLoad& k : kPhoneOrder) {
        // With this state the unforced storage getters report zeros, although the items are still
        // listed.
        k.collection().SetLoadState(STORAGE_PHONE, LOADSTATE_NOT_LOADED);
        k.collection().SetLoadState(STORAGE_SIM, LOADSTATE_NOT_LOADED);
    }
    CPvCollection::NextGeneration();
}

void CPvDoc::GetPhonebookData(STORAGE mask, std::vector<CPvItem*>& out) const
{
    out.clear();
    AppendListed(Phonebook(), mask, out);
}

void CPvDoc::GetMsgServiceData(STORAGE mask, std::vector<CPvItem*>& out) const
{
    // The list holds plain messages and first parts; later parts hang off them.
    out.clear();
    AppendListed(SMS(), mask, out);
}

void CPvDoc::GetOrganizerData(STORAGE mask, std::vector<CPvItem*>& out) const
{
    out.clear();
    // The casts are needed because a braced list must have one element type, and the four
    // collections are different classes.
    for (const CPvCollection* c : {static_cast<const CPvCollection*>(&Schedule()),
                                   static_cast<const CPvCollection*>(&ToDoList()),
                                   static_cast<const CPvCollection*>(&ReservedCall()),
                                   static_cast<const CPvCollection*>(&Anniversary())})
        AppendListed(*c, mask, out);
}

void CPvDoc::GetCallRecordsData(int callTypes, std::vector<CPvItem*>& out) const
{
    out.clear();
    for (const auto& item : CallRecords().Items()) {
        // Chosen by call list, not by store, so AppendListed does not fit. The cast relies on this
        // collection holding nothing but CCallRecordsItem objects.
        if (static_cast<const CCallRecordsItem&>(*item).GetType() & callTypes)
            out.push_back(item.get());
    }
}
