#pragma once
// What every user of the data library passes around: where an item lives, the
// data kinds, the load states, the call lists, the message statuses, the to-do
// levels, the progress record of a load and the codes the library adds to the
// phone library's.
#include "PvData/PvDataApi.h"
#include "VLMGSMAPI/GsmBase.h"
#include "VLMGSMAPI/Phonebook.h"
#include "VLMGSMAPI/Sms.h"

#include "Platform/Win/Window.h"

#include <cstdint>

// Where an item lives; a bit mask wherever several stores are meant.
enum STORAGE : int32_t {
    STORAGE_NONE = 0,
    STORAGE_PC = 1,
    STORAGE_PHONE = 2,
    STORAGE_SIM = 4,
    STORAGE_PHONE_SIM = 6,
    STORAGE_ALL = 7,
};

// The data kinds, as a bit mask; other bits are ignored.
enum PVDATATYPE : int32_t {
    PVDATA_NONE = 0,
    PVDATA_PHONEBOOK = 0x1,
    PVDATA_SMS = 0x2,
    PVDATA_SCHEDULE = 0x10,
    PVDATA_ANNIVERSARY = 0x20,
    PVDATA_RESERVEDCALL = 0x40,
    PVDATA_TODO = 0x80,
    PVDATA_CALLRECORDS = 0x100,
    PVDATA_ORGANIZER = 0xF0,
    PVDATA_ALL = 0x1FF,
};

// Per collection and store: a load that stopped part-way stays at 1.
enum LOADSTATE : int32_t {
    LOADSTATE_NOT_LOADED = 0,
    LOADSTATE_LOADING = 1,
    LOADSTATE_LOADED = 2,
};

// The call list of a call record; also a mask for selecting records.
enum PVCALLTYPE : int32_t {
    PVCALL_1 = 1,
    PVCALL_2 = 2,
    PVCALL_3 = 4,
};

// The status of a message: the phone library's statuses, value for value.
enum SMSTYPE : int32_t {
    SMSTYPE_REC_UNREAD = GSM_SMS_REC_UNREAD,
    SMSTYPE_REC_READ = GSM_SMS_REC_READ,
    SMSTYPE_STO_UNSENT = GSM_SMS_STO_UNSENT,
    SMSTYPE_STO_SENT = GSM_SMS_STO_SENT,
    SMSTYPE_PRO_UNREAD = GSM_SMS_PRO_UNREAD,
    SMSTYPE_PRO_READ = GSM_SMS_PRO_READ,
    SMSTYPE_PRO_UNSENT = GSM_SMS_PRO_UNSENT,
    SMSTYPE_PRO_SENT = GSM_SMS_PRO_SENT,
    SMSTYPE_ALL = GSM_SMS_ALL,
};

// The priority of a to-do item: the low two bits of the phone's flag word.
enum TODOLEVEL : int32_t {
    TODOLEVEL_0 = 0,
    TODOLEVEL_1 = 1,
    TODOLEVEL_2 = 2,
    TODOLEVEL_3 = 3,
};

// A single store to the phone library's store: the phone memory and the SIM;
// -1 for anything else. Every phone and SIM operation goes through it.
PVDATA_API int ToPhoneStorage(STORAGE storage);
// A call list to the phone library's (1, 2, 3); -1 for anything else.
PVDATA_API int ToPhoneCallType(PVCALLTYPE type);

// What a load reports before its first entry and after each one. done and
// total are -1 while the handset's lock password is asked.
struct ReloadProgress {
    int32_t kind;      // one PVDATATYPE bit
    int32_t storage;   // the STORAGE being read (2 or 4)
    int32_t done;
    int32_t total;
};

// Sent (never posted) by the reload dialog's observer to its window: wParam the
// address of the record, valid during the call only; lParam 0.
constexpr UINT WM_RELOADPROGRESS = WM_USER + 0x401;

// The handset's list and the collection disagree (the slot of a new entry is
// taken, the entry to change or delete is not the one listed or is gone).
constexpr GSM_ERROR PVDATA_E_PHONE_CHANGED = GSMCode(0x80048002u);
// A rewrite could neither write the new entry nor put the old one back: the
// entry is no longer on the phone (the organizer commands use the same code).
constexpr GSM_ERROR PVDATA_E_ENTRY_LOST = GSMCode(0x80048005u);
// Phone error codes the collections act on.
constexpr GSM_ERROR PVDATA_E_PB_FULL = GSMCmeError(20);
constexpr GSM_ERROR PVDATA_E_PB_INVALID_INDEX = GSMCmeError(21);
constexpr GSM_ERROR PVDATA_E_PB_NOT_FOUND = GSMCmeError(22);
constexpr GSM_ERROR PVDATA_E_PB_TEXT_TOO_LONG = GSMCmeError(24);
constexpr GSM_ERROR PVDATA_E_PB_UNREADABLE = GSMCmeError(100);
constexpr GSM_ERROR PVDATA_E_SMS_EMPTY_INDEX = GSMCmsError(321);
constexpr GSM_ERROR PVDATA_E_SMS_FULL = GSMCmsError(322);
// An organizer list is full (the phone answers it as the message store does).
constexpr GSM_ERROR PVDATA_E_ORG_FULL = GSMCmsError(322);

// Changes on every load and on every ClearPhoneData of any collection: a view
// or dialog that keeps an item's pointer keeps the generation with it and
// drops the pointer when the generation has moved on.
PVDATA_API uint64_t PvDataGeneration();
