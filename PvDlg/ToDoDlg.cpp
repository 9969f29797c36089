/*
 * Adds or edits one to-do entry in the phone's or the PC's store. The members hold the values
 * while there is no window, OnInitDialog puts them into the controls, and OnOK reads them back and
 * saves through phonework. The connection decides which stores can be chosen: without it the work
 * goes to the PC. The subject exists for PC entries only, so the store choice, the subject field
 * and FillItem have to agree on that.
 */
#include "PvDlg/ToDoDlg.h"

#include "PvDlg/DateTimePicture.h"
#include "PvDlg/OrgNoteDlg.h"
#include "PvDlg/PhoneWork.h"

#include "PvData/DataInterface.h"
#include "PvData/Organizer.h"
#include "Platform/Ui/Format.h"
#include "Resources/TextIds.h"

#include <QDateTimeEdit>

using datepicture::FromQt;
using datepicture::ToQt;

// The index is 0 for the phone and 1 for anything else, the PC included.
CToDoDlg::CToDoDlg(int storage, OPEN_MODE mode, CToDoListItem* item, QWidget* parent)
    : CPvDialog(pvdlg::IDD_TODO, pvdlg::IDI_TODO, parent),
      m_storageIndex(storage == STORAGE_PHONE ? 0 : 1), m_openMode(mode), m_pItem(item)
{
    // The current time is the start value for a new entry; CopyFromItem then replaces it when an
    // entry is edited.
    m_untilDate = m_alarmTime = COleDateTime::GetCurrentTime();
    CopyFromItem();
    OnClicked(pvdlg::IDC_TDL_ALARM_ON, [this] { EnableDlgItem(pvdlg::IDC_TDL_ALARM_TIME, true); });
    OnClicked(pvdlg::IDC_TDL_ALARM_OFF, [this] { EnableDlgItem(pvdlg::IDC_TDL_ALARM_TIME, false); });
    for (UINT radio : {pvdlg::IDC_TDL_PHONE, pvdlg::IDC_TDL_PC})
        OnClicked(radio, [this] {
            // When the phone is full, IsMemoryFull has already gone back to the PC and enabled the
            // subject, so nothing is left to do here.
            if (!IsMemoryFull()) {
                m_editSubject.setEnabled(GetStorage() == STORAGE_PC);
                SetFieldLength();
            }
        });
}

void CToDoDlg::CopyFromItem()
{
    if (m_openMode != OPEN_EDIT || !m_pItem)
        return;
    m_untilDate = m_pItem->GetUntilDate();
    m_subject = m_pItem->GetSubject();
    m_memo = m_pItem->GetMemo();
    m_alarmOn = m_pItem->GetAlarmFlag();
    // The entry keeps no alarm time of its own: the picker starts at the until date's.
    m_alarmTime = m_untilDate;
}

STORAGE CToDoDlg::GetStorage() const
{
    // While the window exists its radio button decides, since a click does not update
    // m_storageIndex; before that the index does.
    if (HasWindow())
        return IsDlgButtonChecked(pvdlg::IDC_TDL_PHONE) ? STORAGE_PHONE : STORAGE_PC;
    return m_storageIndex == 0 ? STORAGE_PHONE : STORAGE_PC;
}

void CToDoDlg::SetStorage(STORAGE storage)
{
    m_storageIndex = storage == STORAGE_PHONE ? 0 : 1;
    if (HasWindow())
        CheckRadioButton(m_storageIndex == 0 ? pvdlg::IDC_TDL_PHONE : pvdlg::IDC_TDL_PC);
    m_editSubject.setEnabled(m_storageIndex == 1);
}

BOOL CToDoDlg::OnInitDialog()
{
    SubclassDlgItem(pvdlg::IDC_TDL_SUBJECT, m_editSubject);
    SubclassDlgItem(pvdlg::IDC_TDL_MEMO, m_editMemo);
    m_editMemo.SetMultiLine(true);
    m_editMemo.setMinimumHeight(m_editMemo.fontMetrics().lineSpacing() * 3);
    CPvDialog::OnInitDialog();
    CopyFromItem();
    if (m_openMode == OPEN_ADD)
        m_alarmOn = true;
    // An entry seen on the phone while offline is shown as one on the PC.
    if (!IsOnline())
        m_storageIndex = 1;
    SetStorage(m_storageIndex == 0 ? STORAGE_PHONE : STORAGE_PC);
    EnableDlgItem(pvdlg::IDC_TDL_PHONE, IsOnline());
    EnableDlgItem(pvdlg::IDC_TDL_PC, true);
    // An edited entry cannot change its store, so the other store's button is turned off.
    if (m_openMode == OPEN_EDIT)
        EnableDlgItem(m_storageIndex == 0 ? pvdlg::IDC_TDL_PC : pvdlg::IDC_TDL_PHONE, false);
    Item<QDateTimeEdit>(pvdlg::IDC_TDL_UNTIL)->setDateTime(ToQt(m_untilDate));
    Item<QDateTimeEdit>(pvdlg::IDC_TDL_ALARM_TIME)->setDateTime(ToQt(m_alarmTime));
    CheckRadioButton(m_alarmOn ? pvdlg::IDC_TDL_ALARM_ON : pvdlg::IDC_TDL_ALARM_OFF);
    EnableDlgItem(pvdlg::IDC_TDL_ALARM_TIME, m_alarmOn);
    m_editMemo.SetWindowText(m_memo);
    m_editSubject.SetWindowText(m_subject);
    // Must follow SetStorage, as it asks for the chosen store. A full phone store ends the dialog
    // as cancelled before anything can be typed.
    if (IsMemoryFull()) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    DisplayMaxCount();
    SetFieldLength();
    datepicture::SetPickerPictures(*Item<QDateTimeEdit>(pvdlg::IDC_TDL_UNTIL),
                                   *Item<QDateTimeEdit>(pvdlg::IDC_TDL_ALARM_TIME), false, IsOnline());
    return TRUE;
}

