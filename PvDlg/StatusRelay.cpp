/*
 * Passes a dialog's text id on to the status text.
 */
#include "PvDlg/StatusRelay.h"

#include "PvData/StatusText.h"

namespace dlgstatus {

void Show(UINT textId)
{
    SetStatusText(textId);
}

} // namespace dlgstatus
