/*
 * Lets the user pick one of four organizer kinds by radio button and keeps the choice as a number
 * once OK is pressed.
 */
#include "PvDlg/OrgCategoryDlg.h"

COrgCategoryDlg::COrgCategoryDlg(QWidget* parent)
    : CPvDialog(pvdlg::IDD_ORGCATEGORY, pvdlg::IDI_ORGCATEGORY, parent)
{
}

BOOL COrgCategoryDlg::OnInitDialog()
{
    CPvDialog::OnInitDialog();
    CheckRadioButton(pvdlg::IDC_ORG_SCHEDULE);
    return TRUE;
}

void COrgCategoryDlg::OnOK()
{
    // The radios in template order give the kinds 1 to 4.
    constexpr UINT kKinds[] = {pvdlg::IDC_ORG_SCHEDULE, pvdlg::IDC_ORG_TODO, pvdlg::IDC_ORG_RESERVED_CALL,
                               pvdlg::IDC_ORG_ANNIVERSARY};
    // Without a checked radio the result stays -1; the third one, at i = 2, gives 3.
    m_type = -1;
    for (int i = 0; i < 4; ++i)
        if (IsDlgButtonChecked(kKinds[i]))
            m_type = i + 1;
    EndDialog(IDOK);
}
