/*
 * Runs the add and edit dialog for a dated entry with an alarm, taking its control ids, store
 * query and item factory from the kind's table row. Values move in two steps: ToStrings and
 * ToControls carry them between controls and members, and FillItem writes the members into an
 * entry. OK reads the controls, runs the checks and only then saves, closing the dialog only on
 * success. m_storage holds the chosen store; being offline or finding the phone full turns it back
 * to the PC.
 */
#include "PvDlg/OrgNoteDlg.h"

#include "PvDlg/DateTimePicture.h"
#include "PvDlg/PhoneWork.h"

#include "PvData/DataInterface.h"
#include "PvData/Organizer.h"
#include "Platform/Ui/Format.h"
#include "Resources/TextIds.h"

#include <QDateTimeEdit>

using datepicture::FromQt;
using datepicture::ToQt;

COrgNoteDlg::COrgNoteDlg(const OrgNoteKind& kind, QWidget* parent)
    : CPvDialog(kind.templateId, kind.headerIcon, parent), m_kind(kind)
{
    m_date = m_alarmTime = m_writeTime = COleDateTime::GetCurrentTime();
    OnClicked(m_kind.alarmOn, [this] { EnableDlgItem(m_kind.alarmTime, true); });
    OnClicked(m_kind.alarmOff, [this] { EnableDlgItem(m_kind.alarmTime, false); });
    OnClicked(m_kind.phone, [this] { OnAt(); });
    OnClicked(m_kind.pc, [this] { OnAt(); });
}

COleDateTime COrgNoteDlg::AlarmMoment(const COleDateTime& day, const COleDateTime& time)
{
    if (day.GetStatus() != COleDateTime::valid || time.GetStatus() != COleDateTime::valid) {
        COleDateTime invalid;
        invalid.SetStatus(COleDateTime::invalid);
        return invalid;
    }
    // The date comes from one value and the time from the other, with the seconds dropped: 3 May
    // 18:20 and an alarm of 09:05:42 give 3 May 09:05:00.
    return COleDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), time.GetHour(), time.GetMinute(), 0);
}

bool COrgNoteDlg::TellFullStore(CPvDialog& dialog, const ORG_STORAGE_INFO& info)
{
    // A total of 0 means the store was not loaded, not that it is full; otherwise 99 used of 100
    // has room and 100 of 100 has none.
    if (info.total != 0 && info.used < info.total)
        return false;
    dialog.MessageBox(info.total == 0 ? textid::IDS_ORG_NOT_LOADED : textid::IDS_STORE_FULL, MB_OK | MB_ICONINFORMATION);
    return true;
}

STORAGE COrgNoteDlg::GetStorageType()
{
    // Asking also changes the member: after one call while offline the choice is the PC, and it
    // stays so when the link returns.
    if (!IsOnline())
        m_storage = STORAGE_PC;
    return m_storage;
}

