#pragma once
// The base of every personal-data entry: its store, its identifier and the
// operations every kind offers (copy, move, save, delete).
//
// Ownership: an item belongs to whoever created it (in a std::unique_ptr)
// until a collection lists it, then to the collection. An add takes the
// pointer on success and leaves it with the caller otherwise, so no failure
// path can free an item twice or leak it. Copy and Move build their new item
// inside and hand back a pointer into the collection, never ownership. A
// successful Delete (or Move) destroys the object.
#include "PvData/PvDataApi.h"
#include "PvData/Types.h"

#include <memory>
#include <vector>

class CPvCollection;

// What stays the same for an entry while it is listed: a view keeps it with
// the data generation (PvDataGeneration) to find the entry again.
struct ItemKey {
    PVDATATYPE kind;
    STORAGE storage;
    long id;
    bool operator==(const ItemKey&) const = default;
};

class PVDATA_API CPvItem {
public:
    virtual ~CPvItem();
    CPvItem(const CPvItem&) = delete;
    CPvItem& operator=(const CPvItem&) = delete;

    STORAGE GetStorage() const { return m_storage; }
    // The identifier; a new item takes the lowest one free in its store now.
    long GetID();
    // The identifier as it is, -1 while none has been given.
    long PeekID() const { return m_id; }
    // True when the id was set or already was that value; false when the item
    // may not take it (below 1, or used in its store), keeping the old id.
    bool SetID(long id);
    ItemKey GetKey() const { return {GetKind(), m_storage, m_id}; }

    virtual PVDATATYPE GetKind() const = 0;
    virtual CPvCollection& GetCollection() const = 0;

    // A new item of the same kind in the target store, added there; a pointer
    // to it in its collection, or null when the add failed (nothing is left
    // over then). Phone errors pass to the caller as _gsm_error.
    virtual CPvItem* Copy(STORAGE target);
    // The copy as Copy makes it, then this item deleted. The same store gives
    // this item. Null when nothing was added. When the copy was added but this
    // item could not be deleted, the copy is returned and *sourceKept (when
    // given) says that this item still exists.
    virtual CPvItem* Move(STORAGE target, bool* sourceKept = nullptr);
    // Rewrites a listed item in its store; false for an item no collection
    // lists (hand a new item over with the Save of a std::unique_ptr below).
    virtual bool Save();
    // Deletes a listed item from its store and destroys it; false, and nothing
    // done, for an item no collection lists.
    virtual bool Delete();

    // Adds a new item to its store and collection: true, and the collection
    // owns it (the pointer is empty); false or an exception, and it is still
    // the caller's.
    template <typename T>
    static bool Save(std::unique_ptr<T>& item)
    {
        if (!item)
            return false;
        std::unique_ptr<CPvItem> base(item.release());
        bool ok = false;
        try {
            ok = base->SaveNew(base);
        } catch (...) {
            item.reset(static_cast<T*>(base.release()));
            throw;
        }
        item.reset(static_cast<T*>(base.release()));
        return ok;
    }

    // Every identifier this entry holds on its store (a multi-part message has
    // one per part).
    virtual void AppendIds(std::vector<long>& ids) const;

protected:
    explicit CPvItem(STORAGE storage, long id = -1);

    // A copy of every content field in the target store, id -1.
    virtual std::unique_ptr<CPvItem> Clone(STORAGE target) const = 0;
    // The add behind Save of a new item; the owner gives up the pointer only
    // when the add succeeded.
    virtual bool SaveNew(std::unique_ptr<CPvItem>& self);
    virtual long NewID() const;
    virtual bool IsValidID(long id) const;
    void SetStorage(STORAGE storage);
    // The identifier without the check (the store has given it).
    void ForceID(long id);

    // Held while the ids this item holds change (its own, or the parts it
    // chains): the collection that lists it keeps an index of them.
    class IdsChange {
    public:
        explicit IdsChange(CPvItem& item);
        ~IdsChange();
        IdsChange(const IdsChange&) = delete;
        IdsChange& operator=(const IdsChange&) = delete;

    private:
        CPvItem& m_item;
    };

    // Adds a copy to its collection; the copy's pointer when it is listed.
    static CPvItem* AddCopy(std::unique_ptr<CPvItem> copy);
    // Deletes this item after its copy was added; returns the copy.
    CPvItem* FinishMove(CPvItem* copy, bool* sourceKept);

    friend class CPvCollection;

private:
    STORAGE m_storage;
    long m_id;
    // The collection that lists this item, null while none does.
    CPvCollection* m_listedIn = nullptr;
};
