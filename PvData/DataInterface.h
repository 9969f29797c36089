#pragma once
// What the data library exports besides its classes: start and stop, the phone
// library's connection and identity calls for those who do not link it, and
// the capacity and load state of every store.
#include "PvData/PvDataApi.h"
#include "PvData/Types.h"

#include "Platform/Win/Window.h"
#include "VLMGSMAPI/Basic.h"
#include "VLMGSMAPI/FileSystem.h"
#include "VLMGSMAPI/Phonebook.h"

#include <string>

// Starts the phone library and opens the local store; a store that cannot be
// opened (another process has it) or was kept aside as damaged is told to the
// user once. Then the PC side of every kind goes to the store.
PVDATA_API void PvDataGlobalInit();
// Closes the local store and stops the phone library.
PVDATA_API void PvDataGlobalClean();

PVDATA_API bool CommSetPortNum(BYTE port);   // 0: infrared
PVDATA_API BYTE CommGetPortNum();
PVDATA_API void CommChangeSettings(DWORD speed, BYTE parity, BYTE byteSize, BYTE stopBits);
PVDATA_API bool CommOpenPort(HWND notify);
PVDATA_API void CommClosePort();
PVDATA_API bool CommIsConnected();
PVDATA_API MODELID GetModelId();
PVDATA_API bool GetManufacturer(std::string& manufacturer);
PVDATA_API bool GetModelName(std::string& modelName);
PVDATA_API bool GetPhoneInfo(GSM_PHONEINFO& info);
PVDATA_API bool GetPhoneFSInfo(GSM_FILESYSTEM_INFO& info);
// ATZ; its _gsm_error passes to the caller.
PVDATA_API GSM_ERROR atz();
PVDATA_API void SetCommOpened(bool opened);
PVDATA_API void SetCommOnline(bool online);

// The PC store's phonebook field limits {0, 0, 20, 40, 50, 50, 50}.
constexpr GSM_PB_RESTRICTION kPcPbRestriction{0, 0, 20, 40, 50, 50, 50};
// The PC store has no capacity; its organizer memos hold up to 100 characters
// in the dialogs, a reserved call's name 50 and its number 40.
constexpr DWORD kNoLimit = static_cast<DWORD>(-1);
constexpr DWORD kPcMemoLength = 100;
constexpr DWORD kPcRvcNameLength = 50;
constexpr DWORD kPcRvcNumberLength = 40;

// Field limits of a store: 1 the PC's, 2 the phone memory's (an e-mail length
// of 51 given as 50, a memo length of 0 as 50), 4 the SIM's; false for any
// other store or when the phone does not answer.
PVDATA_API bool GetPbRestriction(STORAGE storage, GSM_PB_RESTRICTION& limits);

// Capacity and load state of a store. The PC store gives {its item count, no
// limit} and its load state. With force the phone is asked again: 2 when it
// answered, 0 when not. Otherwise from the cache: 0 with zeros when the store
// is not loaded or the cache has no answer; while a load runs (state 1) the
// used count is the number of entries read so far. None throws.
PVDATA_API LOADSTATE GetPboStorageInfo(STORAGE storage, STORAGE_INFO& info, bool force);
PVDATA_API LOADSTATE GetSmsStorageInfo(STORAGE storage, STORAGE_INFO& info, bool force);
PVDATA_API LOADSTATE GetSchStorageInfo(STORAGE storage, ORG_STORAGE_INFO& info, bool force);
PVDATA_API LOADSTATE GetAnnStorageInfo(STORAGE storage, ORG_STORAGE_INFO& info, bool force);
PVDATA_API LOADSTATE GetTdlStorageInfo(STORAGE storage, ORG_STORAGE_INFO& info, bool force);
PVDATA_API LOADSTATE GetRvcStorageInfo(STORAGE storage, RVC_STORAGE_INFO& info, bool force);
// The three call lists; while a load runs the used counts are the records read
// so far of each list.
PVDATA_API LOADSTATE GetCallStorageInfo(CALL_STORAGE_INFO& info, bool force);
// The call-time counters: with force asked again; otherwise the cached answer
// once the call records were loaded, else zeros and false.
PVDATA_API bool GetCallTime(CALL_TIME& time, bool force);

// The phone's date order (the phone library's default, 2, when it does not say).
PVDATA_API GSM_DATEFMT GetPhoneDateFormat();

// Flags of GetDateFormatString.
constexpr DWORD PVDATE_DATE = 1;
constexpr DWORD PVDATE_TIME = 2;
constexpr DWORD PVDATE_WEEKDAY = 4;
constexpr DWORD PVDATE_SECONDS = 8;
// The display pattern (COleDateTime::Format) for dates and times in the
// phone's order: the date with the weekday after it (flag 4), the time with
// seconds (flag 8). Flags with neither date nor time give the pattern of the
// call before. Returned by value, so that another thread's call cannot change it.
PVDATA_API std::string GetDateFormatString(DWORD flags);

// The folder of the local store: the user's data folder, found once.
PVDATA_API const std::string& GetInstallPath();
