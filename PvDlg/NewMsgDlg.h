#pragma once
// The message composer: one text for up to ten recipients, sent, sent and
// stored, or only stored in the PC store, the phone or the SIM. The phone work
// runs off the GUI thread with its progress shown; a lost link ends the run
// and keeps the recipients not reached in the composer.
#include "PvDlg/PvDlgApi.h"
#include "PvDlg/PvPhoneEditEx.h"

#include "PvData/Telephone.h"
#include "PvData/Types.h"
#include "PvLib/PvButtonEx.h"
#include "PvLib/PvDialog.h"
#include "PvLib/UTF8Edit.h"
#include "Resources/ControlIds.h"

#include <string>
#include <vector>

class CSMSItem;

namespace newmsg {

struct Option {
    UINT text;
    int value;
};
// The protocol identifiers, validity periods (relative format) and actions,
// in the order of their lists.
PVDLG_API const std::vector<Option>& ProtocolIds();
PVDLG_API const std::vector<Option>& ValidityPeriods();
constexpr int kFirstOctetReplyPath = 0x91;
constexpr int kFirstOctet = 0x11;
enum Action { ACTION_SEND = 0, ACTION_SEND_AND_STORE = 1, ACTION_STORE = 2 };

// A mail link to the addresses with the text as its body, every part
// percent-encoded, so that nothing typed can add a header field.
PVDLG_API std::string MailLink(const std::vector<std::string>& addresses, const std::string& body);
// A failure's text: the reason, the number (masked) and the message.
PVDLG_API std::string ErrMsg(UINT textId, const CSMSItem& item);

} // namespace newmsg

class PVDLG_API CNewMsgDlg : public CPvDialog {
public:
    enum OPEN_MODE { MODE_NEW = 1, MODE_TO_CONTACT, MODE_EDIT, MODE_REPLY, MODE_FORWARD, MODE_RESEND };
    static constexpr int kMessageLength = 160;

    explicit CNewMsgDlg(QWidget* parent = nullptr);

    void SetOpenMode(OPEN_MODE mode) { m_openMode = mode; }
    void SetItemToEdit(CSMSItem* item) { m_pItem = item; }
    // Phone and SIM stay, anything else becomes the PC store.
    void SetStorageType(STORAGE storage);
    STORAGE GetStorageType();
    const std::vector<CTelephone>& GetPhoneArray() const { return m_phones; }
    // How many messages the last run sent (or stored).
    int DoneCount() const { return m_done; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void Online() override;
    void Offline() override;

private:
    void InitComboBox();
    void SetSendComboStat();
    void InitRadioControl();
    void InitData();
    void DisplayMaxCount();
    void OnChangeAt();
    void OnSelchangeSave();
    bool IsMemoryFull();
    void OnEmail();
    void OnNewMsgPreset();
    void OnSearchPhoneNo();
    int CurrentAction() const;
    std::unique_ptr<CSMSItem> BuildMessage(const CTelephone& number) const;
    // Runs the action for every recipient; false when the link went and
    // recipients are left.
    bool RunAction(int action);
    void SetStorageFromRadios();

    OPEN_MODE m_openMode = MODE_NEW;
    CSMSItem* m_pItem = nullptr;
    STORAGE m_storage = STORAGE_PC;
    bool m_startedOnPC = false;
    std::vector<CTelephone> m_phones;
    int m_fo = newmsg::kFirstOctet;
    int m_vp = 167;
    int m_pid = 0;
    int m_done = 0;

    CPvPhoneEditEx m_editRecipients;
    CUTF8Edit m_editMessage{CALC_SMS, 255};
    CPvButtonEx m_emailButton, m_presetButton, m_searchButton;
};
