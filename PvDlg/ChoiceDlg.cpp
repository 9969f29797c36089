/*
 * Shows the candidates in their own order, one row each, so the chosen row is also the index of
 * the number copied out on OK.
 */
#include "PvDlg/ChoiceDlg.h"

#include <QListWidget>

CChoiceDlg::CChoiceDlg(const std::string& name, const std::vector<CTelephone>& candidates, QWidget* parent)
    : CPvDialog(pvdlg::IDD_CHOICE, parent, false), m_name(name), m_candidates(&candidates)
{
    OnNotify(pvdlg::IDC_CHOICE_LIST, ui::Notify::DoubleClicked, [this] { OnOK(); });
}

BOOL CChoiceDlg::OnInitDialog()
{
    CPvDialog::OnInitDialog();
    SetDlgItemText(pvdlg::IDC_CHOICE_NAME, m_name);
    if (auto* list = Item<QListWidget>(pvdlg::IDC_CHOICE_LIST)) {
        for (const CTelephone& number : *m_candidates)
            list->addItem(QString::fromStdString(number));
        if (list->count() > 0)
            list->setCurrentRow(0);
    }
    return TRUE;
}

void CChoiceDlg::OnOK()
{
    const auto* list = Item<QListWidget>(pvdlg::IDC_CHOICE_LIST);
    const int row = list ? list->currentRow() : -1;
    // Row is -1 without a current row, as with no candidates; the dialog then stays open and
    // m_choice is unchanged.
    if (row < 0 || row >= static_cast<int>(m_candidates->size()))
        return;
    m_choice = (*m_candidates)[static_cast<size_t>(row)];
    EndDialog(IDOK);
}