bool CToDoDlg::IsMemoryFull()
{
    // Editing adds no entry and the PC is not checked, so both pass. Despite its name this is more
    // than a question: when the store is full it also moves the choice to the PC.
    if (m_openMode == OPEN_EDIT || GetStorage() != STORAGE_PHONE)
        return false;
    ORG_STORAGE_INFO info{0, 0, 0};
    GetTdlStorageInfo(STORAGE_PHONE, info, false);
    if (!COrgNoteDlg::TellFullStore(*this, info))
        return false;
    SetStorage(STORAGE_PC);
    m_editSubject.setEnabled(true);
    return true;
}

void CToDoDlg::SetFieldLength()
{
    ORG_STORAGE_INFO info{0, 0, 0};
    GetTdlStorageInfo(IsOnline() ? GetStorage() : STORAGE_PC, info, false);
    m_editMemo.SetMaxLength(static_cast<int>(info.limit));
    m_editSubject.SetMaxLength(kSubjectLength);
}

void CToDoDlg::DisplayMaxCount()
{
    // Shows the phone's total whichever store is chosen; offline the zeros stay and the capacity
    // reads 0.
    ORG_STORAGE_INFO info{0, 0, 0};
    if (IsOnline())
        GetTdlStorageInfo(STORAGE_PHONE, info, false);
    SetDlgItemText(pvdlg::IDC_TDL_CAPACITY, ui::FormatResourceText(textid::IDS_STORE_CAPACITY, {int(info.total)}));
}

void CToDoDlg::FillItem(CToDoListItem& item) const
{
    item.SetAlarmFlag(m_alarmOn);
    item.SetUntilDate(m_untilDate);
    item.SetMemo(m_memo);
    // A phone entry gets an empty subject even if one was typed before the store was changed.
    item.SetSubject(item.GetStorage() == STORAGE_PC ? m_subject : std::string());
}

void CToDoDlg::OnOK()
{
    m_untilDate = FromQt(Item<QDateTimeEdit>(pvdlg::IDC_TDL_UNTIL)->dateTime());
    m_alarmTime = FromQt(Item<QDateTimeEdit>(pvdlg::IDC_TDL_ALARM_TIME)->dateTime());
    m_alarmOn = IsDlgButtonChecked(pvdlg::IDC_TDL_ALARM_ON);
    m_alarmTime = COrgNoteDlg::AlarmMoment(m_untilDate, m_alarmTime);
    m_memo = m_editMemo.ProgramText().toStdString();
    m_subject = m_editSubject.ProgramText().toStdString();
    if (m_openMode == OPEN_EDIT && m_pItem) {
        // FillItem overwrites the listed entry in place, so its old values are copied first for
        // the second callable to put back. Both callables refer to locals of this method and must
        // not be kept beyond the call.
        CToDoListItem old(m_pItem->GetStorage());
        old.SetAlarmFlag(m_pItem->GetAlarmFlag());
        old.SetUntilDate(m_pItem->GetUntilDate());
        old.SetMemo(m_pItem->GetMemo());
        old.SetSubject(m_pItem->GetSubject());
        CToDoListItem* listed = m_pItem;
        const bool saved = phonework::SaveEdited(*listed, [&] { FillItem(*listed); }, [&] {
            listed->SetAlarmFlag(old.GetAlarmFlag());
            listed->SetUntilDate(old.GetUntilDate());
            listed->SetMemo(old.GetMemo());
            listed->SetSubject(old.GetSubject());
        });
        // If saving fails, the dialog stays open with the user's input.
        if (saved)
            EndDialog(IDOK);
        return;
    }
    // Offline the entry goes to the PC whatever the buttons say.
    const STORAGE storage = IsOnline() ? GetStorage() : STORAGE_PC;
    auto item = std::make_unique<CToDoListItem>(storage);
    FillItem(*item);
    // Ownership moves to SaveNew. A null result leaves the dialog open; otherwise m_pItem points
    // to the entry as listed.
    if (auto* added = phonework::SaveNew(std::move(item))) {
        m_pItem = added;
        EndDialog(IDOK);
    }
}

void CToDoDlg::Online()
{
    EnableDlgItem(pvdlg::IDC_TDL_PHONE, true);
    EnableDlgItem(pvdlg::IDC_TDL_PC, true);
    m_editSubject.setEnabled(true);
    DisplayMaxCount();
}

void CToDoDlg::Offline()
{
    if (m_openMode == OPEN_EDIT) {
        // A phone entry can no longer be saved without the connection, so its edit is cancelled,
        // while the edit of a PC entry goes on undisturbed.
        if (GetStorage() == STORAGE_PHONE)
            EndDialog(IDCANCEL);
        return;
    }
    // A new entry moves to the PC with its typed texts kept, and the memo limit is then taken from
    // that store.
    SetStorage(STORAGE_PC);
    EnableDlgItem(pvdlg::IDC_TDL_PHONE, false);
    EnableDlgItem(pvdlg::IDC_TDL_PC, true);
    m_editSubject.setEnabled(true);
    SetFieldLength();
    DisplayMaxCount();
}