BOOL COrgNoteDlg::OnInitDialog()
{
    if (m_kind.subject)
        SubclassDlgItem(m_kind.subject, m_editSubject);
    SubclassDlgItem(m_kind.memo, m_editMemo);
    SubclassOwnControls();
    m_editMemo.SetMultiLine(true);
    m_editMemo.setMinimumHeight(m_editMemo.fontMetrics().lineSpacing() * 3);
    CPvDialog::OnInitDialog();
    // The check below reads the controls: they show the members first.
    ToControls();
    // Only a new entry meant for the phone can end here, because IsMemoryFull answers false for an
    // edit and for the PC store.
    if ((IsOnline() || !m_kind.checkOnlyOnline) && IsMemoryFull()) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    if (m_openMode == OPEN_EDIT && m_pItem) {
        m_alarmIndex = m_pItem->GetAlarmFlag() ? 0 : 1;
        m_alarmTime = m_pItem->GetAlarmTime();
        m_date = m_pItem->GetDate();
        m_memo = m_pItem->GetMemo();
        // A kind without a subject fails this cast and leaves m_subject as it was.
        if (const auto* note = dynamic_cast<const COrganizerNoteItem*>(m_pItem))
            m_subject = note->GetSubject();
        InitOwnFields(*m_pItem);
    }
    // Shown a second time because the edited entry's values have just replaced the defaults.
    ToControls();
    const bool phone = IsOnline() && m_storage == STORAGE_PHONE;
    EnableDlgItem(m_kind.phone, IsOnline());
    EnableDlgItem(m_kind.pc, true);
    CheckRadioButton(phone ? m_kind.phone : m_kind.pc);
    // An edited entry stays in its store, so the other store's radio is switched off. Offline,
    // phone is false and the phone's radio is the one disabled.
    if (m_openMode == OPEN_EDIT || !IsOnline())
        EnableDlgItem(phone ? m_kind.pc : m_kind.phone, false);
    m_editSubject.setEnabled(!phone);
    EnableDlgItem(m_kind.alarmTime, IsAlarmOn());
    DisplayMaxCount();
    SetFieldLength();
    datepicture::SetPickerPictures(*Item<QDateTimeEdit>(m_kind.date), *Item<QDateTimeEdit>(m_kind.alarmTime),
                                   m_kind.dateOnly, IsOnline());
    return TRUE;
}

void COrgNoteDlg::ToStrings()
{
    if (!HasWindow())
        return;
    m_date = FromQt(Item<QDateTimeEdit>(m_kind.date)->dateTime());
    m_alarmTime = FromQt(Item<QDateTimeEdit>(m_kind.alarmTime)->dateTime());
    m_alarmIndex = IsDlgButtonChecked(m_kind.alarmOn) ? 0 : 1;
    m_memo = m_editMemo.ProgramText().toStdString();
    m_subject = m_editSubject.ProgramText().toStdString();
}

void COrgNoteDlg::ToControls()
{
    Item<QDateTimeEdit>(m_kind.date)->setDateTime(ToQt(m_date));
    Item<QDateTimeEdit>(m_kind.alarmTime)->setDateTime(ToQt(m_alarmTime));
    CheckRadioButton(IsAlarmOn() ? m_kind.alarmOn : m_kind.alarmOff);
    m_editMemo.SetWindowText(m_memo);
    m_editSubject.SetWindowText(m_subject);
}

// True means that the phone cannot take a new entry, the user was told, and both radio and
// m_storage are back on the PC. An edit already has its place and needs no room.
bool COrgNoteDlg::IsMemoryFull()
{
    if (m_openMode == OPEN_EDIT)
        return false;
    ToStrings();
    if (GetStorageType() == STORAGE_PC)
        return false;
    ORG_STORAGE_INFO info{0, 0, 0};
    m_kind.storageInfo(STORAGE_PHONE, info, false);
    if (!TellFullStore(*this, info))
        return false;
    if (HasWindow())
        CheckRadioButton(m_kind.pc);
    m_storage = STORAGE_PC;
    return true;
}

void COrgNoteDlg::OnAt()
{
    // The member must follow the radio first, since the check below decides by m_storage.
    m_storage = IsDlgButtonChecked(m_kind.phone) ? STORAGE_PHONE : STORAGE_PC;
    if (IsMemoryFull())
        return;
    m_editSubject.setEnabled(m_storage == STORAGE_PC);
    SetFieldLength();
}

void COrgNoteDlg::SetFieldLength()
{
    ORG_STORAGE_INFO info{0, 0, 0};
    // The memo's limit depends on the store and must be read again after each change of it; the
    // subject's is fixed at 50.
    m_kind.storageInfo(GetStorageType(), info, false);
    m_editMemo.SetMaxLength(static_cast<int>(info.limit));
    m_editSubject.SetMaxLength(kSubjectLength);
    SetOwnFieldLength();
}

void COrgNoteDlg::DisplayMaxCount()
{
    // Offline no query is made, so the capacity text shows 0.
    ORG_STORAGE_INFO info{0, 0, 0};
    if (IsOnline())
        m_kind.storageInfo(STORAGE_PHONE, info, false);
    SetDlgItemText(m_kind.capacity, ui::FormatResourceText(textid::IDS_STORE_CAPACITY, {int(info.total)}));
}

