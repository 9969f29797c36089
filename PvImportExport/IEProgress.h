#pragma once
// What the imports share: the progress reports (the progress window's own
// messages), the saving of a new item and the closing summary.
#include "PvImportExport/PvImportExportApi.h"

#include "PvDlg/IEWaitDlg.h"
#include "PvData/Collection.h"
#include "PvData/Item.h"
#include "PvData/StatusText.h"
#include "Platform/Win/Window.h"

#include <memory>

namespace ieimport {

// The progress window of one import run; with no window every report is
// dropped. Messages are sent, never posted: the window repaints while the
// import runs on its thread.
class Progress {
public:
    Progress(HWND window, int rows);
    void Done(int rows) const;
    // The CSV imports end the window with its OK command, the Access import
    // by destroying it.
    void EndWithOk() const;
    void EndWithDestroy() const;

private:
    HWND m_window;
};

// What an import run did with its rows.
struct Tally {
    int saved = 0;
    int failed = 0;
    // The data library's notices on the rows after its first, not shown.
    int unshown = 0;
};

// Hands the new items of one import to their collection and store; a refusal
// (or a phone error) counts as failed, the item is then dropped. The data
// library's first notice on a row is shown; the later ones are counted into
// the tally.
//
// Each item is made with its identifier, the lowest free one of the PC store
// as the collection gives it; a refused row leaves it free for the next one.
class NewItems {
public:
    explicit NewItems(const CPvCollection& collection) : m_collection(collection) {}
    // The identifier the next item is made with.
    long NextId() const { return m_collection.NewItemID(STORAGE_PC); }
    void Save(std::unique_ptr<CPvItem> item);
    const Tally& Counts() const { return m_tally; }

private:
    const CPvCollection& m_collection;
    Tally m_tally;
    PvDataNoticeRun m_notices;
};

// Tells the user how many rows were saved and how many were not, and how many
// notices were not shown.
void ReportTally(const Tally& tally);

} // namespace ieimport
