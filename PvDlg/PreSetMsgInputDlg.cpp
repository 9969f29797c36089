/*
 * Takes the subject and text of a preset message and closes with IDOK once neither is empty. The
 * typed values reach m_subject and m_message just before closing, so a cancelled dialog leaves
 * those members unchanged.
 */
#include "PvDlg/PreSetMsgInputDlg.h"

#include "PvData/PresetMsg.h"
#include "Resources/TextIds.h"

CPreSetMsgInputDlg::CPreSetMsgInputDlg(QWidget* parent)
    : CPvDialog(pvdlg::IDD_PRESET_INPUT, pvdlg::IDI_PRESET_INPUT, parent)
{
}

BOOL CPreSetMsgInputDlg::OnInitDialog()
{
    SubclassDlgItem(pvdlg::IDC_PRESET_SUBJECT, m_editSubject);
    SubclassDlgItem(pvdlg::IDC_PRESET_TEXT, m_editText);
    m_editText.SetMultiLine(true);
    m_editText.setMinimumHeight(m_editText.fontMetrics().lineSpacing() * 5);
    CPvDialog::OnInitDialog();
    m_editText.SetMaxLength(CPresetMsg::kMaxMessageLength);
    m_editSubject.SetMaxLength(CPresetMsg::kMaxSubjectLength);
    // Without a message both fields start empty, for a new one.
    if (m_pItem) {
        m_editSubject.SetWindowText(m_pItem->GetSubject());
        m_editText.SetWindowText(m_pItem->GetMessage());
    }
    return TRUE;
}

void CPreSetMsgInputDlg::OnOK()
{
    const std::string subject = m_editSubject.ProgramText().toStdString();
    const std::string message = m_editText.ProgramText().toStdString();
    // The subject is checked first, so two empty fields bring one box; the dialog stays open with
    // the focus on the field to fill.
    if (subject.empty()) {
        MessageBox(textid::IDS_PRESET_NO_SUBJECT, MB_OK | MB_ICONINFORMATION);
        m_editSubject.setFocus();
        return;
    }
    if (message.empty()) {
        MessageBox(textid::IDS_PRESET_NO_TEXT, MB_OK | MB_ICONINFORMATION);
        m_editText.setFocus();
        return;
    }
    m_subject = subject;
    m_message = message;
    EndDialog(IDOK);
}
