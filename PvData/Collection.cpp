// The collection contract: the owning list, identifiers, iteration, the load
// states and the load order of the stores, and the PC side of every kind.
#include "PvData/Collection.h"

#include "PvData/PimStore.h"
#include "PvData/StatusText.h"

#include "Resources/TextIds.h"

#include <algorithm>
#include <atomic>

namespace {

// One counter serves all collections, so a change in one kind also outdates a generation
// remembered for another.
std::atomic<uint64_t> g_generation{1};

// Load walks this array, so its order is the load order.
constexpr STORAGE kStores[] = {STORAGE_PC, STORAGE_PHONE, STORAGE_SIM};

} // namespace

uint64_t PvDataGeneration()
{
    return g_generation;
}

void CPvCollection::NextGeneration()
{
    ++g_generation;
}

CPvCollection::CPvCollection(std::initializer_list<STORAGE> stores, UINT addedText, UINT savedText)
    : m_addedText(addedText)
    , m_savedText(savedText)
{
    for (STORAGE s : stores)
        m_served = static_cast<STORAGE>(m_served | s);
}

CPvCollection::~CPvCollection() = default;

int CPvCollection::StateIndex(STORAGE storage) const
{
    if (!(m_served & storage))
        return -1;
    // The test above passes for a mask that merely shares a bit, but the switch needs exactly one
    // store. For a combined mask GetLoadState therefore answers not loaded and SetLoadState does
    // nothing.
    switch (storage) {
    case STORAGE_PC: return 0;
    case STORAGE_PHONE: return 1;
    case STORAGE_SIM: return 2;
    default: return -1;
    }
}

LOADSTATE CPvCollection::GetLoadState(STORAGE storage) const
{
    const int i = StateIndex(storage);
    return i < 0 ? LOADSTATE_NOT_LOADED : m_states[i];
}

void CPvCollection::SetLoadState(STORAGE storage, LOADSTATE state)
{
    const int i = StateIndex(storage);
    if (i >= 0)
        m_states[i] = state;
}

void CPvCollection::BeginStoreLoad(STORAGE storage)
{
    RemoveAllItems(storage);
    SetLoadState(storage, LOADSTATE_NOT_LOADED);
}

bool CPvCollection::Load(STORAGE mask, CLoadObserver& observer)
{
    NextGeneration();
    bool result = true;
    for (STORAGE s : kStores) {
        // A store that is asked for but not served is skipped and does not make the load fail.
        if (!(mask & s) || !(m_served & s))
            continue;
        // An exception from LoadPhone leaves the loop at once, so stores not yet reached keep
        // their old items and states.
        BeginStoreLoad(s);
        // After a failed store the later ones stay removed at state 0.
        if (result)
            result = s == STORAGE_PC ? LoadPC() : LoadPhone(s, observer);
    }
    return result;
}

void CPvCollection::RemoveAllItems(STORAGE mask)
{
    const size_t before = m_items.size();
    m_items.remove_if([this, mask](const std::unique_ptr<CPvItem>& item) {
        if (!(item->GetStorage() & mask))
            return false;
        // The item is taken off the index while it still exists, because its store and ids are
        // read from it.
        Unlisted(*item);
        return true;
    });
    if (m_items.size() != before)
        NextGeneration();
}

void CPvCollection::ClearPhoneData()
{
    NextGeneration();
    RemoveAllItems(STORAGE_PHONE_SIM);
}

int CPvCollection::GetItemCount(STORAGE storage) const
{
    return static_cast<int>(std::count_if(m_items.begin(), m_items.end(), [storage](const auto& item) {
        return item->GetStorage() == storage;
    }));
}

// The id is not reserved: until an item holding it is listed, a second call gives the same one.
long CPvCollection::NewItemID(STORAGE storage) const
{
    const auto found = m_ids.find(storage);
    if (found == m_ids.end())
        return 1;
    return found->second.heldBelow;
}

bool CPvCollection::IsValidItemID(STORAGE mask, long id) const
{
    if (id < 1)
        return false;
    return std::none_of(m_ids.begin(), m_ids.end(), [mask, id](const auto& store) {
        return (store.first & mask) && store.second.held.count(id) != 0;
    });
}

