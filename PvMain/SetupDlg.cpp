// The setup dialog.
#include "PvMain/SetupDlg.h"

#include "PvMain/AppSettings.h"
#include "PvMain/FrameMessages.h"
#include "PvMain/Languages.h"

#include "Platform/Ui/DataExchange.h"
#include "Resources/ControlIds.h"

#include <QComboBox>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <set>

namespace {

constexpr const char* kInfraredPortName = "IrDA";
// Ports whose friendly name holds one of these are not offered: modems and
// Bluetooth links.
constexpr const char* kRefusedNames[] = {"MODEM", "BLUETOOTH", "BLUELET"};

// The number of "COM<n>" (1 to 255); nothing for any other name.
std::optional<int> ComNumber(const std::string& name)
{
    // At least one character must follow the prefix, and the comparison is case-sensitive: "COM"
    // and "com3" are both refused.
    if (name.size() < 4 || name.compare(0, 3, "COM") != 0)
        return std::nullopt;
    int number = 0;
    const char* first = name.data() + 3;
    const char* last = name.data() + name.size();
    const auto [end, error] = std::from_chars(first, last, number);
    // The whole rest must be a number, so "COM12x" fails on end != last; "COM300" and "COM-1" fail
    // on the range, and a value too large for int sets the error.
    if (error != std::errc() || end != last || number < 1 || number > 255)
        return std::nullopt;
    return number;
}

std::string Upper(std::string text)
{
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a non-ASCII char may have.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The index of the entry whose item data is `value`, -1 for none.
int FindData(QComboBox* combo, int value)
{
    return combo ? combo->findData(value) : -1;
}

} // namespace

std::vector<SetupPortEntry> SetupPortEntries(const std::vector<GSM_PORTINFO>& ports)
{
    // The set both drops duplicates and sorts by number, so COM10 follows COM9, which sorting by
    // text would not do.
    std::set<int> numbers;
    bool infrared = false;
    for (const GSM_PORTINFO& port : ports) {
        // Checked before the friendly name, so the refused words never hide the infrared port.
        if (port.portName == kInfraredPortName) {
            infrared = true;
            continue;
        }
        const std::string friendly = Upper(port.friendlyName);
        if (std::any_of(std::begin(kRefusedNames), std::end(kRefusedNames),
                        [&](const char* refused) { return friendly.find(refused) != std::string::npos; }))
            continue;
        if (const auto number = ComNumber(port.portName))
            numbers.insert(*number);
    }
    std::vector<SetupPortEntry> entries;
    for (int number : numbers)
        entries.push_back({"COM" + std::to_string(number), number});
    if (infrared)
        entries.push_back({kInfraredPortName, 0});
    return entries;
}

// With COM1 and COM3 listed, a saved 3 gives index 1 and a saved 7 gives index 0. In the second
// case OK stores port 1 and reports the change, as the fallback counts as a selection.
int SetupPortSelection(const std::vector<SetupPortEntry>& entries, int savedPort)
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].port == savedPort)
            return static_cast<int>(i);
    return entries.empty() ? -1 : 0;
}

const std::vector<int>& SetupSpeeds()
{
    static const std::vector<int> speeds = {110,   300,   600,   1200,  2400,  4800,   9600,  14400,
                                            19200, 38400, 56000, 57600, 115200, 128000, 256000};
    return speeds;
}

CSetupDlg::CSetupDlg(QWidget* parent) : CPvDialog(IDD_SETUP, IDI_SETUP, parent) {}

CSetupDlg::~CSetupDlg() = default;

QComboBox* CSetupDlg::Combo(UINT id) const { return Item<QComboBox>(id); }

