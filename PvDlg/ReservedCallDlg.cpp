/*
 * Adapts the shared organizer-note dialog to reserved calls by handing COrgNoteDlg a table of
 * controls and overriding its hooks for the number field. The number and the contact's name travel
 * together: both come from the entry or from the picker, and typing in the field drops the name.
 * CheckOwnFields has to run before FillOwnFields, because only it moves the typed text into
 * m_phone, which is what the entry receives.
 */
#include "PvDlg/ReservedCallDlg.h"

#include "PvDlg/SelPhNoDlg.h"

#include "PvData/DataInterface.h"
#include "PvData/Organizer.h"
#include "Platform/Ui/Format.h"
#include "Platform/Win/CodePage.h"
#include "Resources/TextIds.h"

namespace {

// The reserved-call counts in the organizer's order: used, total, memo limit.
LOADSTATE RvcOrgInfo(STORAGE storage, ORG_STORAGE_INFO& info, bool force)
{
    RVC_STORAGE_INFO rvc{0, 0, 0, 0, 0};
    const LOADSTATE state = GetRvcStorageInfo(storage, rvc, force);
    info = ORG_STORAGE_INFO{rvc.value1, rvc.value2, rvc.value5};
    return state;
}

// The 0 stands where the schedule's table has its subject control: a reserved call has no subject.
// The last member creates an empty entry for the chosen store.
const OrgNoteKind kReservedCall{
    pvdlg::IDD_RESERVED_CALL, pvdlg::IDI_RESERVED_CALL, pvdlg::IDC_RVC_DATE, pvdlg::IDC_RVC_ALARM_TIME,
    pvdlg::IDC_RVC_ALARM_ON, pvdlg::IDC_RVC_ALARM_OFF, pvdlg::IDC_RVC_PHONE, pvdlg::IDC_RVC_PC,
    0, pvdlg::IDC_RVC_MEMO, pvdlg::IDC_RVC_CAPACITY,
    false, false, RvcOrgInfo,
    [](STORAGE s) -> std::unique_ptr<COrganizerItem> { return std::make_unique<CReservedCallItem>(s); }};

} // namespace

CReservedCallDlg::CReservedCallDlg(QWidget* parent) : COrgNoteDlg(kReservedCall, parent)
{
    OnClicked(pvdlg::IDC_RVC_PICK, [this] { OnSelPhoneNum(); });
    // Only what the user types clears the name; the dialog's own setting keeps it.
    QObject::connect(&m_editNumber, &PvEditControl::userEdited, this, [this] { OnEnChangePhoneNo(); });
}

void CReservedCallDlg::SetItemToEdit(CReservedCallItem* item)
{
    m_pItem = item;
}

CReservedCallItem* CReservedCallDlg::GetReservedCallItem() const
{
    // The cast is unchecked; it rests on m_pItem pointing to a CReservedCallItem, as SetItemToEdit
    // and the factory above supply.
    return static_cast<CReservedCallItem*>(m_pItem);
}

void CReservedCallDlg::SubclassOwnControls()
{
    SubclassDlgItem(pvdlg::IDC_RVC_NUMBER, m_editNumber);
    if (SubclassDlgItem(pvdlg::IDC_RVC_PICK, m_pickButton)) {
        m_pickButton.SetIcon(pvdlg::IDI_SEARCH);
        m_pickButton.SetDefaultColors();
        // An icon alone: the number edit takes the row's width.
        m_pickButton.setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
}

void CReservedCallDlg::InitOwnFields(const COrganizerItem& item)
{
    const auto& call = static_cast<const CReservedCallItem&>(item);
    m_phone = call.GetPhone();
    m_number = m_phone;
    m_name = call.GetName();
    ShowContactName();
    m_editNumber.SetWindowText(m_number);
}

void CReservedCallDlg::SetOwnFieldLength()
{
    RVC_STORAGE_INFO info{0, 0, 0, 0, 0};
    GetRvcStorageInfo(GetStorageType(), info, false);
    // The number's limit depends on the store, so it is asked for the current one.
    m_editNumber.SetLimitText(static_cast<int>(info.value4));
}

bool CReservedCallDlg::CheckOwnFields()
{
    m_number = m_editNumber.GetWindowText();
    // Blanks are refused here, while an empty number passes. On a bad character m_phone keeps its
    // earlier value, although m_number already holds the refused text.
    if (m_number.find_first_not_of("0123456789*#P+") != std::string::npos) {
        MessageBox(textid::IDS_NUMBER_BAD_CHARACTERS, MB_OK | MB_ICONINFORMATION);
        m_editNumber.setFocus();
        return false;
    }
    m_phone = m_number;
    return true;
}

void CReservedCallDlg::FillOwnFields(COrganizerItem& item) const
{
    auto& call = static_cast<CReservedCallItem&>(item);
    call.SetPhone(m_phone);
    call.SetName(m_name);
}

void CReservedCallDlg::OnSelPhoneNum()
{
    CSelPhNoDlg picker(false);
    if (picker.DoModal() == IDOK) {
        const std::string number = picker.GetSelPhone();
        const int limit = m_editNumber.ControlLimit();
        // A limit of 0 or less means no check. With a limit of 20, a number of 21 characters is
        // refused and both the number and the name stay as they were.
        if (limit > 0 && number.size() > static_cast<size_t>(limit)) {
            // A cut number would call someone else: keep what was there.
            MessageBox(ui::FormatResourceText(textid::IDS_NUMBER_TOO_LONG, {limit}), MB_OK | MB_ICONINFORMATION);
        } else {
            m_number = number;
            // A pick from the PC phonebook brings its number without a name; a pick from the phone
            // or the SIM keeps the contact's name.
            if (picker.GetSelStorage() == STORAGE_PC) {
                m_name.clear();
                m_editNumber.SetPhoneName(std::nullopt);
            } else {
                m_name = picker.GetSelName();
                ShowContactName();
            }
            m_editNumber.setFocus();
            m_editNumber.SetWindowText(m_number);
        }
    }
    // Reached after a cancelled or refused pick as well, so the caret ends up behind the shown
    // text in each case.
    const int end = static_cast<int>(m_editNumber.Display().size());
    m_editNumber.SetSel(end, end);
}

void CReservedCallDlg::ShowContactName()
{
    // The field's name is in the system's code page; no name, the number itself.
    if (m_name.empty())
        m_editNumber.SetPhoneName(std::nullopt);
    else
        m_editNumber.SetPhoneName(codepage::Utf8ToAnsi(m_name));
}

void CReservedCallDlg::OnEnChangePhoneNo()
{
    // The name belonged to the earlier number. The new number is not read here but in
    // CheckOwnFields.
    m_name.clear();
    m_editNumber.SetPhoneName(std::nullopt);
}
