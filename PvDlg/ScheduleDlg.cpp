/*
 * Sets up the shared organizer-note dialog for schedule entries through a table of controls, a
 * storage query and an entry factory, and adds typed access to the edited entry.
 */
#include "PvDlg/ScheduleDlg.h"

#include "PvData/DataInterface.h"
#include "PvData/Organizer.h"

namespace {

const OrgNoteKind kSchedule{
    pvdlg::IDD_SCHEDULE, pvdlg::IDI_SCHEDULE, pvdlg::IDC_SCH_DATE, pvdlg::IDC_SCH_ALARM_TIME,
    pvdlg::IDC_SCH_ALARM_ON, pvdlg::IDC_SCH_ALARM_OFF, pvdlg::IDC_SCH_PHONE, pvdlg::IDC_SCH_PC,
    pvdlg::IDC_SCH_SUBJECT, pvdlg::IDC_SCH_MEMO, pvdlg::IDC_SCH_CAPACITY,
    false, false, GetSchStorageInfo,
    [](STORAGE s) -> std::unique_ptr<COrganizerItem> { return std::make_unique<CScheduleItem>(s); }};

} // namespace

CScheduleDlg::CScheduleDlg(QWidget* parent) : COrgNoteDlg(kSchedule, parent) {}

void CScheduleDlg::SetItemToEdit(CScheduleItem* item)
{
    m_pItem = item;
}

CScheduleItem* CScheduleDlg::GetScheduleItem() const
{
    // Unchecked cast: m_pItem must point to a CScheduleItem.
    return static_cast<CScheduleItem*>(m_pItem);
}
