#pragma once
// The contract every collection keeps: one collection per data kind owns its
// items in one ordered list (read order, every add at the tail), keeps a load
// state per store it serves, hands out identifiers, and reads its stores.
#include "PvData/Item.h"
#include "PvData/LoadObserver.h"
#include "PvData/PvDataApi.h"
#include "PvData/Types.h"

#include <initializer_list>
#include <list>
#include <map>
#include <memory>

class PVDATA_API CPvCollection {
public:
    using ItemList = std::list<std::unique_ptr<CPvItem>>;

    // A place in the list; null after the last item.
    class POSITION {
    public:
        POSITION() = default;
        explicit operator bool() const { return m_list && m_it != m_list->end(); }

    private:
        friend class CPvCollection;
        POSITION(const ItemList* list, ItemList::const_iterator it) : m_list(list), m_it(it) {}
        const ItemList* m_list = nullptr;
        ItemList::const_iterator m_it;
    };

    virtual ~CPvCollection();
    CPvCollection(const CPvCollection&) = delete;
    CPvCollection& operator=(const CPvCollection&) = delete;

    virtual PVDATATYPE GetKind() const = 0;

    // Reads the stores of the mask again (PC, then phone, then SIM), each
    // emptied and at state 0 before its load; after a failed store the later
    // ones stay empty at state 0. Phone errors (link loss, E_ABORT) pass to
    // the caller with the states as the load left them.
    virtual bool Load(STORAGE mask, CLoadObserver& observer);

    // Writes a new item to its store and lists it: true, and the collection
    // owns it (the pointer is empty); false or an exception, and it stays with
    // the caller.
    virtual bool AddItem(std::unique_ptr<CPvItem>& item);
    template <typename T>
    bool AddItem(std::unique_ptr<T>& item)
    {
        std::unique_ptr<CPvItem> base(item.release());
        bool ok = false;
        try {
            ok = AddItem(base);
        } catch (...) {
            item.reset(static_cast<T*>(base.release()));
            throw;
        }
        item.reset(static_cast<T*>(base.release()));
        return ok;
    }
    // Rewrites a listed item in its store.
    virtual bool SaveItem(CPvItem* item);
    // Deletes a listed item from its store; on success it is unlinked and
    // destroyed.
    virtual bool DeleteItem(CPvItem* item);

    // Removes and destroys the items whose store shares a bit with the mask;
    // the others keep their order. Load states stay.
    void RemoveAllItems(STORAGE mask);
    // The phone and SIM items removed (states unchanged).
    virtual void ClearPhoneData();

    // Listed items whose store is exactly this one.
    int GetItemCount(STORAGE storage) const;
    // The lowest positive id no listed item of exactly this store holds.
    long NewItemID(STORAGE storage) const;
    // id ≥ 1 and held by no listed item whose store shares a bit with the mask.
    bool IsValidItemID(STORAGE mask, long id) const;
    bool IsIn(const CPvItem* item) const;

    POSITION GetItemHeadPosition() const;
    // The item at pos; pos moves to the next one (null after the last). A null
    // pos throws _gsm_error with E_INVALIDARG.
    CPvItem* GetNextItem(POSITION& pos) const;
    const ItemList& Items() const { return m_items; }

    // State 0 for a store the collection does not serve.
    LOADSTATE GetLoadState(STORAGE storage) const;
    void SetLoadState(STORAGE storage, LOADSTATE state);

protected:
    // The stores served and the status texts of an add and a rewrite.
    CPvCollection(std::initializer_list<STORAGE> stores, UINT addedText, UINT savedText);

    // Whether the item is of this collection's kind.
    virtual bool Accepts(const CPvItem& item) const = 0;
    // The phone and SIM sides of add, rewrite and delete.
    virtual bool AddToPhone(std::unique_ptr<CPvItem>& item) = 0;
    virtual bool SaveToPhone(CPvItem& item) = 0;
    virtual bool DeleteFromPhone(CPvItem& item) = 0;

    // The PC side, through the local store (PimStore.h).
    virtual bool LoadPC();
    virtual bool LoadPhone(STORAGE storage, CLoadObserver& observer) = 0;

    // Appends the item at the tail; returns it.
    CPvItem* Append(std::unique_ptr<CPvItem> item);
    // Takes a listed item out of the list and gives it back; null when it is
    // not listed.
    std::unique_ptr<CPvItem> Unlink(const CPvItem* item);
    // A listed item that holds id on exactly this store (a whole entry, not a
    // part of one); null for none.
    CPvItem* FindByID(STORAGE storage, long id) const;
    // Sets an id the store itself has just given: a listed item of the same
    // store that still holds it is stale (the store would not have given the id
    // otherwise) and is removed.
    void TakeStoreID(CPvItem& item, long id);

    // The PC sides, through the local store.
    bool AddToPC(std::unique_ptr<CPvItem>& item);
    bool SaveToPC(CPvItem* item);
    bool DeleteFromPC(CPvItem* item);

    // An id the store has given, set without the item's own check (call
    // records renumbered after a delete).
    static void SetStoreID(CPvItem& item, long id) { item.ForceID(id); }
    UINT AddedText() const { return m_addedText; }
    UINT SavedText() const { return m_savedText; }

    // A load of the mask's store is about to start.
    void BeginStoreLoad(STORAGE storage);
    // Pointers handed out before are no longer to be trusted.
    static void NextGeneration();

private:
    friend class CPvDoc;
    friend class CPvItem;
    int StateIndex(STORAGE storage) const;

    // The ids of one store's listed items, with how many items hold each, and
    // the lowest free id from 1: every id below it is held. An id taken at the
    // cursor moves it past the run of held ids behind, so a run of adds costs
    // a step each; an id freed below it becomes the cursor.
    struct IdIndex {
        std::map<long, unsigned> held;
        long heldBelow = 1;
    };
    // Counts the item's ids in (or out of) the index of its store.
    void IndexIds(const CPvItem& item, bool in);
    // Lists an item (index and back link) or takes it off the list's books.
    void Listed(CPvItem& item);
    void Unlisted(CPvItem& item);

    ItemList m_items;
    std::map<STORAGE, IdIndex> m_ids;
    STORAGE m_served = STORAGE_NONE;
    UINT m_addedText;
    UINT m_savedText;
    LOADSTATE m_states[3] = {LOADSTATE_NOT_LOADED, LOADSTATE_NOT_LOADED, LOADSTATE_NOT_LOADED};
};
