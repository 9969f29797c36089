// The exported functions: start and stop with the local store, the phone
// library's calls passed on, the field limits and storage getters of every
// store, and the date display patterns.
#include "PvData/DataInterface.h"

#include "PvData/CallRecords.h"
#include "PvData/LocalStore.h"
#include "PvData/Organizer.h"
#include "PvData/Phonebook.h"
#include "PvData/Sms.h"
#include "PvData/StatusText.h"

#include "Platform/Win/Paths.h"
#include "Resources/TextIds.h"
#include "VLMGSMAPI/CallRecords.h"
#include "VLMGSMAPI/Connection.h"
#include "VLMGSMAPI/Organizer.h"
#include "VLMGSMAPI/StorageInfo.h"
#include "VLMGSMAPI/StoreCounts.h"

#include <memory>
#include <mutex>

namespace {

// The local store, from PvDataGlobalInit to PvDataGlobalClean.
std::unique_ptr<CPvLocalStore>& LocalStore()
{
    // A function-local static is built at first use, so no start-up order between source files
    // matters. The reference lets PvDataGlobalInit fill the pointer and PvDataGlobalClean empty
    // it.
    static std::unique_ptr<CPvLocalStore> store;
    return store;
}

// The state of the collection's store: the PC, the phone, anything else the SIM.
LOADSTATE StateOf(const CPvCollection& c, STORAGE storage)
{
    switch (storage) {
    case STORAGE_PC: return c.GetLoadState(STORAGE_PC);
    case STORAGE_PHONE: return c.GetLoadState(STORAGE_PHONE);
    default: return c.GetLoadState(STORAGE_SIM);
    }
}

// The phonebook and message stores' rule.
template <typename Query>
LOADSTATE StoreInfo(const CPvCollection& c, STORAGE storage, STORAGE_INFO& info, bool force, Query&& query)
{
    // Read once, before the phone library is asked, so that the tests below all rest on the same
    // reading.
    const LOADSTATE state = StateOf(c, storage);
    if (storage == STORAGE_PC) {
        // The PC count comes from the collection itself and force plays no part: 120 listed
        // entries give {120, kNoLimit}.
        info = {static_cast<DWORD>(c.GetItemCount(STORAGE_PC)), kNoLimit};
        return state;
    }
    const auto gs = static_cast<GSM_STORAGE>(ToPhoneStorage(storage));
    // The forced result tells whether the phone answered, not how far a load has come. info is not
    // zeroed here on failure, so callers go by the return value before they read it.
    if (force)
        return query(gs, info, true) ? LOADSTATE_LOADED : LOADSTATE_NOT_LOADED;
    // The order of the test matters: for a store that is not loaded the query is not made at all,
    // and the zeros stand for "nothing known".
    if (state == LOADSTATE_NOT_LOADED || !query(gs, info, false)) {
        info = {0, 0};
        return LOADSTATE_NOT_LOADED;
    }
    // The cached used count would run ahead of the list while it fills. With 200 of 500 used in
    // the cache and 35 entries read, the caller gets 35 of 500 and LOADSTATE_LOADING.
    if (state == LOADSTATE_LOADING)
        info.used = static_cast<DWORD>(c.GetItemCount(storage));
    return state;
}

// The organizer lists' rule: the PC record given, the used count and capacity
// at the pointers (the reserved call's record has them first too).
template <typename Info, typename Query>
LOADSTATE OrgInfo(const CPvCollection& c, STORAGE storage, Info& info, const Info& pc, DWORD Info::*used,
                  DWORD Info::*total, bool force, Query&& query)
{
    if (storage == STORAGE_PC) {
        // The whole record is copied first, because it brings the limit and the field lengths;
        // then the count replaces its leading 0. Twelve schedule entries give {12, kNoLimit, 100}.
        info = pc;
        info.*used = static_cast<DWORD>(c.GetItemCount(STORAGE_PC));
        return c.GetLoadState(STORAGE_PC);
    }
    // Any store but the PC is answered as the phone, the SIM too, since the query takes no storage
    // argument.
    const LOADSTATE state = c.GetLoadState(STORAGE_PHONE);
    if (force)
        return query(info, true) ? LOADSTATE_LOADED : LOADSTATE_NOT_LOADED;
    if (state == LOADSTATE_NOT_LOADED || !query(info, false)) {
        // Just the count and the capacity are cleared, through the member pointers. The length
        // fields are not reset here, so they mean nothing when the result is LOADSTATE_NOT_LOADED.
        info.*used = 0;
        info.*total = 0;
        return LOADSTATE_NOT_LOADED;
    }
    if (state == LOADSTATE_LOADING)
        info.*used = static_cast<DWORD>(c.GetItemCount(STORAGE_PHONE));
    return state;
}

// The leading 0 is a placeholder that OrgInfo overwrites with the item count. The order of the
// values must follow the order of the record's fields.
constexpr ORG_STORAGE_INFO kPcOrgInfo{0, kNoLimit, kPcMemoLength};
constexpr RVC_STORAGE_INFO kPcRvcInfo{0, kNoLimit, kPcMemoLength, kPcRvcNameLength, kPcRvcNumberLength};

// The phone's value of an email length that the field cannot hold and of a
// memo length it does not report.
constexpr DWORD kPhoneEmailReported = 51;
constexpr DWORD kPhoneEmailLength = 50;
constexpr DWORD kPhoneMemoLength = 50;

} // namespace

