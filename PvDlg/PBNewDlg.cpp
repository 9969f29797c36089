/*
 * Adds or edits a phonebook entry in the PC store, the phone or the SIM. Picking a store sets
 * m_storage first, then reads the limits and the model for it, and finally sets field lengths and
 * enabled states from them. ToStrings and ToControls carry values between controls and members; OK
 * checks the members, and Save writes them through FillItem. Save changes the listed entry in
 * place when the store is the same, and otherwise creates a new entry and deletes the old one.
 * Phone queries and the deletion of a moved entry run as jobs whose results are taken up
 * afterwards.
 */
#include "PvDlg/PBNewDlg.h"

#include "PvDlg/NewMsgDlg.h"
#include "PvDlg/PhoneWork.h"

#include "PvData/DataInterface.h"
#include "PvData/Phonebook.h"
#include "PvData/Sms.h"
#include "PvLib/TextConvert.h"
#include "Platform/Ui/Format.h"
#include "Platform/Ui/JobRunner.h"
#include "Platform/Win/Settings.h"
#include "Resources/TextIds.h"

#include <QLineEdit>

namespace {

constexpr const char* kSettingsSection = "1.0\\Tarvell\\Settings";
constexpr const char* kUse8182 = "Use8182";

// This order is also that of m_editNumbers and m_numbers: index 0 is the mobile number, the only
// one a SIM entry keeps, and FillItem relies on 1 to 4 being home, office, fax and other.
constexpr std::array<UINT, 5> kNumberIds{pvdlg::IDC_PB_MOBILE, pvdlg::IDC_PB_HOME, pvdlg::IDC_PB_OFFICE,
                                         pvdlg::IDC_PB_FAX, pvdlg::IDC_PB_OTHER};

// Every field of an entry, the dialog's own ones and the media and group
// fields it leaves alone.
void CopyEntry(const CPhonebookItem& from, CPhonebookItem& to)
{
    to.SetName(from.GetName());
    long type = 0;
    to.SetPhone(from.GetPhone(&type), type);
    to.SetHome(from.GetHome(&type), type);
    to.SetOffice(from.GetOffice(&type), type);
    to.SetFax(from.GetFax(&type), type);
    to.SetOther(from.GetOther(&type), type);
    to.SetEmail(from.GetEmail());
    to.SetURL(from.GetURL());
    to.SetMemo(from.GetMemo());
    to.SetGroupIndex(from.GetGroupIndex());
    to.SetIconIndex(from.GetIconIndex());
    to.SetAlert(static_cast<int>(from.GetAlert()));
    to.SetCallerGroupIndex(from.GetCallerGroupIndex());
    to.SetMelodyAppId(from.GetMelodyAppId());
    to.SetMelodyIndex(from.GetMelodyIndex());
    to.SetGraphicIndex(from.GetGraphicIndex());
    to.SetGraphicAppId(from.GetGraphicAppId());
    to.SetMelodyFile(from.GetMelodyFile());
    to.SetGraphicFile(from.GetGraphicFile());
}

} // namespace

CPBNewDlg::CPBNewDlg(QWidget* parent) : CPvDialog(pvdlg::IDD_PBNEW, pvdlg::IDI_PBNEW, parent)
{
    OnClicked(pvdlg::IDC_PB_PC, [this] { OnAtPC(); });
    OnClicked(pvdlg::IDC_PB_PHONE, [this] { OnAtMS(); });
    OnClicked(pvdlg::IDC_PB_SIM, [this] { OnAtSIM(); });
    OnClicked(pvdlg::IDC_PB_SEND, [this] { OnSend(); });
}

// Ids 22 to 28 and 30 have the memo, 29 does not. As the id is compared unsigned, a negative one
// becomes a huge number and is refused.
bool CPBNewDlg::ModelHasMemo(MODELID model)
{
    const auto id = static_cast<uint32_t>(model);
    return (id >= 22 && id <= 28) || id == 30;
}

