// The program's settings with their defaults and checks.
#include "PvMain/AppSettings.h"

#include "Platform/Win/Settings.h"

namespace appsettings {

namespace {

// Nothing is cached here: each getter asks the store again, so a check below runs on every read.
CSettings& Store() { return CSettings::Instance(); }

// Locale identifiers are 16-bit language ids with their sort id; 0 is none.
constexpr int kMaxLcid = 0xFFFFF;

} // namespace

int DefaultView()
{
    const int view = Store().GetInt(kSettingsSection, kDefaultView, 0);
    // Values 0 to 3 pass; a stored 4 or -1 reads as 0.
    return view >= 0 && view < kViewCount ? view : 0;
}

// The setters store what they are given. The range is applied on reading, so a stored 7 stays in
// the store and DefaultView returns 0 for it.
bool SetDefaultView(int view) { return Store().SetInt(kSettingsSection, kDefaultView, view); }

int CommPort()
{
    const int port = Store().GetInt(kSettingsSection, kCommPort, kDefaultCommPort);
    // A stored 300 gives 1, where a cut to a byte would have given 44.
    return port >= 0 && port <= 255 ? port : kDefaultCommPort;
}

bool SetCommPort(int port) { return Store().SetInt(kSettingsSection, kCommPort, port); }

int CommSpeed()
{
    const int speed = Store().GetInt(kSettingsSection, kCommSpeed, kDefaultCommSpeed);
    // There is no upper limit and no list of standard rates: 12345 passes, while 0 and -9600 give
    // 115200.
    return speed > 0 ? speed : kDefaultCommSpeed;
}

bool SetCommSpeed(int speed) { return Store().SetInt(kSettingsSection, kCommSpeed, speed); }

int Lcid()
{
    const int lcid = Store().GetInt(kUserSection, kLcid, 0);
    // 0x0407 passes and so does a value with a sort id such as 0x10407; 0x100000 is one past the
    // limit and gives 0.
    return lcid > 0 && lcid <= kMaxLcid ? lcid : 0;
}

bool SetLcid(int lcid) { return Store().SetInt(kUserSection, kLcid, lcid); }

bool AutoLoad() { return Store().GetInt(kUserSection, kAutoLoad, 1) != 0; }

bool SetAutoLoad(bool on) { return Store().SetInt(kUserSection, kAutoLoad, on ? 1 : 0); }

std::string UserName() { return Store().GetString(kUserSection, kUserName); }
std::string MobileNumber() { return Store().GetString(kUserSection, kMobileNumber); }
std::string Email() { return Store().GetString(kUserSection, kEmail); }
bool SetUserName(const std::string& name) { return Store().SetString(kUserSection, kUserName, name); }
bool SetMobileNumber(const std::string& number) { return Store().SetString(kUserSection, kMobileNumber, number); }
bool SetEmail(const std::string& address) { return Store().SetString(kUserSection, kEmail, address); }

std::string Path() { return Store().GetString(kProductSection, kPath); }
bool SetPath(const std::string& folder) { return Store().SetString(kProductSection, kPath, folder); }
bool SetAppPathName(const std::string& path)
{
    return Store().SetString(kInformationSection, kAppPathName, path);
}

} // namespace appsettings
