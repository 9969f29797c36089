/*
 * Composes a text message and sends it, stores it or does both for each recipient. OnOK reads the
 * controls into members, parses the recipients and checks the room; RunAction then works through
 * the numbers in a job, building a new item for each attempt. The target store lives in m_storage,
 * which follows the radio buttons and falls back to the PC when the phone is offline. Online and
 * Offline adjust the controls while the dialog is open.
 */
#include "PvDlg/NewMsgDlg.h"

#include "PvDlg/PhoneWork.h"
#include "PvDlg/PreSetMsgDlg.h"
#include "PvDlg/SelPhNoDlg.h"

#include "PvData/DataInterface.h"
#include "PvData/Sms.h"
#include "PvDlg/StatusRelay.h"
#include "PvLib/LocaleText.h"
#include "PvLib/PvPassNumber.h"
#include "PvLib/SkinProgress.h"
#include "Platform/Ui/Desktop.h"
#include "Platform/Ui/Format.h"
#include "Platform/Ui/JobRunner.h"
#include "Resources/TextIds.h"
#include "VLMGSMAPI/GsmBase.h"

#include <QComboBox>
#include <QUrl>

namespace newmsg {

const std::vector<Option>& ProtocolIds()
{
    // InitComboBox adds the texts in this order and OnOK uses the combo row as index, so row and
    // entry must stay in step.
    static const std::vector<Option> options{{textid::IDS_PID_TEXT, 0},
                                             {textid::IDS_PID_FAX, 2},
                                             {textid::IDS_PID_EMAIL, 0x12},
                                             {textid::IDS_PID_X400, 0x11},
                                             {textid::IDS_PID_ERMES, 5}};
    return options;
}

const std::vector<Option>& ValidityPeriods()
{
    // Values up to 143 count in steps of five minutes, (11 + 1) * 5 = 60; 167 is 12 hours plus 24
    // half hours, and 173 is 173 - 166 = 7 days.
    static const std::vector<Option> options{{textid::IDS_VALIDITY_1_HOUR, 11},   {textid::IDS_VALIDITY_6_HOURS, 71},
                                             {textid::IDS_VALIDITY_12_HOURS, 143}, {textid::IDS_VALIDITY_1_DAY, 167},
                                             {textid::IDS_VALIDITY_1_WEEK, 173},   {textid::IDS_VALIDITY_MAXIMUM, 255}};
    return options;
}

std::string MailLink(const std::vector<std::string>& addresses, const std::string& body)
{
    std::string link = "mailto:";
    for (size_t i = 0; i < addresses.size(); ++i) {
        if (i > 0)
            link += ',';
        // A comma inside an address is encoded, so a bare comma only separates addresses; "@" is
        // left as it is. In the body "a b" becomes "a%20b", and "&" or a line break cannot end the
        // field.
        link += QUrl::toPercentEncoding(QString::fromStdString(addresses[i]), "@").toStdString();
    }
    if (!body.empty())
        link += "?body=" + QUrl::toPercentEncoding(QString::fromStdString(body)).toStdString();
    return link;
}

std::string ErrMsg(UINT textId, const CSMSItem& item)
{
    std::string reason, number, message;
    LoadLocaleString(reason, textId);
    LoadLocaleString(number, textid::IDS_LABEL_MOBILE);
    LoadLocaleString(message, textid::IDS_LABEL_MESSAGE);
    std::string text;
    // The tab after each line break indents the message's further lines: "a\nb" becomes "a\n\tb".
    for (char c : item.GetMessage()) {
        text += c;
        if (c == '\n')
            text += '\t';
    }
    return reason + "\n\n" + number + ": " + CPvPassNumber::Convert(item.GetPhone()) + "\n" + message + ": " + text;
}

} // namespace newmsg