// A request for the phone or the SIM while offline ends as the PC store, so callers must read
// m_storage afterwards rather than trust what they passed. Before the window exists only the
// member and the name field's mode change.
void CPBNewDlg::SetStorage(STORAGE storage)
{
    const bool phoneSide = storage == STORAGE_PHONE || storage == STORAGE_SIM;
    m_storage = phoneSide && IsOnline() ? storage : STORAGE_PC;
    m_editName.Use8182(m_storage == STORAGE_PC &&
                       CSettings::Instance().GetInt(kSettingsSection, kUse8182, 1) != 0);
    if (HasWindow()) {
        CheckRadioButton(m_storage == STORAGE_SIM     ? pvdlg::IDC_PB_SIM
                         : m_storage == STORAGE_PHONE ? pvdlg::IDC_PB_PHONE
                                                      : pvdlg::IDC_PB_PC);
    }
}

// After a save that created an entry, the new one is returned, also when an edit moved to another
// store. Otherwise an edit returns the entry it was given.
CPhonebookItem* CPBNewDlg::GetPhonebookItem() const
{
    return m_openMode == OPEN_ADD || m_pNewItem ? m_pNewItem : m_pItemToEdit;
}

int CPBNewDlg::GetMaxLength(INPUT_ITEM_CATEGORY category) const
{
    switch (category) {
    case ITEM_NAME: return static_cast<int>(m_limits.textLength);
    case ITEM_MOBILE:
    case ITEM_HOME:
    case ITEM_OFFICE:
    case ITEM_FAX:
    case ITEM_OTHER: return static_cast<int>(m_limits.numberLength);
    case ITEM_EMAIL: return static_cast<int>(m_limits.emailLength);
    case ITEM_URL: return static_cast<int>(m_limits.urlLength);
    case ITEM_MEMO: return static_cast<int>(m_limits.memoLength);
    }
    return 0;
}

BOOL CPBNewDlg::OnInitDialog()
{
    SubclassDlgItem(pvdlg::IDC_PB_NAME, m_editName);
    for (size_t i = 0; i < kNumberIds.size(); ++i)
        SubclassDlgItem(kNumberIds[i], m_editNumbers[i]);
    SubclassDlgItem(pvdlg::IDC_PB_EMAIL, m_editEmail);
    SubclassDlgItem(pvdlg::IDC_PB_URL, m_editURL);
    SubclassDlgItem(pvdlg::IDC_PB_MEMO, m_editMemo);
    m_editMemo.SetMultiLine(true);
    m_editMemo.setMinimumHeight(m_editMemo.fontMetrics().lineSpacing() * 3);
    CPvDialog::OnInitDialog();
    // Only a new entry for the phone or the SIM can be stopped here. The check also reads the
    // still unfilled controls into the members, which does no harm because FillFields sets them
    // anew later.
    if (IsMemoryFull()) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    if (SubclassDlgItem(pvdlg::IDC_PB_SEND, m_sendButton)) {
        m_sendButton.SetBitmaps(pvdlg::IDB_SEND, QColor(255, 0, 255));
        m_sendButton.SetDefaultColors();
    }
    InitRadioControl();
    if (m_storage == STORAGE_PC)
        m_editName.Use8182(CSettings::Instance().GetInt(kSettingsSection, kUse8182, 1) != 0);
    m_editName.SetDisplayNoName(true);
    return TRUE;
}

// The store is set up before FillFields for two reasons: the setup reads the controls into the
// members and would overwrite loaded values, and FillFields needs the model to decide about the
// memo.
void CPBNewDlg::InitRadioControl()
{
    SetStorage(m_storage);
    if (!IsOnline()) {
        EnableDlgItem(pvdlg::IDC_PB_PHONE, false);
        EnableDlgItem(pvdlg::IDC_PB_SIM, false);
        EnableDlgItem(pvdlg::IDC_PB_PC, true);
        OnAtPC();
        FillFields();
        SetStorage(STORAGE_PC);
        return;
    }
    // A new entry may go to any of the three stores; an edit starts with just its own store's
    // radio enabled.
    for (auto [id, storage] : {std::pair{pvdlg::IDC_PB_PC, STORAGE_PC}, std::pair{pvdlg::IDC_PB_PHONE, STORAGE_PHONE},
                               std::pair{pvdlg::IDC_PB_SIM, STORAGE_SIM}})
        EnableDlgItem(id, storage == m_storage || m_openMode == OPEN_ADD);
    SetUpStore();
    FillFields();
}

