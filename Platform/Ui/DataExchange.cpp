/*
 * Moves one value per call between a dialog's control and a member, in the direction
 * m_bSaveAndValidate gives. The functions get their control from PrepareCtrl, which answers null
 * once the exchange has failed, so calls after a failure change nothing and the first failing
 * control keeps the focus. Functions that cast the control leave both sides alone when it is of
 * another class.
 */
#include "Platform/Ui/DataExchange.h"

#include "Platform/Ui/Dialog.h"
#include "Platform/Ui/Text.h"
#include "Platform/Win/MessageBox.h"
#include "Platform/Win/ResourceLibrary.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QListWidget>

namespace ui {

namespace {

QString TextOf(QWidget* control)
{
    return ControlText(control);
}

void SetTextOf(QWidget* control, const QString& text)
{
    SetControlText(control, text);
}

} // namespace

QWidget* CDataExchange::PrepareCtrl(UINT id)
{
    if (m_failed)
        return nullptr;
    m_last = m_pDlgWnd->GetDlgItem(id);
    if (!m_last)
        m_failed = true;
    return m_last;
}

void CDataExchange::Fail()
{
    m_failed = true;
    // Null when the template lacks the control; then there is nothing to focus.
    if (m_last) {
        m_last->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(m_last))
            edit->selectAll();
    }
}

void DDX_Text(CDataExchange* pDX, UINT id, QString& value)
{
    QWidget* control = pDX->PrepareCtrl(id);
    if (!control)
        return;
    if (pDX->m_bSaveAndValidate)
        value = TextOf(control);
    else
        SetTextOf(control, value);
}

void DDX_Text(CDataExchange* pDX, UINT id, std::string& value)
{
    QString text = ToQ(value);
    DDX_Text(pDX, id, text);
    // After a failure text still holds the converted old value, so the member is left alone rather
    // than rewritten from it.
    if (pDX->m_bSaveAndValidate && !pDX->Failed())
        value = FromQ(text);
}

void DDX_Text(CDataExchange* pDX, UINT id, int& value)
{
    QWidget* control = pDX->PrepareCtrl(id);
    if (!control)
        return;
    if (!pDX->m_bSaveAndValidate) {
        SetTextOf(control, QString::number(value));
        return;
    }
    // The whole trimmed text must be a number in the range of int: " 42 " gives 42, while an empty
    // text, "4x" or "3000000000" fails and value keeps what it had.
    bool ok = false;
    const int parsed = TextOf(control).trimmed().toInt(&ok);
    if (!ok) {
        std::string text, caption;
        LoadResourceText(61712, text);
        LoadResourceText(28715, caption);
        // The message comes before Fail, so the focus and the selection are set last.
        MessageBox(pDX->m_pDlgWnd->GetSafeHwnd(), text, caption, MB_OK | MB_ICONWARNING);
        pDX->Fail();
        return;
    }
    value = parsed;
}

void DDX_Check(CDataExchange* pDX, UINT id, int& value)
{
    auto* button = qobject_cast<QAbstractButton*>(pDX->PrepareCtrl(id));
    if (!button)
        return;
    if (pDX->m_bSaveAndValidate)
        value = button->isChecked() ? 1 : 0;
    else
        button->setChecked(value != 0);
}

void DDX_Radio(CDataExchange* pDX, UINT id, int& value)
{
    if (!pDX->PrepareCtrl(id))
        return;
    const std::vector<UINT> ids = pDX->m_pDlgWnd->Controls().RadioGroupIds(id);
    if (pDX->m_bSaveAndValidate) {
        // Stays -1 when no button is checked. With the ids 101, 102 and 103 and button 103
        // checked, value becomes 2.
        value = -1;
        for (size_t i = 0; i < ids.size(); ++i)
            if (pDX->m_pDlgWnd->IsDlgButtonChecked(ids[i]))
                value = static_cast<int>(i);
        return;
    }
    // An index outside the group, such as -1, leads to the branch that clears its buttons.
    if (value >= 0 && static_cast<size_t>(value) < ids.size()) {
        pDX->m_pDlgWnd->CheckRadioButton(ids[static_cast<size_t>(value)]);
    } else if (QButtonGroup* group = pDX->m_pDlgWnd->RadioGroup(id)) {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted while the buttons are cleared.
        group->setExclusive(false);
        for (UINT other : ids)
            pDX->m_pDlgWnd->CheckDlgButton(other, 0);
        group->setExclusive(true);
    }
}

void DDX_CBIndex(CDataExchange* pDX, UINT id, int& value)
{
    auto* combo = qobject_cast<QComboBox*>(pDX->PrepareCtrl(id));
    if (!combo)
        return;
    if (pDX->m_bSaveAndValidate)
        value = combo->currentIndex();
    else
        combo->setCurrentIndex(value);
}

void DDX_CBString(CDataExchange* pDX, UINT id, std::string& value)
{
    DDX_Text(pDX, id, value);
}

void DDX_LBIndex(CDataExchange* pDX, UINT id, int& value)
{
    auto* list = qobject_cast<QListWidget*>(pDX->PrepareCtrl(id));
    if (!list)
        return;
    if (pDX->m_bSaveAndValidate)
        value = list->currentRow();
    else
        list->setCurrentRow(value);
}

void DDX_DateTime(CDataExchange* pDX, UINT id, QDateTime& value)
{
    auto* edit = qobject_cast<QDateTimeEdit*>(pDX->PrepareCtrl(id));
    if (!edit)
        return;
    // setDateTime ignores an invalid value, so with such a member the control goes on showing what
    // it had.
    if (pDX->m_bSaveAndValidate)
        value = edit->dateTime();
    else
        edit->setDateTime(value);
}

} // namespace ui
