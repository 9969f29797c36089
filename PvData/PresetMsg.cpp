// Preset messages and their collection over the local store's table.
#include "PvData/PresetMsg.h"

#include "PvData/PimStore.h"

#include <algorithm>
#include <set>

// Keeps a list of owned messages in step with the local store: the item methods forward to the one
// collection, and a change counts only once the store reports it done. GetArray and adding open
// the collection on demand, while rewriting and deleting accept only pointers already listed.
// Pointers handed out stay valid until their message is deleted or the collection is closed or
// reopened.
bool CPresetMsgItem::Save()
{
    return CPresetMsg::Instance().SaveItem(this);
}

bool CPresetMsgItem::Delete()
{
    return CPresetMsg::Instance().DeleteItem(this);
}

bool CPresetMsgItem::Save(std::unique_ptr<CPresetMsgItem>& item)
{
    return CPresetMsg::Instance().SaveItem(item);
}

CPresetMsg& CPresetMsg::Instance()
{
    static CPresetMsg instance;
    return instance;
}

bool CPresetMsg::Open()
{
    Close();
    IPimStore* store = PvDataGetPimStore();
    if (!store)
        return false;
    // Rows gather in a local list, so a read that fails half way leaves the collection empty and
    // closed, not partly filled.
    std::list<std::unique_ptr<CPresetMsgItem>> read;
    const PimRowResult result = store->LoadPresetMsgs([&read](std::unique_ptr<CPresetMsgItem> item) {
        if (item)
            read.push_back(std::move(item));
    });
    if (result != PimRowResult::Done)
        return false;
    m_items = std::move(read);
    m_open = true;
    return true;
}

void CPresetMsg::Close()
{
    m_items.clear();
    m_open = false;
}

bool CPresetMsg::GetArray(std::vector<CPresetMsgItem*>& out)
{
    if (!m_open && !Open())
        return false;
    out.clear();
    for (const auto& item : m_items)
        out.push_back(item.get());
    return true;
}

bool CPresetMsg::IsIn(const CPresetMsgItem* item) const
{
    return std::any_of(m_items.begin(), m_items.end(), [item](const auto& listed) { return listed.get() == item; });
}

// Walks the sorted ids upward from 1 and stops at the first gap: 1, 2, 4 give 3, and an empty list
// gives 1. Ids below 1 are passed over.
long CPresetMsg::NewID() const
{
    std::set<long> used;
    for (const auto& item : m_items)
        used.insert(item->GetID());
    long next = 1;
    for (auto it = used.lower_bound(1); it != used.end() && *it == next; ++it)
        ++next;
    return next;
}

bool CPresetMsg::SaveItem(std::unique_ptr<CPresetMsgItem>& item)
{
    IPimStore* store = PvDataGetPimStore();
    if (!item || !store || IsIn(item.get()))
        return false;
    // The stored ids must be known before a new one is chosen, or it could be
    // one a stored message already has.
    if (!m_open && !Open())
        return false;
    item->SetID(NewID());
    if (store->AddPresetMsg(*item) != PimRowResult::Done) {
        item->SetID(-1);
        return false;
    }
    m_items.push_back(std::move(item));
    return true;
}

bool CPresetMsg::SaveItem(CPresetMsgItem* item)
{
    IPimStore* store = PvDataGetPimStore();
    if (!item || !store || !IsIn(item))
        return false;
    return store->RewritePresetMsg(*item) == PimRowResult::Done;
}

bool CPresetMsg::DeleteItem(CPresetMsgItem* item)
{
    IPimStore* store = PvDataGetPimStore();
    if (!item || !store || !IsIn(item))
        return false;
    if (store->DeletePresetMsg(item->GetID()) != PimRowResult::Done)
        return false;
    // This destroys the message, so item dangles afterwards; when the call came through
    // CPresetMsgItem::Delete, that object itself is gone.
    m_items.remove_if([item](const auto& listed) { return listed.get() == item; });
    return true;
}
