#include "PvDlg/ScheduleDlg.h"

#include "PvDlg/DateTimePicture.h"
#include "PvDlg/PhoneWork.h"

#include "PvData/DataInterface.h"
#include "PvData/Organizer.h"
#include "Platform/Ui/Format.h"
#include "Platform/Ui/JobRunner.h"
#include "Resources/TextIds.h"

#include <QDateTimeEdit>

namespace {

QDateTime ToQt(const COleDateTime& t)
{
    if (t.GetStatus() != COleDateTime::valid)
        return QDateTime();
    return QDateTime(QDate(t.GetYear(), t.GetMonth(), t.GetDay()), QTime(t.GetHour(), t.GetMinute(), t.GetSecond()));
}

COleDateTime FromQt(const QDateTime& t)
{
    if (!t.isValid()) {
        COleDateTime invalid;
        invalid.SetStatus(COleDateTime::invalid);
        return invalid;
    }
    return COleDateTime(t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(),
                        t.time().second());
}

} // namespace

CScheduleDlg::CScheduleDlg(QWidget* parent) : CPvDialog(pvdlg::IDD_SCHEDULE, pvdlg::IDI_SCHEDULE, parent)
{
    m_date = m_alarmTime = m_writeTime = COleDateTime::GetCurrentTime();
    OnClicked(pvdlg::IDC_SCH_ALARM_ON, [this] { EnableDlgItem(pvdlg::IDC_SCH_ALARM_TIME, true); });
    OnClicked(pvdlg::IDC_SCH_ALARM_OFF, [this] { EnableDlgItem(pvdlg::IDC_SCH_ALARM_TIME, false); });
    OnClicked(pvdlg::IDC_SCH_PHONE, [this] { OnAt(); });
    OnClicked(pvdlg::IDC_SCH_PC, [this] { OnAt(); });
}

COleDateTime CScheduleDlg::AlarmMoment(const COleDateTime& day, const COleDateTime& time)
{
    if (day.GetStatus() != COleDateTime::valid || time.GetStatus() != COleDateTime::valid) {
        COleDateTime invalid;
        invalid.SetStatus(COleDateTime::invalid);
        return invalid;
    }
    return COleDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), time.GetHour(), time.GetMinute(), 0);
}

STORAGE CScheduleDlg::GetStorageType()
{
    if (!IsOnline())
        m_storage = STORAGE_PC;
    return m_storage;
}

BOOL CScheduleDlg::OnInitDialog()
{
    SubclassDlgItem(pvdlg::IDC_SCH_SUBJECT, m_editSubject);
    SubclassDlgItem(pvdlg::IDC_SCH_MEMO, m_editMemo);
    m_editMemo.SetMultiLine(true);
    m_editMemo.setMinimumHeight(m_editMemo.fontMetrics().lineSpacing() * 3);
    CPvDialog::OnInitDialog();
    // The check below reads the controls: they show the members first.
    ToControls();
    if (IsMemoryFull()) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    if (m_openMode == OPEN_EDIT && m_pItem) {
        m_alarmIndex = m_pItem->GetAlarmFlag() ? 0 : 1;
        m_alarmTime = m_pItem->GetAlarmTime();
        m_date = m_pItem->GetDate();
        m_memo = m_pItem->GetMemo();
        m_subject = m_pItem->GetSubject();
    }
    ToControls();
    const bool phone = IsOnline() && m_storage == STORAGE_PHONE;
    EnableDlgItem(pvdlg::IDC_SCH_PHONE, IsOnline());
    EnableDlgItem(pvdlg::IDC_SCH_PC, true);
    CheckRadioButton(phone ? pvdlg::IDC_SCH_PHONE : pvdlg::IDC_SCH_PC);
    if (m_openMode == OPEN_EDIT || !IsOnline())
        EnableDlgItem(phone ? pvdlg::IDC_SCH_PC : pvdlg::IDC_SCH_PHONE, false);
    m_editSubject.setEnabled(!phone);
    EnableDlgItem(pvdlg::IDC_SCH_ALARM_TIME, IsAlarmOn());
    DisplayMaxCount();
    SetFieldLength();
    // The phone's date order may still have to be asked: not on this thread.
    int dateFormat = GSM_DATEFMT_DMY;
    try {
        ui::CJobRunner runner;
        runner.Run([&](ui::CJob&) { dateFormat = IsOnline() ? GetPhoneDateFormat() : GSM_DATEFMT_DMY; });
    } catch (...) {
    }
    const auto locale = datepicture::SystemLocaleParts();
    Item<QDateTimeEdit>(pvdlg::IDC_SCH_DATE)
        ->setDisplayFormat(datepicture::BuildDateTimePicture(dateFormat, locale, false, false));
    Item<QDateTimeEdit>(pvdlg::IDC_SCH_ALARM_TIME)
        ->setDisplayFormat(datepicture::BuildDateTimePicture(dateFormat, locale, true, false));
    return TRUE;
}

void CScheduleDlg::ToStrings()
{
    if (!HasWindow())
        return;
    m_date = FromQt(Item<QDateTimeEdit>(pvdlg::IDC_SCH_DATE)->dateTime());
    m_alarmTime = FromQt(Item<QDateTimeEdit>(pvdlg::IDC_SCH_ALARM_TIME)->dateTime());
    m_alarmIndex = IsDlgButtonChecked(pvdlg::IDC_SCH_ALARM_ON) ? 0 : 1;
    m_memo = m_editMemo.ProgramText().toStdString();
    m_subject = m_editSubject.ProgramText().toStdString();
}