namespace {

// The combo row is compared directly with the ACTION_ values and also indexes kCaptions in
// RunAction, so all three orders must agree.
constexpr UINT kActionTexts[] = {textid::IDS_ACTION_SEND, textid::IDS_ACTION_SEND_AND_STORE, textid::IDS_ACTION_STORE};
// Indexed by m_openMode, so a new mode needs its title at the matching position.
constexpr UINT kModeTitles[] = {0, 0, textid::IDS_TITLE_SMS_TO_CONTACT, textid::IDS_TITLE_EDIT_SMS,
                                textid::IDS_TITLE_REPLY_SMS, textid::IDS_TITLE_FORWARD_SMS, textid::IDS_TITLE_RESEND_SMS};

QString Text(UINT id)
{
    std::string text;
    LoadLocaleString(text, id);
    return QString::fromStdString(text);
}

int Ask(const std::string& text, UINT type)
{
    std::string caption;
    LoadLocaleString(caption, textid::IDS_MESSAGE_CAPTION);
    return MessageBox(NULL_HWND, text, caption, type);
}

bool LinkLost(const _gsm_error& e)
{
    // Whatever the error code says, a connection that is down by now counts as lost too.
    return e.GetErrorCode() == GSM_E_LINK_LOST || e.GetErrorCode() == GSM_E_NOT_ONLINE || !CommIsConnected();
}

} // namespace

CNewMsgDlg::CNewMsgDlg(QWidget* parent) : CPvDialog(pvdlg::IDD_NEWMSG, pvdlg::IDI_NEWMSG, parent)
{
    for (UINT id : {pvdlg::IDC_MSG_PC, pvdlg::IDC_MSG_PHONE, pvdlg::IDC_MSG_SIM})
        OnClicked(id, [this] { OnChangeAt(); });
    OnSelChange(pvdlg::IDC_MSG_ACTION, [this] { OnSelchangeSave(); });
    OnClicked(pvdlg::IDC_MSG_EMAIL, [this] { OnEmail(); });
    OnClicked(pvdlg::IDC_MSG_PRESET, [this] { OnNewMsgPreset(); });
    OnClicked(pvdlg::IDC_MSG_SEARCH, [this] { OnSearchPhoneNo(); });
}

void CNewMsgDlg::SetStorageType(STORAGE storage)
{
    // Any value other than phone or SIM becomes the PC store.
    m_storage = storage == STORAGE_PHONE || storage == STORAGE_SIM ? storage : STORAGE_PC;
}

STORAGE CNewMsgDlg::GetStorageType()
{
    // This getter also changes state: offline, the choice is reset to the PC for good, not just
    // for this call.
    if (!IsOnline())
        m_storage = STORAGE_PC;
    return m_storage;
}

BOOL CNewMsgDlg::OnInitDialog()
{
    SubclassDlgItem(pvdlg::IDC_MSG_RECIPIENTS, m_editRecipients);
    SubclassDlgItem(pvdlg::IDC_MSG_TEXT, m_editMessage);
    m_editMessage.SetMultiLine(true);
    // Room for a whole message and for two lines of recipients.
    m_editMessage.setMinimumHeight(m_editMessage.fontMetrics().lineSpacing() * 6);
    m_editRecipients.setMinimumHeight(m_editRecipients.fontMetrics().lineSpacing() * 2 + 8);
    CPvDialog::OnInitDialog();
    if (!IsOnline())
        m_storage = STORAGE_PC;
    // Taken after the offline fallback; Offline uses it later to decide whether the dialog may
    // stay open.
    m_startedOnPC = m_storage == STORAGE_PC;
    // The combos need their rows before the lines below can select any.
    InitComboBox();
    const QColor magenta(255, 0, 255);
    if (SubclassDlgItem(pvdlg::IDC_MSG_EMAIL, m_emailButton))
        m_emailButton.SetBitmaps(pvdlg::IDB_EMAIL, magenta);
    if (SubclassDlgItem(pvdlg::IDC_MSG_PRESET, m_presetButton))
        m_presetButton.SetBitmaps(pvdlg::IDB_PRESET, magenta);
    if (SubclassDlgItem(pvdlg::IDC_MSG_SEARCH, m_searchButton))
        m_searchButton.SetIcon(pvdlg::IDI_SEARCH);
    for (CPvButtonEx* b : {&m_emailButton, &m_presetButton, &m_searchButton})
        b->SetDefaultColors();
    CheckRadioButton(pvdlg::IDC_MSG_UNUSED_GROUP2);
    Item<QComboBox>(pvdlg::IDC_MSG_PID)->setCurrentIndex(0);
    // Row 3 is the one-day entry of ValidityPeriods, value 167.
    Item<QComboBox>(pvdlg::IDC_MSG_VALIDITY)->setCurrentIndex(3);
    CheckRadioButton(pvdlg::IDC_MSG_NO_REPLY_PATH);
    SetSendComboStat();
    InitRadioControl();
    InitData();
    m_editMessage.SetMaxLength(kMessageLength);
    DisplayMaxCount();
    m_editRecipients.setFocus();
    // FALSE follows the MFC convention for a dialog that has set the focus itself.
    return FALSE;
}