void CPBNewDlg::SetUpStore()
{
    switch (m_storage) {
    case STORAGE_PHONE: OnAtMS(); break;
    case STORAGE_SIM: OnAtSIM(); break;
    default: OnAtPC(); break;
    }
}

// A temporary entry made for the current store is asked for its location, so m_storage must be set
// before the call.
long CPBNewDlg::NewLocation() const
{
    CPhonebookItem probe(m_storage);
    return probe.GetID();
}

void CPBNewDlg::OnAtPC()
{
    // Typed text is saved to the members first and written back after the switch. The new location
    // has to come after this line, which would otherwise replace it with the one still shown.
    ToStrings();
    SetStorage(STORAGE_PC);
    if (m_openMode == OPEN_ADD)
        m_location = NewLocation();
    ToControls();
    ReadStoreFacts();
    SetLimitToCtrl();
    EnableFields();
    ShowLimitStatic();
}

void CPBNewDlg::OnAtMS()
{
    OnAtPhoneStore(STORAGE_PHONE);
}

void CPBNewDlg::OnAtSIM()
{
    OnAtPhoneStore(STORAGE_SIM);
}

void CPBNewDlg::OnAtPhoneStore(STORAGE storage)
{
    SetStorage(storage);
    // A store that cannot take the entry leaves the fields as they were set up.
    if (IsMemoryFull())
        return;
    // IsMemoryFull has just read the old location from its control, so the new one can be set only
    // now. The other fields are not rewritten and keep what was typed.
    if (m_openMode == OPEN_ADD)
        m_location = NewLocation();
    SetDlgItemInt(pvdlg::IDC_PB_LOCATION, static_cast<int>(m_location));
    ReadStoreFacts();
    SetLimitToCtrl();
    EnableFields();
    ShowLimitStatic();
}

void CPBNewDlg::ReadStoreFacts()
{
    // The limits and the model come from the phone's cached answers, which
    // may still have to be asked: never on the GUI thread.
    const STORAGE storage = m_storage;
    // The job fills these locals only; the members are set after Run has returned. The model is
    // asked for the phone and the SIM alone.
    GSM_PB_RESTRICTION limits{};
    MODELID model = MODELID_NONE;
    bool known = false;
    try {
        ui::CJobRunner runner;
        runner.Run([&](ui::CJob&) {
            known = GetPbRestriction(storage, limits);
            if (storage != STORAGE_PC)
                model = GetModelId();
        });
    } catch (...) {
        // A throw while asking for the model also discards limits already read, so that one
        // failure counts for both.
        known = false;
    }
    // Limits that could not be read become zeros for the phone and the SIM, while the PC store
    // falls back on its fixed set.
    m_limits = known ? limits : GSM_PB_RESTRICTION{};
    if (!known && storage == STORAGE_PC)
        m_limits = kPcPbRestriction;
    m_modelId = model;
}

// Limits are set just for fields the store keeps: the SIM has a name and one number, and the phone
// has no URL and a memo on some models only. EnableFields disables the rest.
void CPBNewDlg::SetLimitToCtrl()
{
    const auto number = static_cast<int>(m_limits.numberLength);
    const auto text = static_cast<int>(m_limits.textLength);
    switch (m_storage) {
    case STORAGE_PC:
    case STORAGE_PHONE:
        for (CPvPhoneEdit& edit : m_editNumbers)
            edit.SetLimitText(number);
        m_editName.SetMaxLength(text);
        m_editEmail.SetMaxLength(static_cast<int>(m_limits.emailLength));
        if (m_storage == STORAGE_PC) {
            m_editURL.SetMaxLength(static_cast<int>(m_limits.urlLength));
            m_editMemo.SetMaxLength(static_cast<int>(m_limits.memoLength));
        } else if (ModelHasMemo(m_modelId)) {
            m_editMemo.SetMaxLength(static_cast<int>(m_limits.memoLength));
        }
        break;
    case STORAGE_SIM:
        m_editNumbers[0].SetLimitText(number);
        m_editName.SetMaxLength(text);
        break;
    default: break;
    }
}

