#pragma once
// Every per-user setting of the program in its place in the settings store:
// the section paths and value names as the deliverables have always used them,
// the defaults, and the checks a value read back must pass (a hand-edited file
// is outside input). The list views and the number picker keep their column
// settings under kSettingsSection themselves.
#include "PvMain/PvMainApi.h"

#include <string>

namespace appsettings {

// Sections.
inline constexpr const char* kProductSection = "1.0\\Tarvell";
inline constexpr const char* kSettingsSection = "1.0\\Tarvell\\Settings";
inline constexpr const char* kCommSection = "1.0\\Tarvell\\Settings\\COMM";
inline constexpr const char* kLookSection = "Settings";
inline constexpr const char* kUserSection = "UserInfo";
inline constexpr const char* kInformationSection = "Information";

// Values of "1.0\Tarvell".
inline constexpr const char* kPath = "Path";
// Values of "1.0\Tarvell\Settings".
inline constexpr const char* kDefaultView = "DefaultView";
inline constexpr const char* kCommPort = "CommPort";
inline constexpr const char* kCommSpeed = "CommSpeed";
inline constexpr const char* kUse8182 = "Use8182";
inline constexpr const char* kShareFolder = "ShareFolder";
inline constexpr const char* kFmFolder = "FMFolder";
// Values of "1.0\Tarvell\Settings\COMM" and "Settings".
inline constexpr const char* kDateFmt = "DateFmt";
inline constexpr const char* kXpMode = "bXPMode";
// Values of "UserInfo".
inline constexpr const char* kLcid = "LCID";
inline constexpr const char* kAutoLoad = "AutoLoad";
inline constexpr const char* kUserName = "UserName";
inline constexpr const char* kMobileNumber = "MobileNumber";
inline constexpr const char* kEmail = "E-Mail";
// Values of "Information".
inline constexpr const char* kAppPathName = "AppPathName";
inline constexpr const char* kModel = "Model";
inline constexpr const char* kImageWidth = "ImageWidth";
inline constexpr const char* kInternetAccessPathName = "InternetAccessPathName";

// Defaults.
inline constexpr int kDefaultCommPort = 1;
inline constexpr int kDefaultCommSpeed = 115200;
inline constexpr int kViewCount = 4;

// The chosen view, 0 to 3; any other value is the phonebook view (0).
PVMAIN_API int DefaultView();
PVMAIN_API bool SetDefaultView(int view);
// The port number, 0 for infrared, else a COM number up to 255; a stored value
// outside 0..255 is not cut to a byte but taken as the default (COM1).
PVMAIN_API int CommPort();
PVMAIN_API bool SetCommPort(int port);
// The speed in bits per second; a value that is no positive rate is the default.
PVMAIN_API int CommSpeed();
PVMAIN_API bool SetCommSpeed(int speed);
// The chosen language's locale identifier, 0 for none (the thread's locale).
// A negative or larger value than a locale identifier holds counts as none.
PVMAIN_API int Lcid();
PVMAIN_API bool SetLcid(int lcid);
// Automatic loading on going online: any non-zero value is on; missing is on.
PVMAIN_API bool AutoLoad();
PVMAIN_API bool SetAutoLoad(bool on);
// What the user says about themselves in the setup.
PVMAIN_API std::string UserName();
PVMAIN_API std::string MobileNumber();
PVMAIN_API std::string Email();
PVMAIN_API bool SetUserName(const std::string& name);
PVMAIN_API bool SetMobileNumber(const std::string& number);
PVMAIN_API bool SetEmail(const std::string& address);
// The folder of the language libraries and the help, empty when none is kept.
PVMAIN_API std::string Path();
PVMAIN_API bool SetPath(const std::string& folder);
PVMAIN_API bool SetAppPathName(const std::string& path);

} // namespace appsettings