void CNewMsgDlg::InitComboBox()
{
    auto fill = [this](UINT id, const std::vector<UINT>& texts) {
        auto* combo = Item<QComboBox>(id);
        combo->clear();
        for (UINT text : texts)
            combo->addItem(Text(text));
    };
    std::vector<UINT> pids, vps;
    for (const auto& o : newmsg::ProtocolIds())
        pids.push_back(o.text);
    for (const auto& o : newmsg::ValidityPeriods())
        vps.push_back(o.text);
    fill(pvdlg::IDC_MSG_PID, pids);
    fill(pvdlg::IDC_MSG_VALIDITY, vps);
    fill(pvdlg::IDC_MSG_ACTION, {std::begin(kActionTexts), std::end(kActionTexts)});
}

void CNewMsgDlg::SetSendComboStat()
{
    auto* action = Item<QComboBox>(pvdlg::IDC_MSG_ACTION);
    // Offline, storing is the only action possible, so it is preselected and the combo locked.
    action->setCurrentIndex(IsOnline() ? newmsg::ACTION_SEND : newmsg::ACTION_STORE);
    action->setEnabled(IsOnline());
}

void CNewMsgDlg::InitRadioControl()
{
    EnableDlgItem(pvdlg::IDC_MSG_PC, true);
    EnableDlgItem(pvdlg::IDC_MSG_PHONE, IsOnline());
    EnableDlgItem(pvdlg::IDC_MSG_SIM, IsOnline());
    CheckRadioButton(m_storage == STORAGE_PHONE ? pvdlg::IDC_MSG_PHONE
                     : m_storage == STORAGE_SIM ? pvdlg::IDC_MSG_SIM
                                                : pvdlg::IDC_MSG_PC);
}

void CNewMsgDlg::InitData()
{
    if (m_openMode != MODE_NEW && m_openMode <= MODE_RESEND)
        SetWindowText(Text(kModeTitles[m_openMode]).toStdString());
    // Without an item the other modes get their title but no content.
    if (!m_pItem || m_openMode == MODE_NEW)
        return;
    // A forward keeps only the text and a reply only the number; the remaining modes take both
    // from the item.
    if (m_openMode != MODE_FORWARD)
        m_editRecipients.SetProgramText(QString::fromStdString(m_pItem->GetPhone()));
    if (m_openMode != MODE_REPLY)
        m_editMessage.SetWindowText(m_pItem->GetMessage());
}

void CNewMsgDlg::DisplayMaxCount()
{
    // Offline the stores are not asked, and both capacities show 0.
    STORAGE_INFO sim{0, 0}, phone{0, 0};
    if (IsOnline()) {
        GetSmsStorageInfo(STORAGE_SIM, sim, false);
        GetSmsStorageInfo(STORAGE_PHONE, phone, false);
    }
    SetDlgItemText(pvdlg::IDC_MSG_SIM_CAPACITY, ui::FormatResourceText(textid::IDS_STORE_CAPACITY, {int(sim.total)}));
    SetDlgItemText(pvdlg::IDC_MSG_PHONE_CAPACITY,
                   ui::FormatResourceText(textid::IDS_STORE_CAPACITY, {int(phone.total)}));
}

