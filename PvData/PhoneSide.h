#pragma once
// What the collections' phone and SIM sides share (internal to the library):
// the store mapping, a phone command's code, and the answer to a handset whose
// list no longer matches the collection's.
#include "PvData/StatusText.h"
#include "PvData/Types.h"

#include "PvData/LoadObserver.h"

#include "Resources/TextIds.h"
#include "VLMGSMAPI/Basic.h"
#include "VLMGSMAPI/Phonebook.h"

namespace phoneside {

inline GSM_STORAGE PhoneStore(STORAGE storage)
{
    return static_cast<GSM_STORAGE>(ToPhoneStorage(storage));
}

// The phone's answers for a slot that holds nothing (CME 21 and 22).
inline bool IsEmptySlot(GSM_ERROR code)
{
    return code == PVDATA_E_PB_INVALID_INDEX || code == PVDATA_E_PB_NOT_FOUND;
}

// The code a phone command threw, or GSM_OK when it returned.
template <typename Command>
GSM_ERROR CodeOf(Command&& command)
{
    try {
        command();
    } catch (const _gsm_error& e) {
        return e.GetErrorCode();
    }
    return GSM_OK;
}

// What a load makes of reading one slot.
enum class Slot { Read, Empty, Failed };

// Runs the read of a slot: a lost link is thrown on (nothing more can be read),
// an empty slot is skipped, any other error ends the load.
template <typename Command>
Slot ReadSlot(Command&& command)
{
    const GSM_ERROR code = CodeOf(command);
    if (code == GSM_E_LINK_LOST)
        throw _gsm_error(code, "");
    if (IsEmptySlot(code))
        return Slot::Empty;
    return code == GSM_OK ? Slot::Read : Slot::Failed;
}

// The handset's slot is not what the list shows: the user is told, and the
// caller hears it as PVDATA_E_PHONE_CHANGED.
[[noreturn]] inline void PhoneChanged()
{
    PvDataMessageBox(textid::IDS_PHONE_ENTRY_CHANGED, MB_OK);
    throw _gsm_error(PVDATA_E_PHONE_CHANGED, "");
}

// The handset's lock password, asked through the observer (after the record
// that says so) until the phone takes it: false when the user cancelled or the
// load was cancelled before. Other phone errors pass to the caller.
inline bool Unlock(CLoadObserver& observer, const ReloadProgress& asking)
{
    if (observer.IsCancelled())
        return false;
    observer.Report(asking);
    CGSMBasic basic;
    while (true) {
        std::string password;
        if (!observer.AskPassword(password))
            return false;
        GSM_ERROR code = GSM_OK;
        try {
            code = basic.CheckPassword(password);
        } catch (const _gsm_error& e) {
            // A password that cannot stand between quotes is one the phone cannot
            // have: asked again like a wrong one.
            if (e.GetErrorCode() != GSM_E_INVALIDARG)
                throw;
            code = GSM_E_WRONG_PASSWORD;
        }
        if (code == GSM_OK)
            return true;
    }
}

} // namespace phoneside