// The ids and the store are read from the item at this moment. A listed item must therefore be
// taken out before either changes and put back afterwards, or the old id stays counted.
void CPvCollection::IndexIds(const CPvItem& item, bool in)
{
    std::vector<long> ids;
    item.AppendIds(ids);
    IdIndex& index = m_ids[item.GetStorage()];
    for (long id : ids) {
        if (in) {
            // Several items may hold one id, so holders are counted. With 1, 2 and 4 held the
            // cursor is 3; adding 3 moves it past 3 and 4 to 5.
            ++index.held[id];
            // Ids below 1 (a damaged PC row) are no place in the walk.
            if (id == index.heldBelow) {
                auto it = index.held.find(id);
                while (it != index.held.end() && it->first == index.heldBelow) {
                    ++index.heldBelow;
                    ++it;
                }
            }
            continue;
        }
        const auto it = index.held.find(id);
        if (it == index.held.end())
            continue;
        // The id becomes free only when its last holder goes. If 2 is then freed with the cursor
        // at 5, the cursor drops back to 2; freeing an id above the cursor leaves it in place.
        if (--it->second == 0) {
            index.held.erase(it);
            if (id >= 1 && id < index.heldBelow)
                index.heldBelow = id;
        }
    }
}

void CPvCollection::Listed(CPvItem& item)
{
    item.m_listedIn = this;
    IndexIds(item, true);
}

void CPvCollection::Unlisted(CPvItem& item)
{
    IndexIds(item, false);
    item.m_listedIn = nullptr;
}

bool CPvCollection::IsIn(const CPvItem* item) const
{
    // Only addresses are compared, so null is simply not found.
    return std::any_of(m_items.begin(), m_items.end(), [item](const auto& listed) { return listed.get() == item; });
}

CPvCollection::POSITION CPvCollection::GetItemHeadPosition() const
{
    return POSITION(&m_items, m_items.begin());
}

CPvItem* CPvCollection::GetNextItem(POSITION& pos) const
{
    if (!pos)
        throw _gsm_error(GSM_E_INVALIDARG, nullptr);
    CPvItem* item = pos.m_it->get();
    // The position moves on before the item is returned, so the caller may delete that item and
    // continue. It must not go on with a position whose own item was removed, as a call-record
    // delete that takes several records can do.
    ++pos.m_it;
    return item;
}

CPvItem* CPvCollection::Append(std::unique_ptr<CPvItem> item)
{
    m_items.push_back(std::move(item));
    // The parameter is empty after the move, so the item is reached through the list's tail.
    Listed(*m_items.back());
    return m_items.back().get();
}

std::unique_ptr<CPvItem> CPvCollection::Unlink(const CPvItem* item)
{
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (it->get() == item) {
            // Ownership is moved out before the node is erased, so the item outlives its place in
            // the list. A caller that ignores the result destroys it.
            std::unique_ptr<CPvItem> taken = std::move(*it);
            m_items.erase(it);
            Unlisted(*taken);
            return taken;
        }
    }
    return nullptr;
}

CPvItem* CPvCollection::FindByID(STORAGE storage, long id) const
{
    // The first match in list order wins when several items share the id.
    for (const auto& item : m_items) {
        if (item->GetStorage() == storage && item->PeekID() == id)
            return item.get();
    }
    return nullptr;
}

void CPvCollection::TakeStoreID(CPvItem& item, long id)
{
    // If the item accepts the id, nothing else has to change.
    if (item.SetID(id))
        return;
    // The store gave this id, so whatever the list still holds under it is no
    // longer there.
    m_items.remove_if([&](const std::unique_ptr<CPvItem>& listed) {
        if (listed.get() == &item || listed->GetStorage() != item.GetStorage())
            return false;
        // All ids of a listed entry are examined, not only the one PeekID gives, so an entry that
        // holds the id as one of several is removed too.
        std::vector<long> ids;
        listed->AppendIds(ids);
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            return false;
        Unlisted(*listed);
        return true;
    });
    NextGeneration();
    // Forced only after the stale holders are gone, so that the index does not keep counting them
    // under this id.
    item.ForceID(id);
}