int CNewMsgDlg::CurrentAction() const
{
    return Item<QComboBox>(pvdlg::IDC_MSG_ACTION)->currentIndex();
}

void CNewMsgDlg::SetStorageFromRadios()
{
    m_storage = IsDlgButtonChecked(pvdlg::IDC_MSG_PHONE) ? STORAGE_PHONE
                : IsDlgButtonChecked(pvdlg::IDC_MSG_SIM) ? STORAGE_SIM
                                                          : STORAGE_PC;
}

void CNewMsgDlg::OnChangeAt()
{
    SetStorageFromRadios();
    // Sending alone needs no room in the store, so it is checked only for the actions that store.
    if (CurrentAction() != newmsg::ACTION_SEND)
        IsMemoryFull();
}

void CNewMsgDlg::OnSelchangeSave()
{
    if (CurrentAction() != newmsg::ACTION_SEND)
        IsMemoryFull();
}

// More than a query: it rereads the radio buttons, and when the chosen store cannot take a message
// it tells the user, selects the PC and returns true. The PC store is never checked here.
bool CNewMsgDlg::IsMemoryFull()
{
    SetStorageFromRadios();
    if (GetStorageType() == STORAGE_PC)
        return false;
    STORAGE_INFO info{0, 0};
    GetSmsStorageInfo(m_storage, info, false);
    // A total of 0 is reported as messages not loaded yet rather than as a full store.
    if (info.total == 0) {
        MessageBox(textid::IDS_NOT_LOADED_SMS, MB_OK | MB_ICONINFORMATION);
    } else if (info.used < info.total) {
        return false;
    } else {
        MessageBox(textid::IDS_STORE_FULL, MB_OK | MB_ICONINFORMATION);
    }
    CheckRadioButton(pvdlg::IDC_MSG_PC);
    m_storage = STORAGE_PC;
    return true;
}

std::unique_ptr<CSMSItem> CNewMsgDlg::BuildMessage(const CTelephone& number) const
{
    // m_fo, m_vp and m_pid must already hold the values OnOK read from the controls. The item
    // starts as unsent; RunAction changes that after a successful send.
    auto item = std::make_unique<CSMSItem>(m_storage);
    item->SetMessage(m_editMessage.ProgramText().toStdString());
    item->SetTime(COleDateTime::GetCurrentTime());
    item->SetType(SMSTYPE_STO_UNSENT);
    item->SetPhone(number, -1);
    item->SetFO(m_fo);
    item->SetVP(m_vp);
    item->SetPID(m_pid);
    return item;
}