// ---- start and stop -------------------------------------------------------------

void PvDataGlobalInit()
{
    // The phone library starts first and PvDataGlobalClean stops it last, so the local store lives
    // wholly within its running time.
    VLMGSM_GlobalInit();
    auto& store = LocalStore();
    store = std::make_unique<CPvLocalStore>();
    const PimResult opened = store->Open();
    // A store that did not open fails its loads and writes (it is never shown
    // as empty); the user hears why once.
    if (!opened) {
        // The detail goes to the log, while the user gets a fixed text that tells a busy store
        // from any other failure.
        PvDataLogDetail(opened.detail);
        PvDataMessageBox(opened.status == PimStatus::Busy ? textid::IDS_PC_STORE_BUSY : textid::IDS_PC_STORE_NOT_OPEN,
                         MB_OK | MB_ICONERROR);
    }
    // Asked whether or not the store opened, so one start can show both messages.
    const std::string damage = store->TakeDamageReport();
    if (!damage.empty()) {
        PvDataLogDetail(damage);
        PvDataMessageBox(textid::IDS_PC_STORE_KEPT_ASIDE, MB_OK | MB_ICONWARNING);
    }
    // Set even after a failed open, so that PC loads and writes reach a store that refuses them.
    // The pointer is only lent; LocalStore() keeps the ownership.
    PvDataSetPimStore(store.get());
}

void PvDataGlobalClean()
{
    auto& store = LocalStore();
    // The lent pointer must be withdrawn before the reset, or it would point to a destroyed store.
    // A different store set in the meantime is left in place.
    if (PvDataGetPimStore() == store.get())
        PvDataSetPimStore(nullptr);
    store.reset();
    VLMGSM_GlobalClean();
}

// ---- the phone library passed on ------------------------------------------------

bool CommSetPortNum(BYTE port)
{
    // From here to SetCommOnline arguments and results pass through unchanged, so valid ranges and
    // the meaning of a failure are the phone library's.
    return VLMGSM_SetPortNum(port);
}

BYTE CommGetPortNum()
{
    return VLMGSM_GetPortNum();
}

void CommChangeSettings(DWORD speed, BYTE parity, BYTE byteSize, BYTE stopBits)
{
    VLMGSM_ChangeSettings(speed, parity, byteSize, stopBits);
}

bool CommOpenPort(HWND notify)
{
    return VLMGSM_OpenPort(notify);
}

void CommClosePort()
{
    VLMGSM_ClosePort();
}

bool CommIsConnected()
{
    return VLMGSM_IsConnected();
}

MODELID GetModelId()
{
    return VLMGSM_GetModelId();
}