bool CPvCollection::LoadPC()
{
    SetLoadState(STORAGE_PC, LOADSTATE_LOADING);
    IPimStore* store = PvDataGetPimStore();
    if (!store) {
        // No local store: it reads as empty.
        SetLoadState(STORAGE_PC, LOADSTATE_LOADED);
        return true;
    }
    const PimRowResult result = store->Load(GetKind(), [this](std::unique_ptr<CPvItem> item) {
        // Rows without an item or with one of another store are dropped silently, which keeps
        // foreign items out of the PC load.
        if (item && item->GetStorage() == STORAGE_PC)
            Append(std::move(item));
    });
    // The state stays at loading after a failure, and rows delivered before it remain listed.
    if (result != PimRowResult::Done)
        return false;
    SetLoadState(STORAGE_PC, LOADSTATE_LOADED);
    return true;
}

bool CPvCollection::AddItem(std::unique_ptr<CPvItem>& item)
{
    // On false the pointer is left with the caller. An item whose store is not exactly one of the
    // three cases below is refused as well.
    if (!item || !Accepts(*item) || !(m_served & item->GetStorage()))
        return false;
    switch (item->GetStorage()) {
    case STORAGE_PC: return AddToPC(item);
    case STORAGE_PHONE:
    case STORAGE_SIM: return AddToPhone(item);
    default: return false;
    }
}

bool CPvCollection::SaveItem(CPvItem* item)
{
    // Accepts reads the item before IsIn searches for it, so the pointer must be null or point to
    // a living item. The same holds for DeleteItem.
    if (!item || !Accepts(*item) || !IsIn(item))
        return false;
    switch (item->GetStorage()) {
    case STORAGE_PC: return SaveToPC(item);
    case STORAGE_PHONE:
    case STORAGE_SIM: return SaveToPhone(*item);
    default: return false;
    }
}

bool CPvCollection::DeleteItem(CPvItem* item)
{
    if (!item || !Accepts(*item) || !IsIn(item))
        return false;
    switch (item->GetStorage()) {
    case STORAGE_PC: return DeleteFromPC(item);
    case STORAGE_PHONE:
    case STORAGE_SIM: return DeleteFromPhone(*item);
    default: return false;
    }
}

// The user hears why the local store did not take a change; the caller gets
// false and keeps what it had.
static bool StoreRefused(const IPimStore& store, PimRowResult result)
{
    // Despite the name, true means the store took the change; callers negate the result to find a
    // refusal.
    if (result == PimRowResult::Done)
        return true;
    // The store's own detail goes to the log, while the user gets one of three general messages.
    PvDataLogDetail(store.LastFailure());
    switch (result) {
    case PimRowResult::NoRow: PvDataMessageBox(textid::IDS_PC_ENTRY_GONE, MB_OK | MB_ICONWARNING); break;
    case PimRowResult::TextTooLong: PvDataMessageBox(textid::IDS_PC_TEXT_TOO_LONG, MB_OK | MB_ICONWARNING); break;
    default: PvDataMessageBox(textid::IDS_PC_STORE_FAILED, MB_OK | MB_ICONERROR); break;
    }
    return false;
}

bool CPvCollection::AddToPC(std::unique_ptr<CPvItem>& item)
{
    IPimStore* store = PvDataGetPimStore();
    if (!store)
        return false;
    // The result is unused: the call is made for its effect on the item before the store reads it.
    item->GetID();
    if (!StoreRefused(*store, store->Add(*item)))
        return false;
    // The item is listed only after the store has taken it, so a refusal leaves both the list and
    // the caller's pointer unchanged.
    Append(std::move(item));
    SetStatusText(m_addedText);
    return true;
}

bool CPvCollection::SaveToPC(CPvItem* item)
{
    IPimStore* store = PvDataGetPimStore();
    // Without a local store this fails with no message; a refusal by the store has already been
    // shown to the user.
    if (!store || !StoreRefused(*store, store->Rewrite(*item)))
        return false;
    SetStatusText(m_savedText);
    return true;
}

bool CPvCollection::DeleteFromPC(CPvItem* item)
{
    IPimStore* store = PvDataGetPimStore();
    // A row that has gone already is no success either: the item stays listed
    // until the PC store is read again, and the caller keeps its pointer.
    if (!store || !StoreRefused(*store, store->Delete(GetKind(), item->PeekID())))
        return false;
    // This destroys the item, so the caller's pointer is invalid once true is returned.
    Unlink(item);
    return true;
}