void CNewMsgDlg::OnOK()
{
    SetStorageFromRadios();
    // Called for its side effect: the radios may still name a phone store after the link has gone.
    GetStorageType();
    if (m_editMessage.ProgramText().isEmpty()) {
        MessageBox(textid::IDS_NO_MESSAGE_TEXT, MB_OK | MB_ICONINFORMATION);
        m_editMessage.setFocus();
        return;
    }
    const int pid = Item<QComboBox>(pvdlg::IDC_MSG_PID)->currentIndex();
    const int vp = Item<QComboBox>(pvdlg::IDC_MSG_VALIDITY)->currentIndex();
    // A combo without a selection returns -1, which is raised to 0, the first entry.
    m_pid = newmsg::ProtocolIds()[static_cast<size_t>(std::max(pid, 0))].value;
    m_vp = newmsg::ValidityPeriods()[static_cast<size_t>(std::max(vp, 0))].value;
    m_fo = IsDlgButtonChecked(pvdlg::IDC_MSG_REPLY_PATH) ? newmsg::kFirstOctetReplyPath : newmsg::kFirstOctet;
    if (!ParseRecipients(&m_editRecipients, m_phones))
        return;
    const auto n = static_cast<DWORD>(m_phones.size());
    STORAGE_INFO info{0, 0};
    GetSmsStorageInfo(m_storage, info, false);
    const int action = CurrentAction();
    const DWORD free = info.total - info.used;
    // The room is checked for all recipients before anything is sent: with 28 of 30 places used,
    // three recipients are refused because only two are free.
    if (action != newmsg::ACTION_SEND && free < n) {
        MessageBox(ui::FormatResourceText(textid::IDS_SMS_NOT_ENOUGH_ROOM, {int(free)}), MB_OK | MB_ICONWARNING);
        m_editRecipients.setFocus();
        return;
    }
    if (n == 0) {
        if (action != newmsg::ACTION_STORE) {
            MessageBox(textid::IDS_NO_RECIPIENT, MB_OK | MB_ICONINFORMATION);
            m_editRecipients.setFocus();
            return;
        }
        // One message without a number still needs a place, and the check above cannot see that,
        // as no free count is below 0.
        if (info.used == info.total) {
            MessageBox(ui::FormatResourceText(textid::IDS_SMS_NOT_ENOUGH_ROOM, {0}), MB_OK | MB_ICONWARNING);
            return;
        }
    }
    // The dialog closes even when single messages failed; only a lost link keeps it open.
    if (RunAction(action))
        EndDialog(IDOK);
}

bool CNewMsgDlg::RunAction(int action)
{
    static constexpr UINT kCaptions[] = {textid::IDS_PROGRESS_SENDING_SMS, textid::IDS_PROGRESS_SENDING_STORING_SMS,
                                         textid::IDS_PROGRESS_SAVING_SMS};
    // A store without recipients stores one message without a number.
    std::vector<CTelephone> recipients = m_phones;
    // From here n is at least 1, although m_phones itself may be empty.
    if (recipients.empty())
        recipients.emplace_back();
    const int n = static_cast<int>(recipients.size());
    CSkinProgress bar(Text(kCaptions[action]), n);
    ui::CJobRunner runner;
    runner.OnProgress([&](int position, const std::string&) { bar.SetPos(position); });
    m_done = 0;
    int reached = 0;
    bool lost = false;
    // The job changes lost, reached and m_done by reference, and they are read right after Run, so
    // Run must not return before the job has ended.
    runner.Run([&](ui::CJob& job) {
        for (int i = 0; i < n && !lost; ++i) {
            const CTelephone& number = recipients[static_cast<size_t>(i)];
            // Only a Yes to the retry question goes round again; every other path leaves the loop
            // and ends this recipient's turn.
            while (true) {
                auto item = BuildMessage(number);
                try {
                    // A message that is only stored skips this and keeps the unsent type; the sent
                    // type is set only once Send has returned without throwing.
                    if (action != newmsg::ACTION_STORE) {
                        item->Send();
                        item->SetType(SMSTYPE_STO_SENT);
                    }
                } catch (const _gsm_error& e) {
                    dlgstatus::Show(action == newmsg::ACTION_SEND ? textid::IDS_SMS_SEND_FAILED
                                                                : textid::IDS_SMS_SEND_STORE_FAILED);
                    if (LinkLost(e)) {
                        lost = true;
                        break;
                    }
                    if (Ask(newmsg::ErrMsg(textid::IDS_SMS_RETRY_SEND, *item), MB_YESNO | MB_ICONQUESTION) == IDYES)
                        continue;
                    // A declined retry still counts as reached, so this number is not put back
                    // into the recipients.
                    break;
                }
                if (action == newmsg::ACTION_SEND) {
                    dlgstatus::Show(textid::IDS_SMS_SENT);
                    ++m_done;
                    break;
                }
                // Stored: the collection takes the message only when its store did.
                const UINT failed = action == newmsg::ACTION_STORE ? textid::IDS_SMS_SAVE_FAILED
                                                                   : textid::IDS_SMS_SEND_STORE_FAILED;
                bool saved = false;
                try {
                    // ErrMsg below still reads *item after a failure, so this relies on Save
                    // leaving the item in place unless it succeeds.
                    saved = CPvItem::Save(item);
                } catch (const _gsm_error& e) {
                    // Any other store error leaves lost false, and the loop goes on with the next
                    // recipient.
                    lost = LinkLost(e);
                }
                if (saved) {
                    dlgstatus::Show(action == newmsg::ACTION_STORE ? textid::IDS_SMS_SAVED : textid::IDS_SMS_SENT_STORED);
                    ++m_done;
                } else {
                    dlgstatus::Show(failed);
                    // After a lost link the closing message reports it, so no box appears for the
                    // single message.
                    if (!lost)
                        Ask(newmsg::ErrMsg(failed, *item), MB_OK | MB_ICONWARNING);
                }
                break;
            }
            // If the link fails at the third of five numbers, i is 2 and reached stays 2, so
            // numbers three to five return to the recipients field.
            if (!lost)
                reached = i + 1;
            // Failed messages move the bar as well; it shows recipients handled, while m_done
            // counts successes.
            job.Progress(i + 1);
        }
    });
    if (!lost)
        return true;
    // The recipients not reached stay, for a send once the phone is back.
    QStringList left;
    for (size_t i = static_cast<size_t>(reached); i < m_phones.size(); ++i)
        left << QString::fromStdString(m_phones[i]);
    m_editRecipients.SetProgramText(left.join(QStringLiteral("; ")));
    MessageBox(ui::FormatResourceText(textid::IDS_NEWMSG_LINK_LOST, {m_done, static_cast<int>(m_phones.size())}),
               MB_OK | MB_ICONWARNING);
    return false;
}