void CPBNewDlg::EnableFields()
{
    const bool sim = m_storage == STORAGE_SIM;
    // Starts at 1 because the mobile number at index 0 is open in every store.
    for (size_t i = 1; i < m_editNumbers.size(); ++i)
        m_editNumbers[i].setEnabled(!sim);
    m_editEmail.setEnabled(!sim);
    // The URL is kept by the PC store only, and offered while the phone is
    // there to take a copy of the entry with it.
    m_editURL.setEnabled(m_storage == STORAGE_PC && IsOnline());
    m_editMemo.setEnabled(m_storage == STORAGE_PC || (m_storage == STORAGE_PHONE && ModelHasMemo(m_modelId)));
    // The location can be typed only for a new SIM entry; elsewhere it is shown but fixed.
    EnableDlgItem(pvdlg::IDC_PB_LOCATION, sim && m_openMode == OPEN_ADD);
}

void CPBNewDlg::ShowLimitStatic()
{
    if (m_storage == STORAGE_PC) {
        ShowDlgItem(pvdlg::IDC_PB_CAPACITY, false);
        return;
    }
    STORAGE_INFO info{0, 0};
    GetPboStorageInfo(m_storage, info, false);
    SetDlgItemText(pvdlg::IDC_PB_CAPACITY,
                   ui::FormatResourceText(textid::IDS_PHONEBOOK_CAPACITY, {static_cast<int>(info.total)}));
    ShowDlgItem(pvdlg::IDC_PB_CAPACITY, true);
}

// The controls are read into the members on every call, even when the answer is false at once, and
// OnAtPhoneStore depends on that. An edit keeps its place and the PC store is not checked.
bool CPBNewDlg::IsMemoryFull()
{
    ToStrings();
    if (m_openMode == OPEN_EDIT || m_storage == STORAGE_PC)
        return false;
    STORAGE_INFO info{0, 0};
    GetPboStorageInfo(m_storage, info, false);
    // A total of 0 is reported as not loaded, apart from full: 250 used of 250 is full, 249 leaves
    // room for one.
    if (info.total == 0) {
        MessageBox(textid::IDS_STORE_NOT_LOADED, MB_OK | MB_ICONINFORMATION);
        return true;
    }
    if (info.used < info.total)
        return false;
    MessageBox(textid::IDS_STORE_FULL, MB_OK | MB_ICONINFORMATION);
    SetStorage(STORAGE_PC);
    return true;
}

void CPBNewDlg::FillFields()
{
    // Everything is cleared first, so a field the store does not keep appears empty instead of
    // showing old text.
    m_name.clear();
    m_numbers = {};
    m_email.clear();
    m_url.clear();
    m_memo.clear();
    if (m_openMode == OPEN_ADD || !m_pItemToEdit) {
        m_location = NewLocation();
    } else {
        const CPhonebookItem& e = *m_pItemToEdit;
        m_location = e.PeekID();
        m_name = e.GetName();
        m_numbers[0] = e.GetPhone();
        // From here on the SIM is left out, as its entry has only the name and the first number
        // set above. The URL is loaded for the PC store alone.
        if (m_storage != STORAGE_SIM) {
            m_numbers = {e.GetPhone(), e.GetHome(), e.GetOffice(), e.GetFax(), e.GetOther()};
            m_email = e.GetEmail();
            if (m_storage == STORAGE_PC) {
                m_url = e.GetURL();
                m_memo = e.GetMemo();
            } else if (ModelHasMemo(m_modelId)) {
                m_memo = e.GetMemo();
            }
        }
    }
    ToControls();
}

