#include "PvFM/FMPasswordDlg.h"

#include "PvFM/FmIds.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

CFMPasswordDlg::CFMPasswordDlg(QWidget* parent) : CPvDialog(fmid::IDD_PASSWORD, parent, true) {}

BOOL CFMPasswordDlg::OnInitDialog()
{
    CPvDialog::OnInitDialog();
    if (auto* edit = Item<QLineEdit>(fmid::IDC_PASSWORD)) {
        edit->setMaxLength(kMaxLength);
        edit->setEchoMode(QLineEdit::Password);
        // The password goes between quotes in a phone request: a quote or a
        // control character could end the field or the request.
        edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[^\"\\x00-\\x1F\\x7F]*")), edit));
    }
    return TRUE;
}

void CFMPasswordDlg::OnOK()
{
    m_password = GetDlgItemText(fmid::IDC_PASSWORD);
    EndDialog(IDOK);
}