void CNewMsgDlg::OnEmail()
{
    if (!ParseRecipients(&m_editRecipients, m_phones))
        return;
    std::vector<std::string> addresses;
    // Numbers without a mail address are left out; if none has one, the link still opens with the
    // body alone.
    for (const CTelephone& number : m_phones) {
        std::string mail;
        if (number.GetEmail(mail) && !mail.empty())
            addresses.push_back(mail);
    }
    ui::OpenWebAddress(newmsg::MailLink(addresses, m_editMessage.ProgramText().toStdString()));
}

void CNewMsgDlg::OnNewMsgPreset()
{
    CPreSetMsgDlg presets;
    if (presets.DoModal() != IDOK)
        return;
    m_editMessage.setFocus();
    // Takes the place of the selected text, or goes in at the caret when nothing is selected.
    m_editMessage.ReplaceSel(presets.GetPresetMsg());
}

void CNewMsgDlg::OnSearchPhoneNo()
{
    CSelPhNoDlg picker(false);
    if (picker.DoModal() == IDCANCEL)
        return;
    // A number longer than a recipient takes is refused, never cut: a cut
    // number is another phone's.
    const std::string number = picker.GetSelPhone();
    if (!FitsRecipientNumber(number))
        return;
    m_editRecipients.AppendRecipient(number);
}

void CNewMsgDlg::Online()
{
    // Only the controls are enabled again; m_storage and the checked radio stay as they are.
    for (UINT id : {pvdlg::IDC_MSG_PC, pvdlg::IDC_MSG_PHONE, pvdlg::IDC_MSG_SIM})
        EnableDlgItem(id, true);
    DisplayMaxCount();
    // This also puts the action back to sending, whatever was selected before.
    SetSendComboStat();
    update();
}

void CNewMsgDlg::Offline()
{
    // A message opened from the phone or SIM loses its source with the link, so the dialog is
    // cancelled. A new message, or one that started on the PC, stays open and falls back to the PC
    // store.
    if (m_openMode != MODE_NEW && !m_startedOnPC) {
        EndDialog(IDCANCEL);
        return;
    }
    CheckRadioButton(pvdlg::IDC_MSG_PC);
    m_storage = STORAGE_PC;
    EnableDlgItem(pvdlg::IDC_MSG_PHONE, false);
    EnableDlgItem(pvdlg::IDC_MSG_SIM, false);
    SetSendComboStat();
}