void COrgNoteDlg::FillItem(COrganizerItem& item) const
{
    item.SetAlarmFlag(IsAlarmOn());
    item.SetDate(m_date);
    item.SetAlarmTime(AlarmMoment(m_date, m_alarmTime));
    item.SetMemo(m_memo);
    // The entry's own store decides here, not m_storage: an entry in the phone gets an empty
    // subject even when the field holds text.
    if (auto* note = dynamic_cast<COrganizerNoteItem*>(&item))
        note->SetSubject(item.GetStorage() == STORAGE_PC ? m_subject : std::string());
    FillOwnFields(item);
}

// Serves both to set an edited entry's values aside and to put them back. Subject, name and phone
// are copied only when both entries are of the class that has them.
void COrgNoteDlg::CopyValues(COrganizerItem& to, const COrganizerItem& from)
{
    to.SetAlarmFlag(from.GetAlarmFlag());
    to.SetDate(from.GetDate());
    to.SetAlarmTime(from.GetAlarmTime());
    to.SetMemo(from.GetMemo());
    auto* toNote = dynamic_cast<COrganizerNoteItem*>(&to);
    const auto* fromNote = dynamic_cast<const COrganizerNoteItem*>(&from);
    if (toNote && fromNote)
        toNote->SetSubject(fromNote->GetSubject());
    auto* toCall = dynamic_cast<CReservedCallItem*>(&to);
    const auto* fromCall = dynamic_cast<const CReservedCallItem*>(&from);
    if (toCall && fromCall) {
        toCall->SetName(fromCall->GetName());
        toCall->SetPhone(fromCall->GetPhone());
    }
}

void COrgNoteDlg::OnOK()
{
    ToStrings();
    const STORAGE storage = GetStorageType();
    if (m_kind.subject && storage == STORAGE_PC && m_subject.empty()) {
        MessageBox(textid::IDS_NO_SUBJECT, MB_OK | MB_ICONINFORMATION);
        m_editSubject.setFocus();
        return;
    }
    if (!CheckOwnFields())
        return;
    if (m_openMode == OPEN_EDIT && m_pItem) {
        // The old values go into a spare entry before the listed one is touched, so that the
        // second callback can restore them if the save fails.
        const auto kept = m_kind.make(m_pItem->GetStorage());
        CopyValues(*kept, *m_pItem);
        COrganizerItem* listed = m_pItem;
        const bool saved = phonework::SaveEdited(
            *listed, [&] { FillItem(*listed); }, [&] { CopyValues(*listed, *kept); });
        if (saved)
            EndDialog(IDOK);
        return;
    }
    auto item = m_kind.make(storage);
    FillItem(*item);
    // Ownership passes to SaveNew. On failure the dialog stays open with its text, and the next OK
    // builds a fresh entry from the members.
    if (auto* added = phonework::SaveNew(std::move(item))) {
        m_pItem = added;
        EndDialog(IDOK);
    }
}

void COrgNoteDlg::Online()
{
    EnableDlgItem(m_kind.phone, true);
    EnableDlgItem(m_kind.pc, true);
    m_editSubject.setEnabled(true);
    DisplayMaxCount();
}

void COrgNoteDlg::Offline()
{
    // An edit in the phone cannot be saved without the link, so the dialog closes; an edit in the
    // PC store goes on untouched.
    if (m_openMode == OPEN_EDIT) {
        if (m_storage == STORAGE_PHONE)
            EndDialog(IDCANCEL);
        return;
    }
    CheckRadioButton(m_kind.pc);
    // A new entry moves to the PC with its text kept. The store must be set before SetFieldLength,
    // which reads the limit for it.
    m_storage = STORAGE_PC;
    EnableDlgItem(m_kind.phone, false);
    EnableDlgItem(m_kind.pc, true);
    m_editSubject.setEnabled(true);
    SetFieldLength();
    DisplayMaxCount();
}