void CScheduleDlg::ToControls()
{
    Item<QDateTimeEdit>(pvdlg::IDC_SCH_DATE)->setDateTime(ToQt(m_date));
    Item<QDateTimeEdit>(pvdlg::IDC_SCH_ALARM_TIME)->setDateTime(ToQt(m_alarmTime));
    CheckRadioButton(IsAlarmOn() ? pvdlg::IDC_SCH_ALARM_ON : pvdlg::IDC_SCH_ALARM_OFF);
    m_editMemo.SetWindowText(m_memo);
    m_editSubject.SetWindowText(m_subject);
}

bool CScheduleDlg::IsMemoryFull()
{
    if (m_openMode == OPEN_EDIT)
        return false;
    ToStrings();
    if (GetStorageType() == STORAGE_PC)
        return false;
    ORG_STORAGE_INFO info{0, 0, 0};
    GetSchStorageInfo(STORAGE_PHONE, info, false);
    if (info.total == 0)
        MessageBox(textid::IDS_ORG_NOT_LOADED, MB_OK | MB_ICONINFORMATION);
    else if (info.used < info.total)
        return false;
    else
        MessageBox(textid::IDS_STORE_FULL, MB_OK | MB_ICONINFORMATION);
    if (HasWindow())
        CheckRadioButton(pvdlg::IDC_SCH_PC);
    m_storage = STORAGE_PC;
    return true;
}

void CScheduleDlg::OnAt()
{
    m_storage = IsDlgButtonChecked(pvdlg::IDC_SCH_PHONE) ? STORAGE_PHONE : STORAGE_PC;
    if (IsMemoryFull())
        return;
    m_editSubject.setEnabled(m_storage == STORAGE_PC);
    SetFieldLength();
}

void CScheduleDlg::SetFieldLength()
{
    ORG_STORAGE_INFO info{0, 0, 0};
    GetSchStorageInfo(GetStorageType(), info, false);
    m_editMemo.SetMaxLength(static_cast<int>(info.limit));
    m_editSubject.SetMaxLength(kSubjectLength);
}

void CScheduleDlg::DisplayMaxCount()
{
    ORG_STORAGE_INFO info{0, 0, 0};
    if (IsOnline())
        GetSchStorageInfo(STORAGE_PHONE, info, false);
    SetDlgItemText(pvdlg::IDC_SCH_CAPACITY, ui::FormatResourceText(textid::IDS_STORE_CAPACITY, {int(info.total)}));
}

void CScheduleDlg::FillItem(CScheduleItem& item) const
{
    item.SetAlarmFlag(IsAlarmOn());
    item.SetDate(m_date);
    item.SetAlarmTime(AlarmMoment(m_date, m_alarmTime));
    item.SetMemo(m_memo);
    item.SetSubject(item.GetStorage() == STORAGE_PC ? m_subject : std::string());
}

void CScheduleDlg::OnOK()
{
    ToStrings();
    const STORAGE storage = GetStorageType();
    if (storage == STORAGE_PC && m_subject.empty()) {
        MessageBox(textid::IDS_NO_SUBJECT, MB_OK | MB_ICONINFORMATION);
        m_editSubject.setFocus();
        return;
    }
    if (m_openMode == OPEN_EDIT && m_pItem) {
        CScheduleItem old(m_pItem->GetStorage());
        old.SetAlarmFlag(m_pItem->GetAlarmFlag());
        old.SetDate(m_pItem->GetDate());
        old.SetAlarmTime(m_pItem->GetAlarmTime());
        old.SetMemo(m_pItem->GetMemo());
        old.SetSubject(m_pItem->GetSubject());
        CScheduleItem* listed = m_pItem;
        const bool saved = phonework::SaveEdited(
            *listed, [&] { FillItem(*listed); },
            [&] {
                listed->SetAlarmFlag(old.GetAlarmFlag());
                listed->SetDate(old.GetDate());
                listed->SetAlarmTime(old.GetAlarmTime());
                listed->SetMemo(old.GetMemo());
                listed->SetSubject(old.GetSubject());
            });
        if (saved)
            EndDialog(IDOK);
        return;
    }
    auto item = std::make_unique<CScheduleItem>(storage);
    FillItem(*item);
    CScheduleItem* added = item.get();
    if (!phonework::Run([&] { return CPvItem::Save(item); }, phonework::IsPhoneSide(storage)))
        return;
    m_pItem = added;
    EndDialog(IDOK);
}

void CScheduleDlg::Online()
{
    EnableDlgItem(pvdlg::IDC_SCH_PHONE, true);
    EnableDlgItem(pvdlg::IDC_SCH_PC, true);
    m_editSubject.setEnabled(true);
    DisplayMaxCount();
}

void CScheduleDlg::Offline()
{
    if (m_openMode == OPEN_EDIT) {
        if (m_storage == STORAGE_PHONE)
            EndDialog(IDCANCEL);
        return;
    }
    CheckRadioButton(pvdlg::IDC_SCH_PC);
    m_storage = STORAGE_PC;
    EnableDlgItem(pvdlg::IDC_SCH_PHONE, false);
    EnableDlgItem(pvdlg::IDC_SCH_PC, true);
    m_editSubject.setEnabled(true);
    SetFieldLength();
    DisplayMaxCount();
}
