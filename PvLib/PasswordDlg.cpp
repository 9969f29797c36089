#include "PvLib/PasswordDlg.h"

#include "PvLib/LocaleText.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace {

std::string Text(UINT id)
{
    std::string text;
    LoadLocaleString(text, id);
    return text;
}

} // namespace

CPasswordDlg::CPasswordDlg(QWidget* parent, UINT titleId, UINT promptId)
    : CPvDialog(IDD_PASSWORD, parent, true), m_titleId(titleId), m_promptId(promptId)
{
}

BOOL CPasswordDlg::OnInitDialog()
{
    CPvDialog::OnInitDialog();
    if (m_titleId != 0)
        SetWindowText(Text(m_titleId));
    if (m_promptId != 0)
        SetDlgItemText(IDC_PASSWORD_LABEL, Text(m_promptId));
    if (auto* edit = Item<QLineEdit>(IDC_PASSWORD)) {
        edit->setMaxLength(kMaxLength);
        edit->setEchoMode(QLineEdit::Password);
        // The password goes between quotes in a phone request: a quote or a
        // control character could end the field or the request.
        edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[^\"\\x00-\\x1F\\x7F]*")), edit));
    }
    return TRUE;
}

void CPasswordDlg::OnOK()
{
    m_password = GetDlgItemText(IDC_PASSWORD);
    EndDialog(IDOK);
}