void CPBNewDlg::ToStrings()
{
    if (!HasWindow())
        return;
    bool ok = false;
    const long location = QString::fromStdString(GetDlgItemText(pvdlg::IDC_PB_LOCATION)).toLong(&ok);
    // Text that is not a whole number, an empty field included, gives location 0; "12" gives 12.
    m_location = ok ? location : 0;
    m_name = m_editName.ProgramText().toStdString();
    for (size_t i = 0; i < m_numbers.size(); ++i)
        m_numbers[i] = m_editNumbers[i].GetWindowText();
    m_email = m_editEmail.ProgramText().toStdString();
    m_url = m_editURL.ProgramText().toStdString();
    m_memo = m_editMemo.ProgramText().toStdString();
}

void CPBNewDlg::ToControls()
{
    if (!HasWindow())
        return;
    SetDlgItemInt(pvdlg::IDC_PB_LOCATION, static_cast<int>(m_location));
    m_editName.SetWindowText(m_name);
    for (size_t i = 0; i < m_numbers.size(); ++i)
        m_editNumbers[i].SetWindowText(m_numbers[i]);
    m_editEmail.SetWindowText(m_email);
    m_editURL.SetWindowText(m_url);
    m_editMemo.SetWindowText(m_memo);
}

void CPBNewDlg::OnOK()
{
    ToStrings();
    if (m_storage == STORAGE_SIM) {
        // The cut is tried on a copy, so m_name keeps the full text. The part that no longer fits
        // gets selected: if "Katherine" were cut to "Kather", the selection would run from 6 to 9.
        // Both lengths are taken from a QString because the field counts characters in UTF-16
        // units, not bytes; "é" is two bytes but one position.
        std::string cut = m_name;
        if (PVLIB_TruncUTF8(cut, static_cast<int>(m_limits.textLength))) {
            MessageBox(textid::IDS_TEXT_TOO_LONG, MB_OK | MB_ICONINFORMATION);
            const int from = static_cast<int>(QString::fromStdString(cut).size());
            m_editName.setFocus();
            m_editName.SetSel(from, static_cast<int>(QString::fromStdString(m_name).size()));
            m_editName.ensureCursorVisible();
            return;
        }
    }
    if (m_storage != STORAGE_PC)
        m_url.clear();
    {
        CPhonebookItem probe(m_storage);
        // The throwaway entry tests whether the store accepts the location. A refusal stops only a
        // new entry, since an edit does not take its location from the field.
        if (!probe.SetID(m_location) && m_openMode == OPEN_ADD) {
            MessageBox(textid::IDS_LOCATION_NOT_VALID, MB_OK | MB_ICONINFORMATION);
            GetDlgItem(pvdlg::IDC_PB_LOCATION)->setFocus();
            return;
        }
    }
    // On the SIM only the mobile number counts, because a number in another field would not be
    // stored.
    const bool noNumber = m_storage == STORAGE_SIM
                              ? m_numbers[0].empty()
                              : std::all_of(m_numbers.begin(), m_numbers.end(), [](const CTelephone& n) { return n.empty(); });
    if (noNumber) {
        MessageBox(textid::IDS_NO_NUMBER, MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (Save())
        EndDialog(IDOK);
}

void CPBNewDlg::FillItem(CPhonebookItem& item) const
{
    item.SetName(m_name);
    item.SetPhone(m_numbers[0], -1);
    if (m_storage == STORAGE_SIM) {
        // These fields must be blanked, not skipped: when an edited entry moves to the SIM,
        // CopyEntry has already filled them from the old one.
        for (auto set : {&CPhonebookItem::SetHome, &CPhonebookItem::SetOffice, &CPhonebookItem::SetFax,
                         &CPhonebookItem::SetOther})
            (item.*set)(CTelephone(), -1);
        item.SetEmail({});
        item.SetURL({});
        item.SetMemo({});
        return;
    }
    item.SetHome(m_numbers[1], -1);
    item.SetOffice(m_numbers[2], -1);
    item.SetFax(m_numbers[3], -1);
    item.SetOther(m_numbers[4], -1);
    item.SetEmail(m_email);
    item.SetURL(m_url);
    item.SetMemo(m_memo);
}

// Returns true once the store took the entry, even if deleting the moved entry's source then
// failed. On false the dialog stays open with its fields as they are.
bool CPBNewDlg::Save()
{
    const bool edit = m_openMode == OPEN_EDIT && m_pItemToEdit;
    if (edit && m_pItemToEdit->GetStorage() == m_storage) {
        // The old values are kept aside and put back when the store refuses.
        CPhonebookItem old(m_storage);
        CopyEntry(*m_pItemToEdit, old);
        CPhonebookItem* listed = m_pItemToEdit;
        return phonework::SaveEdited(
            *listed, [&] { FillItem(*listed); }, [&] { CopyEntry(old, *listed); });
    }
    // A new entry, or an edited one for another store: a new item there, which
    // the collection takes only when the store did.
    auto item = std::make_unique<CPhonebookItem>(m_storage, edit ? -1 : m_location);
    // The copy comes first to bring over the media and group fields, which the dialog does not
    // show; FillItem then puts the typed values on top. A moved entry is created with -1 because
    // m_location belongs to its old store.
    if (edit)
        CopyEntry(*m_pItemToEdit, *item);
    FillItem(*item);
    // The plain pointer is taken before the save, since a successful one hands the entry to the
    // collection and item may no longer hold it.
    CPhonebookItem* added = item.get();
    if (!phonework::Run([&] { return CPvItem::Save(item); }, phonework::IsPhoneSide(m_storage)))
        return false;
    m_pNewItem = added;
    if (edit) {
        // The entry now lives in its new store; the old one goes.
        CPhonebookItem* old = m_pItemToEdit;
        // The member is cleared before the deletion so that nothing here can reach an entry that
        // is gone; old is enough for the job.
        m_pItemToEdit = nullptr;
        bool deleted = false;
        try {
            ui::CJobRunner runner;
            runner.Run([&](ui::CJob&) { deleted = old->Delete(); });
        } catch (...) {
            deleted = false;
        }
        // The entry now exists in both stores, and the user is told so; the new one counts as
        // saved.
        if (!deleted)
            MessageBox(textid::IDS_MOVE_SOURCE_KEPT, MB_OK | MB_ICONWARNING);
    }
    return true;
}

void CPBNewDlg::OnSend()
{
    // The composer keeps a plain pointer to this message. Declared first, the message is destroyed
    // last and outlives it. The number comes straight from the control, as the members may lag
    // behind the typing.
    CSMSItem message(STORAGE_PC);
    message.SetPhone(m_editNumbers[0].GetWindowText(), -1);
    message.SetTime(COleDateTime::GetCurrentTime());
    message.SetType(SMSTYPE_STO_UNSENT);
    CNewMsgDlg composer;
    composer.SetOpenMode(CNewMsgDlg::MODE_TO_CONTACT);
    composer.SetStorageType(m_storage);
    composer.SetItemToEdit(&message);
    composer.DoModal();
}

void CPBNewDlg::Online()
{
    for (UINT id : {pvdlg::IDC_PB_PC, pvdlg::IDC_PB_PHONE, pvdlg::IDC_PB_SIM, pvdlg::IDC_PB_SEND})
        EnableDlgItem(id, true);
    ShowLimitStatic();
}

void CPBNewDlg::Offline()
{
    // A new entry goes over to the PC store with its typed text, and OnAtPC gives it a location
    // and limits there. An edit in the phone or the SIM closes unsaved, while one in the PC store
    // continues.
    if (m_openMode == OPEN_ADD) {
        SetStorage(STORAGE_PC);
        EnableDlgItem(pvdlg::IDC_PB_PHONE, false);
        EnableDlgItem(pvdlg::IDC_PB_SIM, false);
        EnableDlgItem(pvdlg::IDC_PB_PC, true);
        OnAtPC();
    } else if (m_storage != STORAGE_PC) {
        EndDialog(IDCANCEL);
    }
}
