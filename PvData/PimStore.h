#pragma once
// The one way an item of the PC store (STORAGE 1) reaches the local store: an
// item is one row of its kind's table, its id the row's identifier. Preset
// messages, which are no items of a store, have rows of their own here too.
//
// The data library calls it on the thread that runs the collection's
// operation (the main thread for edits, the reload worker for loads), one call
// at a time; an implementation need take no lock of its own for the library's
// sake. The library never keeps a reference to an item it passes; the store
// never keeps one either and gives every loaded item away.
#include "PvData/Item.h"
#include "PvData/PvDataApi.h"
#include "PvData/Types.h"

#include <functional>
#include <memory>
#include <string>

class CPresetMsgItem;

// What a row operation did.
enum class PimRowResult {
    Done,          // the row was written, rewritten, deleted or the table read
    NoRow,         // no row has the item's id (rewrite, delete)
    TextTooLong,   // a text is longer than its column; nothing was written
    Failed,        // the store could not do it (not open, busy, refused); nothing changed
};

class PVDATA_API IPimStore {
public:
    virtual ~IPimStore();

    // Every row of the kind, in insertion order, each as a new item of store 1
    // whose id is the row's identifier, handed to `row`. A failure part-way
    // leaves the rows handed over so far with the caller.
    virtual PimRowResult Load(PVDATATYPE kind, const std::function<void(std::unique_ptr<CPvItem>)>& row) = 0;
    // A new row for the item, with the item's id (which no row of the kind
    // holds yet: the collection gives the lowest free one).
    virtual PimRowResult Add(const CPvItem& item) = 0;
    // The row with the item's id takes the item's fields; the id stays.
    virtual PimRowResult Rewrite(const CPvItem& item) = 0;
    virtual PimRowResult Delete(PVDATATYPE kind, long id) = 0;

    // The preset messages' table, by the same rules. A store without one fails.
    virtual PimRowResult LoadPresetMsgs(const std::function<void(std::unique_ptr<CPresetMsgItem>)>& row);
    virtual PimRowResult AddPresetMsg(const CPresetMsgItem& item);
    virtual PimRowResult RewritePresetMsg(const CPresetMsgItem& item);
    virtual PimRowResult DeletePresetMsg(long id);

    // Why the last call that did not give Done failed, in the store's own words
    // (for the message the user sees); empty when it does not say.
    virtual std::string LastFailure() const;
};

// The store the collections use; not owned. With none set, the PC store reads
// as empty and every write fails. Set it before the first PC load, and clear
// it before the store goes away.
PVDATA_API void PvDataSetPimStore(IPimStore* store);
PVDATA_API IPimStore* PvDataGetPimStore();
