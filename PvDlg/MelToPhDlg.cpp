/*
 * Lets the user pick one existing file through Qt's own file dialog and keeps its path for the
 * caller.
 */
#include "PvDlg/MelToPhDlg.h"

#include <QFileDialog>

CMelToPhDlg::CMelToPhDlg(QWidget* parent) : CPvDialog(pvdlg::IDD_MELTOPH, pvdlg::IDI_MELTOPH, parent)
{
    OnClicked(pvdlg::IDC_SELECT_MELODY, [this] { OnSelectMelody(); });
    OnClicked(pvdlg::IDC_PLAY_MELODY, [this] { OnPlay(); });
}

void CMelToPhDlg::OnSelectMelody()
{
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(QString::fromLatin1(kFilter));
    dialog.setDefaultSuffix(QString::fromLatin1(kDefaultSuffix));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Cancelling leaves the earlier choice in place, so GetFilePath turns empty again only with a
    // new dialog object.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        m_strFilePath = dialog.selectedFiles().front().toStdString();
}