bool GetManufacturer(std::string& manufacturer)
{
    return VLMGSM_GetManufacturer(manufacturer);
}

bool GetModelName(std::string& modelName)
{
    return VLMGSM_GetModelName(modelName);
}

bool GetPhoneInfo(GSM_PHONEINFO& info)
{
    return VLMGSM_GetPhoneInfo(info);
}

bool GetPhoneFSInfo(GSM_FILESYSTEM_INFO& info)
{
    return VLMGSM_GetFileSystemInfo(info);
}

GSM_ERROR atz()
{
    return CGSMBasic::Atz();
}

void SetCommOpened(bool opened)
{
    _CGSMBase::SetOpenedFlag(opened);
}

void SetCommOnline(bool online)
{
    _CGSMBase::SetOnlineFlag(online);
}

// ---- limits and storage ---------------------------------------------------------

bool GetPbRestriction(STORAGE storage, GSM_PB_RESTRICTION& limits)
{
    switch (storage) {
    case STORAGE_PC: limits = kPcPbRestriction; return true;
    case STORAGE_PHONE: {
        // The answer goes to a local record first, so limits stays untouched when the phone gives
        // none.
        GSM_PB_RESTRICTION phone{};
        if (!VLMGSM_GetPbRestriction(GSM_STORAGE_ME, phone))
            return false;
        // An exact match, not an upper bound: 51 becomes 50, while 40 stays 40. The SIM's limits
        // below get no such correction.
        if (phone.emailLength == kPhoneEmailReported)
            phone.emailLength = kPhoneEmailLength;
        if (phone.memoLength == 0)
            phone.memoLength = kPhoneMemoLength;
        limits = phone;
        return true;
    }
    case STORAGE_SIM: return VLMGSM_GetPbRestriction(GSM_STORAGE_SM, limits);
    default: return false;
    }
}

LOADSTATE GetPboStorageInfo(STORAGE storage, STORAGE_INFO& info, bool force)
{
    return StoreInfo(CPhonebook::Instance(), storage, info, force, VLMGSM_GetPboStorageInfo);
}

LOADSTATE GetSmsStorageInfo(STORAGE storage, STORAGE_INFO& info, bool force)
{
    return StoreInfo(CSMS::Instance(), storage, info, force, VLMGSM_GetSmsStorageInfo);
}

LOADSTATE GetSchStorageInfo(STORAGE storage, ORG_STORAGE_INFO& info, bool force)
{
    return OrgInfo(CSchedule::Instance(), storage, info, kPcOrgInfo, &ORG_STORAGE_INFO::used,
                   &ORG_STORAGE_INFO::total, force, VLMGSM_GetSchStorageInfo);
}

LOADSTATE GetAnnStorageInfo(STORAGE storage, ORG_STORAGE_INFO& info, bool force)
{
    return OrgInfo(CAnniversary::Instance(), storage, info, kPcOrgInfo, &ORG_STORAGE_INFO::used,
                   &ORG_STORAGE_INFO::total, force, VLMGSM_GetAnnStorageInfo);
}

LOADSTATE GetTdlStorageInfo(STORAGE storage, ORG_STORAGE_INFO& info, bool force)
{
    return OrgInfo(CToDoList::Instance(), storage, info, kPcOrgInfo, &ORG_STORAGE_INFO::used,
                   &ORG_STORAGE_INFO::total, force, VLMGSM_GetTdlStorageInfo);
}

LOADSTATE GetRvcStorageInfo(STORAGE storage, RVC_STORAGE_INFO& info, bool force)
{
    // This record calls its count and capacity value1 and value2, which is why OrgInfo takes
    // member pointers instead of using fixed names.
    return OrgInfo(CReservedCall::Instance(), storage, info, kPcRvcInfo, &RVC_STORAGE_INFO::value1,
                   &RVC_STORAGE_INFO::value2, force, VLMGSM_GetRvcStorageInfo);
}

