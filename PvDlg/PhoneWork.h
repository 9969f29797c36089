#pragma once
// Saves from the item dialogs: the phone work runs off the GUI thread through
// the job runner while the dialog stays painted, and a failure is told to the
// user with its reason. An edit is committed only when the save succeeded.
#include "PvDlg/PvDlgApi.h"

#include "PvData/Types.h"

#include "PvData/Item.h"
#include "VLMGSMAPI/GsmBase.h"

#include <functional>
#include <memory>

namespace phonework {

// Runs `work` on the job runner's thread; true when it returned true. A false
// result, a phone error (the link lost, a full store, a refusal) or any other
// failure is told to the user, by its reason, before it returns false. A
// `phoneSide` work that returned false was refused by the phone, or the link
// went meanwhile.
PVDLG_API bool Run(const std::function<bool()>& work, bool phoneSide = true);

// How a failed save is told while a FailureReport lives (the main window's
// launchers tell a full phone memory and set their status text): the handler
// gets the phone's code (GSM_OK when the work only returned false) and the
// reason's text id, and returns true when it told the user itself, false to
// show the reason's box as usual. GUI thread only; the innermost one counts.
using FailureHandler = std::function<bool(GSM_ERROR code, UINT reasonTextId)>;
class PVDLG_API FailureReport {
public:
    explicit FailureReport(FailureHandler handler);
    ~FailureReport();
    FailureReport(const FailureReport&) = delete;
    FailureReport& operator=(const FailureReport&) = delete;

private:
    FailureHandler m_handler;
    FailureReport* m_outer;
    friend bool Run(const std::function<bool()>&, bool);
};

// Rewrites a listed item with new values: `apply` gives it the dialog's
// values, `restore` the old ones again. The values are set on the GUI thread
// before the phone work starts and put back there when the save failed, so
// the list shows the old entry whenever the store did not take the new one.
// Whether a store is the phone's or the SIM's.
inline bool IsPhoneSide(STORAGE storage)
{
    return storage == STORAGE_PHONE || storage == STORAGE_SIM;
}

// Passes a new item to its collection on the job runner's thread; the item as
// listed, or null when the save failed (the user was told why).
template <class Item>
Item* SaveNew(std::unique_ptr<Item> item)
{
    Item* added = item.get();
    const bool phoneSide = IsPhoneSide(item->GetStorage());
    return Run([&] { return CPvItem::Save(item); }, phoneSide) ? added : nullptr;
}

PVDLG_API bool SaveEdited(CPvItem& listed, const std::function<void()>& apply, const std::function<void()>& restore);

} // namespace phonework
