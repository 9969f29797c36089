#pragma once
// What the imports share: the progress reports (the progress window's own
// messages), the saving of a new item and the closing summary.
#include "PvImportExport/PvImportExportApi.h"

#include "PvDlg/IEWaitDlg.h"
#include "PvData/Collection.h"
#include "PvData/Item.h"
#include "Platform/Win/Window.h"

#include <memory>
#include <set>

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
};

// Hands the new items of one import to their collection and store; a refusal
// (or a phone error) counts as failed, the item is then dropped.
//
// Each item is made with its identifier, the lowest free one of the PC store
// as the collection would give it. The collection finds that by going through
// every identifier it holds, once per item, which makes an import of
// thousands of rows take seconds; here the identifiers in use are gathered
// once per run, and only the import adds to them meanwhile.
class NewItems {
public:
    explicit NewItems(const CPvCollection& collection);
    // The identifier the next item is made with.
    long NextId() const { return m_next; }
    void Save(std::unique_ptr<CPvItem> item);
    const Tally& Counts() const { return m_tally; }

private:
    void Advance();

    std::set<long> m_used;
    long m_next = 1;
    Tally m_tally;
};

// Tells the user how many rows were saved and how many were not.
void ReportTally(const Tally& tally);

} // namespace ieimport
