// The installed version.
#include "PvLiveUpdate/CurVerDlg.h"

#include "Platform/Ui/DataExchange.h"
#include "Resources/Templates/Ids_PvLiveUpdate.h"

#include "PvMain/VersionManager.h"

using namespace liveupdate;

CCurVerDlg::CCurVerDlg(QWidget* parent) : CPvDialog(IDD_CURVER, IDI_CURVER, parent) {}

BOOL CCurVerDlg::OnInitDialog()
{
    CPvDialog::OnInitDialog();
    // Must be set before UpdateData(false), which runs DoDataExchange to copy the member into the
    // field. Without a version manager the field is left empty.
    m_strVersion = m_pVersionManager ? m_pVersionManager->GetFullVersionName() : std::string();
    UpdateData(false);
    return TRUE;
}

void CCurVerDlg::DoDataExchange(ui::CDataExchange* pDX)
{
    CPvDialog::DoDataExchange(pDX);
    ui::DDX_Text(pDX, IDC_CURVER_VERSION, m_strVersion);
}