LOADSTATE GetCallStorageInfo(CALL_STORAGE_INFO& info, bool force)
{
    const CCallRecords& records = CCallRecords::Instance();
    // Call records have no PC side here, so there is no storage argument and the phone's load
    // state alone decides.
    const LOADSTATE state = records.GetLoadState(STORAGE_PHONE);
    if (force)
        return VLMGSM_GetCallStorageInfo(info, true) ? LOADSTATE_LOADED : LOADSTATE_NOT_LOADED;
    if (state == LOADSTATE_NOT_LOADED || !VLMGSM_GetCallStorageInfo(info, false)) {
        info = CALL_STORAGE_INFO{0, 0, 0, 0, 0, 0};
        return LOADSTATE_NOT_LOADED;
    }
    if (state == LOADSTATE_LOADING) {
        // Each list gets its own running count; the other three fields keep the cached answer.
        info.used1 = static_cast<DWORD>(records.GetItemCount(PVCALL_1));
        info.used2 = static_cast<DWORD>(records.GetItemCount(PVCALL_2));
        info.used3 = static_cast<DWORD>(records.GetItemCount(PVCALL_3));
    }
    return state;
}

bool GetCallTime(CALL_TIME& time, bool force)
{
    if (force)
        return VLMGSM_GetCallTime(time, true);
    // A load still running is enough here, as only LOADSTATE_NOT_LOADED is turned away. A failed
    // forced query returns above and does not reach the zeros below.
    if (CCallRecords::Instance().GetLoadState(STORAGE_PHONE) != LOADSTATE_NOT_LOADED && VLMGSM_GetCallTime(time, false))
        return true;
    time = CALL_TIME{0, 0, 0, 0};
    return false;
}

// ---- dates ------------------------------------------------------------------------

GSM_DATEFMT GetPhoneDateFormat()
{
    GSM_PHONEINFO info{};
    VLMGSM_GetPhoneInfo(info);   // a failed query leaves the default order
    // The number is cast without a range check; GetDateFormatString copes with unknown values
    // through its fallback patterns.
    return static_cast<GSM_DATEFMT>(info.dateFormat);
}

std::string GetDateFormatString(DWORD flags)
{
    static std::mutex lock;
    static std::string previous;
    // Weekday or seconds alone (4, 8 or 12) count as neither date nor time and land here too.
    // Before the first real pattern the result is an empty string.
    if (!(flags & (PVDATE_DATE | PVDATE_TIME))) {
        std::lock_guard<std::mutex> guard(lock);
        return previous;
    }
    // The phone library is asked before the lock is taken, so a slow answer does not hold up other
    // threads.
    const int type = GetPhoneDateFormat();
    std::string pattern;
    if (flags & PVDATE_DATE) {
        // Types 1 and 4 put the year first, 3 and 6 the month; all others, unknown ones included,
        // put the day first. The weekday is added only with a date, so flags 6 give the time
        // alone.
        pattern = (type == 1 || type == 4) ? "%y/%m/%d" : (type == 3 || type == 6) ? "%m/%d/%y" : "%d/%m/%y";
        if (flags & PVDATE_WEEKDAY)
            pattern += " %a";
    }
    if (flags & PVDATE_TIME) {
        if (flags & PVDATE_DATE)
            pattern += " ";
        std::string time = (type >= 4 && type <= 6) ? "%I:%M %p" : "%H:%M";
        // Replacing inside the pattern keeps the seconds ahead of the AM/PM mark: "%I:%M %p"
        // becomes "%I:%M:%S %p". Both time patterns contain "%M", so the find succeeds. Type 4
        // with flags 15 ends as "%y/%m/%d %a %I:%M:%S %p".
        if (flags & PVDATE_SECONDS)
            time.replace(time.find("%M"), 2, "%M:%S");
        pattern += time;
    }
    std::lock_guard<std::mutex> guard(lock);
    // One remembered pattern serves all threads, so the last call to finish decides what a later
    // call without date or time gets.
    previous = pattern;
    return pattern;
}

const std::string& GetInstallPath()
{
    // The local store's folder: the user's data folder, not the program's
    // folder, which the user cannot write.
    static const std::string path = winpath::UserDataDir();
    return path;
}