BOOL CSetupDlg::OnInitDialog()
{
    // The phone field and the members are made ready before the base call, so that a data exchange
    // run there puts the saved values in the controls and not the defaults.
    SubclassDlgItem(IDC_SETUP_MOBILE, m_mobileEdit);
    const int speed = appsettings::CommSpeed();
    int lcid = appsettings::Lcid();
    m_userName = appsettings::UserName();
    m_mobileNumber = appsettings::MobileNumber();
    m_email = appsettings::Email();
    m_autoLoad = appsettings::AutoLoad() ? 1 : 0;
    CPvDialog::OnInitDialog();

    if (QComboBox* speeds = Combo(IDC_SETUP_SPEED)) {
        for (int value : SetupSpeeds())
            speeds->addItem(QString::number(value), value);
        // A saved speed missing from the list gives index -1, an empty selection that OnOK leaves
        // alone.
        speeds->setCurrentIndex(FindData(speeds, speed));
    }
    if (QComboBox* languages = Combo(IDC_SETUP_LANGUAGE)) {
        for (const LanguageEntry& language : Languages())
            languages->addItem(QString::fromUtf8(language.name), language.lcid);
        // No language is saved yet, so the thread's locale is preselected. OnOK still compares
        // with the saved 0, and accepting the preselected language therefore sends
        // WM_CHANGELOCALE.
        if (lcid == 0)
            lcid = GetThreadLocale();
        languages->setCurrentIndex(FindData(languages, lcid));
    }
    FillPorts();
    return TRUE;
}

void CSetupDlg::FillPorts()
{
    QComboBox* combo = Combo(IDC_SETUP_PORT);
    if (!combo)
        return;
    // The ports are discovered anew each time the dialog opens; the item data holds the port
    // number that OnOK reads back.
    const std::vector<SetupPortEntry> entries = SetupPortEntries(VLMGSM_RefreshPortList());
    for (const SetupPortEntry& entry : entries)
        combo->addItem(QString::fromStdString(entry.text), entry.port);
    combo->setCurrentIndex(SetupPortSelection(entries, appsettings::CommPort()));
}

void CSetupDlg::DoDataExchange(ui::CDataExchange* pDX)
{
    CPvDialog::DoDataExchange(pDX);
    ui::DDX_Text(pDX, IDC_SETUP_USER_NAME, m_userName);
    ui::DDX_Text(pDX, IDC_SETUP_EMAIL, m_email);
    ui::DDX_Check(pDX, IDC_SETUP_AUTOLOAD, m_autoLoad);
    // The phone field is exchanged by hand through its own control object: true copies from the
    // control to the member, false the other way.
    if (pDX->m_bSaveAndValidate)
        m_mobileNumber = m_mobileEdit.GetWindowText();
    else
        m_mobileEdit.SetWindowText(m_mobileNumber);
}

void CSetupDlg::OnOK()
{
    // When the exchange fails the dialog stays open and no setting is written.
    if (!UpdateData(true))
        return;
    // The dialog is ended before the frame is asked to change anything. The lists are still read
    // below, so the controls must outlive this call.
    EndDialog(IDOK);

    // Read before any setter runs; afterwards the old port and speed would be overwritten and no
    // change could be detected.
    const int oldPort = appsettings::CommPort();
    const int oldSpeed = appsettings::CommSpeed();
    const int oldLcid = appsettings::Lcid();

    appsettings::SetUserName(m_userName);
    appsettings::SetMobileNumber(m_mobileNumber);
    appsettings::SetEmail(m_email);
    appsettings::SetAutoLoad(m_autoLoad != 0);

    // A list left without a selection (a saved speed or language that is not
    // in it) keeps the saved value and asks for no change. The frame stores
    // the new language itself, once its library has loaded.
    const auto apply = [this](UINT list, int old, bool (*store)(int), UINT message) {
        QComboBox* combo = Combo(list);
        if (!combo || combo->currentIndex() < 0)
            return;
        const int value = combo->currentData().toInt();
        if (store)
            store(value);
        // The setting is stored first, so a handler that reads it back finds the new value. An
        // unchanged choice is stored again but sends no message.
        if (value != old)
            SendMessage(m_pMainWnd, message, static_cast<WPARAM>(value), static_cast<LPARAM>(old));
    };
    apply(IDC_SETUP_LANGUAGE, oldLcid, nullptr, WM_CHANGELOCALE);
    apply(IDC_SETUP_PORT, oldPort, appsettings::SetCommPort, WM_CHANGECOMMPORT);
    apply(IDC_SETUP_SPEED, oldSpeed, appsettings::SetCommSpeed, WM_CHANGECOMMSPEED);
}
