#pragma once
// The setup dialog: the language, the COM port and its speed, the user's own
// name, mobile number and e-mail address, and automatic loading. OK stores the
// choices and asks the main frame to apply a new language, port or speed.
#include "PvMain/PvMainApi.h"

#include "PvLib/PvDialog.h"
#include "PvLib/PvPhoneEdit.h"
#include "VLMGSMAPI/PortDiscovery.h"

#include <string>

class QComboBox;
#include <vector>

constexpr UINT IDD_SETUP = 22016;
constexpr UINT IDI_SETUP = 2369;

// One entry of the port list: its text and its port number (0: infrared).
struct SetupPortEntry {
    std::string text;
    int port;
    bool operator==(const SetupPortEntry&) const = default;
};

// The port list of the discovery's records: every COM port that is not a modem
// or a Bluetooth link, in ascending order, once each ("COM%d"), then "IrDA"
// when any record is the infrared port.
PVMAIN_API std::vector<SetupPortEntry> SetupPortEntries(const std::vector<GSM_PORTINFO>& ports);
// The entry to select for the saved port: its own, else the first (-1 for an
// empty list).
PVMAIN_API int SetupPortSelection(const std::vector<SetupPortEntry>& entries, int savedPort);

// The speed list, in its order.
PVMAIN_API const std::vector<int>& SetupSpeeds();

class PVMAIN_API CSetupDlg : public CPvDialog {
public:
    explicit CSetupDlg(QWidget* parent = nullptr);
    ~CSetupDlg() override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(ui::CDataExchange* pDX) override;
    void OnOK() override;

private:
    QComboBox* Combo(UINT id) const;
    void FillPorts();

    CPvPhoneEdit m_mobileEdit;
    std::string m_userName;
    std::string m_mobileNumber;
    std::string m_email;
    int m_autoLoad = 1;
};
