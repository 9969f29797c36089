/*
 * Shows the preset messages in a list whose rows carry the address of their message, with a
 * preview of the selected one. Selected() turns the current row back into that message, and the
 * button handlers start from it or add a new row. New, edit and delete go to the store first and
 * change the list after it agreed. AdjustButtonState and AdjustMessageText then bring the buttons,
 * the preview and m_strText in line with the selection.
 */
#include "PvDlg/PreSetMsgDlg.h"

#include "PvDlg/PreSetMsgInputDlg.h"

#include "PvData/PresetMsg.h"
#include "Resources/TextIds.h"

#include <QListWidget>

namespace {

constexpr int kItemRole = Qt::UserRole + 1;

struct OwnButton {
    UINT id;
    UINT bitmap;
};
// The position in this table picks the button object in m_buttons4, so both arrays must keep the
// same length.
constexpr std::array<OwnButton, 4> kButtons{{{pvdlg::IDC_PRESET_DELETE, pvdlg::IDB_PRESET_DELETE},
                                             {pvdlg::IDC_PRESET_NEW, pvdlg::IDB_PRESET_NEW},
                                             {pvdlg::IDC_PRESET_EDIT, pvdlg::IDB_PRESET_EDIT},
                                             {pvdlg::IDC_PRESET_SELECT, pvdlg::IDB_PRESET_SELECT}}};

// The row copies the subject but just points to the message: a changed subject must be set on the
// row again, and the row must go when its message is deleted.
QListWidgetItem* Row(const CPresetMsgItem& item)
{
    auto* row = new QListWidgetItem(QString::fromStdString(item.GetSubject()));
    row->setData(kItemRole, QVariant::fromValue(reinterpret_cast<quintptr>(&item)));
    return row;
}

} // namespace

CPreSetMsgDlg::CPreSetMsgDlg(QWidget* parent) : CPvDialog(pvdlg::IDD_PRESET, pvdlg::IDI_PRESET, parent)
{
    OnClicked(pvdlg::IDC_PRESET_DELETE, [this] { OnDelete(); });
    OnClicked(pvdlg::IDC_PRESET_NEW, [this] { OnNew(); });
    OnClicked(pvdlg::IDC_PRESET_EDIT, [this] { OnEdit(); });
    OnClicked(pvdlg::IDC_PRESET_SELECT, [this] { OnSelect(); });
    OnSelChange(pvdlg::IDC_PRESET_LIST, [this] {
        AdjustButtonState();
        AdjustMessageText();
    });
    OnNotify(pvdlg::IDC_PRESET_LIST, ui::Notify::DoubleClicked, [this] {
        if (m_bSelectAllowed && Selected())
            OnSelect();
    });
}

QListWidget* CPreSetMsgDlg::List() const
{
    return Item<QListWidget>(pvdlg::IDC_PRESET_LIST);
}

// A row can be current without being selected, so both are checked; null means that no message is
// picked.
CPresetMsgItem* CPreSetMsgDlg::Selected() const
{
    const QListWidgetItem* row = List() ? List()->currentItem() : nullptr;
    if (!row || !row->isSelected())
        return nullptr;
    return reinterpret_cast<CPresetMsgItem*>(row->data(kItemRole).value<quintptr>());
}

BOOL CPreSetMsgDlg::OnInitDialog()
{
    SubclassDlgItem(pvdlg::IDC_PRESET_PREVIEW, m_editPreview);
    m_editPreview.SetMultiLine(true);
    m_editPreview.setReadOnly(true);
    m_editPreview.setMinimumHeight(m_editPreview.fontMetrics().lineSpacing() * 4);
    CPvDialog::OnInitDialog();
    for (size_t i = 0; i < kButtons.size(); ++i) {
        if (SubclassDlgItem(kButtons[i].id, m_buttons4[i])) {
            m_buttons4[i].SetBitmaps(kButtons[i].bitmap, QColor(255, 0, 255));
            m_buttons4[i].SetDefaultColors();
        }
    }
    List()->setSelectionMode(QAbstractItemView::SingleSelection);
    InitData();
    m_editPreview.SetMaxLength(CPresetMsg::kMaxMessageLength);
    ShowDlgItem(pvdlg::IDC_PRESET_SELECT, m_bSelectAllowed);
    AdjustButtonState();
    AdjustMessageText();
    return TRUE;
}

