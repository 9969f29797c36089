// The update's entry: the two dialogs in turn.
#include "PvLiveUpdate/CurVerDlg.h"
#include "PvLiveUpdate/LiveUpdate.h"
#include "PvLiveUpdate/UpdateDownDlg.h"

bool CLiveUpdate::StartLiveUpdate()
{
    CCurVerDlg current;
    current.SetVersionManager(&m_versionManager);
    if (current.DoModal() != IDOK)
        return false;
    CUpdateDownDlg update;
    update.SetVersionManager(&m_versionManager);
    if (m_engineFactory)
        update.SetEngineFactory(m_engineFactory);
    update.DoModal();
    // The dialog's own result is not used: only a started installer counts. The handler runs after
    // both dialogs have closed and before the caller gets its true.
    if (!update.InstallerStarted())
        return false;
    if (m_onInstallerStarted)
        m_onInstallerStarted();
    return true;
}
