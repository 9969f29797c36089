// The item base: identifiers, and the copy, move, save and delete every kind
// shares.
#include "PvData/Item.h"

#include "PvData/Collection.h"

CPvItem::CPvItem(STORAGE storage, long id)
    : m_storage(storage)
    , m_id(id)
{
}

CPvItem::~CPvItem() = default;

CPvItem::IdsChange::IdsChange(CPvItem& item)
    : m_item(item)
{
    if (m_item.m_listedIn)
        m_item.m_listedIn->IndexIds(m_item, false);
}

CPvItem::IdsChange::~IdsChange()
{
    if (m_item.m_listedIn)
        m_item.m_listedIn->IndexIds(m_item, true);
}

long CPvItem::GetID()
{
    if (m_id == -1) {
        const long id = NewID();
        IdsChange change(*this);
        m_id = id;
    }
    return m_id;
}

bool CPvItem::SetID(long id)
{
    if (id == m_id)
        return true;
    if (!IsValidID(id))
        return false;
    IdsChange change(*this);
    m_id = id;
    return true;
}

void CPvItem::ForceID(long id)
{
    IdsChange change(*this);
    m_id = id;
}

void CPvItem::SetStorage(STORAGE storage)
{
    IdsChange change(*this);
    m_storage = storage;
}

long CPvItem::NewID() const
{
    return GetCollection().NewItemID(m_storage);
}

bool CPvItem::IsValidID(long id) const
{
    return GetCollection().IsValidItemID(m_storage, id);
}

void CPvItem::AppendIds(std::vector<long>& ids) const
{
    ids.push_back(m_id);
}

CPvItem* CPvItem::AddCopy(std::unique_ptr<CPvItem> copy)
{
    CPvItem* listed = copy.get();
    CPvCollection& collection = copy->GetCollection();
    // A copy the add refused (or that an exception left behind) is freed here:
    // no one else knows of it.
    return collection.AddItem(copy) ? listed : nullptr;
}

CPvItem* CPvItem::Copy(STORAGE target)
{
    return AddCopy(Clone(target));
}

CPvItem* CPvItem::FinishMove(CPvItem* copy, bool* sourceKept)
{
    if (sourceKept)
        *sourceKept = false;
    if (!copy)
        return nullptr;
    // The copy is listed in its store now; the source goes, or stays and says so.
    const bool deleted = GetCollection().DeleteItem(this);
    if (sourceKept)
        *sourceKept = !deleted;
    return copy;
}

CPvItem* CPvItem::Move(STORAGE target, bool* sourceKept)
{
    if (sourceKept)
        *sourceKept = false;
    if (target == m_storage)
        return this;
    // The kind's own copy rules (a split, a new status) hold for a move too.
    return FinishMove(Copy(target), sourceKept);
}

bool CPvItem::Save()
{
    CPvCollection& collection = GetCollection();
    return collection.IsIn(this) && collection.SaveItem(this);
}

bool CPvItem::SaveNew(std::unique_ptr<CPvItem>& self)
{
    return self->GetCollection().AddItem(self);
}

bool CPvItem::Delete()
{
    CPvCollection& collection = GetCollection();
    return collection.IsIn(this) && collection.DeleteItem(this);
}
