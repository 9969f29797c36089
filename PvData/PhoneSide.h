#pragma once
// What the collections' phone and SIM sides share (internal to the library):
// the store mapping, a phone command's code, and the answer to a handset whose
// list no longer matches the collection's.
#include "PvData/StatusText.h"
#include "PvData/Types.h"

#include "Resources/TextIds.h"
#include "VLMGSMAPI/Phonebook.h"

namespace phoneside {

inline GSM_STORAGE PhoneStore(STORAGE storage)
{
    return static_cast<GSM_STORAGE>(ToPhoneStorage(storage));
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

// The handset's slot is not what the list shows: the user is told, and the
// caller hears it as PVDATA_E_PHONE_CHANGED.
[[noreturn]] inline void PhoneChanged()
{
    PvDataMessageBox(textid::IDS_PHONE_ENTRY_CHANGED, MB_OK);
    throw _gsm_error(PVDATA_E_PHONE_CHANGED, "");
}

} // namespace phoneside
