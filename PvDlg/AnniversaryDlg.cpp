/*
 * Hands the shared note dialog one table with the anniversary's control ids, capacity query and
 * item factory.
 */
#include "PvDlg/AnniversaryDlg.h"

#include "PvData/DataInterface.h"
#include "PvData/Organizer.h"

namespace {

const OrgNoteKind kAnniversary{
    pvdlg::IDD_ANNIVERSARY, pvdlg::IDI_ANNIVERSARY, pvdlg::IDC_ANN_DATE, pvdlg::IDC_ANN_ALARM_TIME,
    pvdlg::IDC_ANN_ALARM_ON, pvdlg::IDC_ANN_ALARM_OFF, pvdlg::IDC_ANN_PHONE, pvdlg::IDC_ANN_PC,
    pvdlg::IDC_ANN_SUBJECT, pvdlg::IDC_ANN_MEMO, pvdlg::IDC_ANN_CAPACITY,
    true, true, GetAnnStorageInfo,
    [](STORAGE s) -> std::unique_ptr<COrganizerItem> { return std::make_unique<CAnniversaryItem>(s); }};

} // namespace

CAnniversaryDlg::CAnniversaryDlg(QWidget* parent) : COrgNoteDlg(kAnniversary, parent) {}

void CAnniversaryDlg::SetItemToEdit(CAnniversaryItem* item)
{
    m_pItem = item;
}

CAnniversaryItem* CAnniversaryDlg::GetAnniversaryItem() const
{
    // The cast is unchecked, so m_pItem must be null or point to an anniversary item;
    // SetItemToEdit takes no other type.
    return static_cast<CAnniversaryItem*>(m_pItem);
}