// When the messages can't be fetched the list stays empty, and the adjust calls after it in
// OnInitDialog disable the buttons and clear the preview.
void CPreSetMsgDlg::InitData()
{
    std::vector<CPresetMsgItem*> items;
    if (!CPresetMsg::Instance().GetArray(items))
        return;
    for (CPresetMsgItem* item : items)
        List()->addItem(Row(*item));
    if (List()->count() > 0)
        List()->setCurrentRow(0);
}

void CPreSetMsgDlg::AdjustButtonState()
{
    const bool selected = Selected() != nullptr;
    EnableDlgItem(pvdlg::IDC_PRESET_EDIT, selected);
    EnableDlgItem(pvdlg::IDC_PRESET_DELETE, selected);
    EnableDlgItem(pvdlg::IDC_PRESET_SELECT, selected && m_bSelectAllowed);
}

void CPreSetMsgDlg::AdjustMessageText()
{
    const CPresetMsgItem* item = Selected();
    m_strText = item ? item->GetMessage() : std::string();
    m_editPreview.SetWindowText(m_strText);
}

// An index out of range is moved to the nearest row: with three rows, 5 selects row 2 and -1
// selects row 0. An empty list has nothing to select.
void CPreSetMsgDlg::SetCurSel(int n)
{
    const int count = List()->count();
    if (count > 0)
        List()->setCurrentRow(std::clamp(n, 0, count - 1));
    // Called directly because setting the row that is already current raises no selection change.
    // After an edit the preview would otherwise keep the old text.
    AdjustButtonState();
    AdjustMessageText();
}

void CPreSetMsgDlg::Tell(UINT textId)
{
    MessageBox(textId, MB_OK | MB_ICONWARNING);
}

void CPreSetMsgDlg::OnNew()
{
    CPreSetMsgInputDlg input(this);
    if (input.DoModal() != IDOK)
        return;
    auto item = std::make_unique<CPresetMsgItem>();
    item->SetSubject(input.GetSubject());
    item->SetMessage(input.GetMessage());
    // Kept before the save, which gets the unique_ptr by reference and may leave it empty; the new
    // row needs the address.
    CPresetMsgItem* listed = item.get();
    if (!CPresetMsgItem::Save(item)) {
        Tell(textid::IDS_PRESET_SAVE_FAILED);
        return;
    }
    List()->addItem(Row(*listed));
    SetCurSel(List()->count() - 1);
}

void CPreSetMsgDlg::OnEdit()
{
    CPresetMsgItem* item = Selected();
    if (!item)
        return;
    // The row number is kept across the input dialog, to update the same row after the save.
    const int row = List()->currentRow();
    CPreSetMsgInputDlg input(this);
    input.SetMsgItem(item);
    if (input.DoModal() != IDOK)
        return;
    // The listed message takes the new values only when the store does.
    const std::string oldSubject = item->GetSubject(), oldMessage = item->GetMessage();
    item->SetSubject(input.GetSubject());
    item->SetMessage(input.GetMessage());
    if (!item->Save()) {
        item->SetSubject(oldSubject);
        item->SetMessage(oldMessage);
        Tell(textid::IDS_PRESET_SAVE_FAILED);
        return;
    }
    // Only the subject is copied into the row; the new message text reaches the preview through
    // the row's pointer in SetCurSel.
    List()->item(row)->setText(QString::fromStdString(item->GetSubject()));
    SetCurSel(row);
}

void CPreSetMsgDlg::OnDelete()
{
    CPresetMsgItem* item = Selected();
    if (!item)
        return;
    const int row = List()->currentRow();
    // The store comes first: if it refuses, the row stays and still points to its message.
    if (!CPresetMsg::Instance().DeleteItem(item)) {
        Tell(textid::IDS_PRESET_DELETE_FAILED);
        return;
    }
    // takeItem hands the row over to the caller, who has to delete it.
    delete List()->takeItem(row);
    // Removing a row can make its neighbour current. Dropping both selection and current row
    // leaves nothing picked, so a second click on delete can't take the next message unasked.
    List()->clearSelection();
    List()->setCurrentRow(-1);
    AdjustButtonState();
    AdjustMessageText();
}

void CPreSetMsgDlg::OnSelect()
{
    if (!Selected())
        return;
    // Refreshes m_strText from the selected message, since GetPresetMsg returns it to the caller
    // after the dialog closed.
    AdjustMessageText();
    EndDialog(IDOK);
}
