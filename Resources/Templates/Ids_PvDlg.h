/*
 * Gives the dialogs, controls, bitmaps and icons of the item dialogs fixed numbers, so that a
 * template and the code behind it mean the same control. Each dialog's number is a multiple of 256
 * and its controls lie in the 256 numbers from there on, with one exception in the list of a
 * name's numbers. ControlIds.h passes the constants on to the tables of the language libraries, so
 * after a change those and the dialog code must be rebuilt together. The repeated namespace blocks
 * form one namespace, in which a name can be defined only once.
 */
#pragma once
// The template and control ids of the item dialogs, shared by their templates
// (Dialogs_PvDlg.inc) and their code.
#include "Platform/Win/Window.h"

namespace pvdlg {

// The import progress window.
constexpr UINT IDD_IEWAIT = 19456;
constexpr UINT IDC_IEWAIT_PROGRESS = 19457;

// The two sender shells.
constexpr UINT IDD_IMGTOPH = 22784;
// 1793 stands apart from the other icons of this header, which lie between 2352 and 2370.
constexpr UINT IDI_IMGTOPH = 1793;
constexpr UINT IDD_MELTOPH = 19712;
constexpr UINT IDI_MELTOPH = 2361;
constexpr UINT IDC_SELECT_MELODY = 19724;
constexpr UINT IDC_PLAY_MELODY = 19726;

} // namespace pvdlg

namespace pvdlg {

// The list of a name's numbers.
constexpr UINT IDD_CHOICE = 23040;
// 22020 lies in the block of the setup dialog (22016), where ControlIds.h uses it for
// IDC_SETUP_USER_NAME. Control ids have to be unique only within one dialog, so the two do not
// clash as long as each is looked up in its own window.
constexpr UINT IDC_CHOICE_NAME = 22020;
constexpr UINT IDC_CHOICE_LIST = 23042;

} // namespace pvdlg

namespace pvdlg {

// The number picker.
constexpr UINT IDD_SELPHNO = 21760;
constexpr UINT IDI_SELPHNO = 2368;
constexpr UINT IDC_SELPHNO_LIST = 21762;
constexpr UINT IDC_SELPHNO_FIND = 21763;
// The stores are numbered in a different order in each dialog: PC, phone, SIM here, SIM, phone, PC
// in the phonebook entry (20504 to 20506) and PC, SIM, phone in the message composer (19974 to
// 19976). An offset from the first one therefore means a different store in each.
constexpr UINT IDC_SELPHNO_PC = 21764;
constexpr UINT IDC_SELPHNO_PHONE = 21765;
constexpr UINT IDC_SELPHNO_SIM = 21766;
constexpr UINT IDC_SELPHNO_FIND_TEXT = 21767;
// The bitmaps of this header lie between 2305 and 2314. Unlike control ids they are not numbered
// per dialog, so a new one must avoid the numbers used in the other blocks.
constexpr UINT IDB_FIND = 2308;

} // namespace pvdlg

namespace pvdlg {

// The phonebook entry.
constexpr UINT IDD_PBNEW = 20480;
constexpr UINT IDI_PBNEW = 2363;
constexpr UINT IDC_PB_CAPACITY = 20484;
constexpr UINT IDC_PB_LOCATION = 20494;
constexpr UINT IDC_PB_NAME = 20495;
constexpr UINT IDC_PB_MOBILE = 20496;
constexpr UINT IDC_PB_HOME = 20497;
constexpr UINT IDC_PB_OFFICE = 20498;
constexpr UINT IDC_PB_FAX = 20499;
constexpr UINT IDC_PB_OTHER = 20500;
constexpr UINT IDC_PB_EMAIL = 20501;
constexpr UINT IDC_PB_URL = 20502;
constexpr UINT IDC_PB_MEMO = 20503;
constexpr UINT IDC_PB_SIM = 20504;
constexpr UINT IDC_PB_PHONE = 20505;
constexpr UINT IDC_PB_PC = 20506;
constexpr UINT IDC_PB_SEND = 20507;
constexpr UINT IDB_SEND = 2314;
// Their labels.
constexpr UINT IDC_PB_STORE_GROUP = 20510;
// From here on a label's number is that of its field plus 17: IDC_PB_LOCATION 20494 gives 20511
// and IDC_PB_MEMO 20503 gives 20520. A field added in the middle would break this pairing.
constexpr UINT IDC_PB_LOCATION_LABEL = 20511;
constexpr UINT IDC_PB_NAME_LABEL = 20512;
constexpr UINT IDC_PB_MOBILE_LABEL = 20513;
constexpr UINT IDC_PB_HOME_LABEL = 20514;
constexpr UINT IDC_PB_OFFICE_LABEL = 20515;
constexpr UINT IDC_PB_FAX_LABEL = 20516;
constexpr UINT IDC_PB_OTHER_LABEL = 20517;
constexpr UINT IDC_PB_EMAIL_LABEL = 20518;
constexpr UINT IDC_PB_URL_LABEL = 20519;
constexpr UINT IDC_PB_MEMO_LABEL = 20520;

} // namespace pvdlg

namespace pvdlg {

// The message composer.
constexpr UINT IDD_NEWMSG = 19968;
constexpr UINT IDI_NEWMSG = 2362;
constexpr UINT IDC_MSG_EMAIL = 19969;
constexpr UINT IDC_MSG_PRESET = 19970;
constexpr UINT IDC_MSG_TEXT = 19971;
constexpr UINT IDC_MSG_SEARCH = 19972;
constexpr UINT IDC_MSG_RECIPIENTS = 19973;
constexpr UINT IDC_MSG_PC = 19974;
constexpr UINT IDC_MSG_SIM = 19975;
constexpr UINT IDC_MSG_PHONE = 19976;
constexpr UINT IDC_MSG_SIM_CAPACITY = 19977;
constexpr UINT IDC_MSG_PHONE_CAPACITY = 19978;
constexpr UINT IDC_MSG_UNUSED_GROUP = 19979;
constexpr UINT IDC_MSG_UNUSED_GROUP2 = 19980;
constexpr UINT IDC_MSG_PID = 19981;
constexpr UINT IDC_MSG_VALIDITY = 19982;
constexpr UINT IDC_MSG_REPLY_PATH = 19983;
constexpr UINT IDC_MSG_NO_REPLY_PATH = 19984;
constexpr UINT IDC_MSG_ACTION = 19985;
// Their labels.
constexpr UINT IDC_MSG_TO_LABEL = 19990;
constexpr UINT IDC_MSG_TEXT_LABEL = 19991;
constexpr UINT IDC_MSG_STORE_GROUP = 19992;
constexpr UINT IDC_MSG_OPTIONS_GROUP = 19993;
constexpr UINT IDC_MSG_PID_LABEL = 19994;
constexpr UINT IDC_MSG_VALIDITY_LABEL = 19995;
constexpr UINT IDC_MSG_REPLY_LABEL = 19996;
constexpr UINT IDC_MSG_ACTION_LABEL = 19997;
constexpr UINT IDB_EMAIL = 2307;
constexpr UINT IDB_PRESET = 2312;
constexpr UINT IDI_SEARCH = 2352;

} // namespace pvdlg

namespace pvdlg {

// The preset messages and the input of one.
constexpr UINT IDD_PRESET = 20736;
constexpr UINT IDI_PRESET = 2364;
constexpr UINT IDC_PRESET_DELETE = 20737;
constexpr UINT IDC_PRESET_NEW = 20738;
constexpr UINT IDC_PRESET_EDIT = 20739;
constexpr UINT IDC_PRESET_LIST = 20740;
constexpr UINT IDC_PRESET_PREVIEW = 20741;
constexpr UINT IDC_PRESET_SELECT = 20745;
// The bitmaps do not follow the order of the controls: new is 20738 and edit 20739, but their
// bitmaps are 2309 and 2306. Each pair has to be named, as no fixed distance leads from one to the
// other.
constexpr UINT IDB_PRESET_DELETE = 2305;
constexpr UINT IDB_PRESET_NEW = 2309;
constexpr UINT IDB_PRESET_EDIT = 2306;
constexpr UINT IDB_PRESET_SELECT = 2313;
// A second dialog within this namespace block, with control numbers that start from its own 20992
// and not from the list's 20736.
constexpr UINT IDD_PRESET_INPUT = 20992;
constexpr UINT IDI_PRESET_INPUT = 2365;
constexpr UINT IDC_PRESET_SUBJECT = 20993;
constexpr UINT IDC_PRESET_TEXT = 20994;
constexpr UINT IDC_PRESET_SUBJECT_LABEL = 20995;
constexpr UINT IDC_PRESET_TEXT_LABEL = 20996;

} // namespace pvdlg

namespace pvdlg {

// The schedule entry.
constexpr UINT IDD_SCHEDULE = 21504;
constexpr UINT IDI_SCHEDULE = 2367;
constexpr UINT IDC_SCH_ALARM_TIME = 21505;
constexpr UINT IDC_SCH_DATE = 21506;
constexpr UINT IDC_SCH_ALARM_ON = 21507;
constexpr UINT IDC_SCH_ALARM_OFF = 21508;
// The organizer entries have numbers for the phone and the PC only; there is none for the SIM.
constexpr UINT IDC_SCH_PHONE = 21509;
constexpr UINT IDC_SCH_PC = 21510;
constexpr UINT IDC_SCH_SUBJECT = 21511;
constexpr UINT IDC_SCH_MEMO = 21512;
constexpr UINT IDC_SCH_CAPACITY = 21513;
constexpr UINT IDC_SCH_DATE_LABEL = 21514;
constexpr UINT IDC_SCH_ALARM_LABEL = 21515;
constexpr UINT IDC_SCH_STORE_LABEL = 21516;
constexpr UINT IDC_SCH_SUBJECT_LABEL = 21517;
constexpr UINT IDC_SCH_MEMO_LABEL = 21518;

} // namespace pvdlg

namespace pvdlg {

// Which kind a new organizer entry is.
constexpr UINT IDD_ORGCATEGORY = 20224;
// The same number as IDI_SCHEDULE, so a different picture under 2367 changes both dialogs.
constexpr UINT IDI_ORGCATEGORY = 2367;
constexpr UINT IDC_ORG_SCHEDULE = 20226;
constexpr UINT IDC_ORG_TODO = 20227;
constexpr UINT IDC_ORG_RESERVED_CALL = 20228;
constexpr UINT IDC_ORG_ANNIVERSARY = 20229;

} // namespace pvdlg

namespace pvdlg {

// The anniversary entry.
constexpr UINT IDD_ANNIVERSARY = 16640;
constexpr UINT IDI_ANNIVERSARY = 2353;
// The date comes before the alarm time here, while the schedule has the alarm time first (21505,
// then 21506). Code shared by the organizer dialogs has to be given each id and cannot work it out
// from the dialog's number.
constexpr UINT IDC_ANN_DATE = 16644;
constexpr UINT IDC_ANN_ALARM_TIME = 16645;
constexpr UINT IDC_ANN_ALARM_ON = 16646;
constexpr UINT IDC_ANN_ALARM_OFF = 16647;
constexpr UINT IDC_ANN_PHONE = 16648;
constexpr UINT IDC_ANN_PC = 16649;
constexpr UINT IDC_ANN_SUBJECT = 16650;
constexpr UINT IDC_ANN_MEMO = 16651;
constexpr UINT IDC_ANN_CAPACITY = 16657;
constexpr UINT IDC_ANN_DATE_LABEL = 16658;
constexpr UINT IDC_ANN_ALARM_LABEL = 16659;
constexpr UINT IDC_ANN_STORE_LABEL = 16660;
constexpr UINT IDC_ANN_SUBJECT_LABEL = 16661;
constexpr UINT IDC_ANN_MEMO_LABEL = 16662;

} // namespace pvdlg

namespace pvdlg {

// The reserved call.
constexpr UINT IDD_RESERVED_CALL = 21248;
constexpr UINT IDI_RESERVED_CALL = 2366;
constexpr UINT IDC_RVC_ALARM_ON = 21249;
constexpr UINT IDC_RVC_ALARM_OFF = 21250;
constexpr UINT IDC_RVC_PHONE = 21251;
constexpr UINT IDC_RVC_PC = 21252;
constexpr UINT IDC_RVC_ALARM_TIME = 21253;
constexpr UINT IDC_RVC_DATE = 21254;
constexpr UINT IDC_RVC_MEMO = 21256;
constexpr UINT IDC_RVC_NUMBER = 21257;
constexpr UINT IDC_RVC_CAPACITY = 21265;
constexpr UINT IDC_RVC_PICK = 21267;
// The five labels run as in the schedule: date, alarm, store, then the number in place of the
// subject, and the memo.
constexpr UINT IDC_RVC_DATE_LABEL = 21268;
constexpr UINT IDC_RVC_ALARM_LABEL = 21269;
constexpr UINT IDC_RVC_STORE_LABEL = 21270;
constexpr UINT IDC_RVC_NUMBER_LABEL = 21271;
constexpr UINT IDC_RVC_MEMO_LABEL = 21272;

} // namespace pvdlg

namespace pvdlg {

// The to-do entry.
constexpr UINT IDD_TODO = 22272;
constexpr UINT IDI_TODO = 2370;
constexpr UINT IDC_TDL_CAPACITY = 22281;
constexpr UINT IDC_TDL_UNTIL = 22282;
constexpr UINT IDC_TDL_ALARM_TIME = 22283;
constexpr UINT IDC_TDL_SUBJECT = 22284;
constexpr UINT IDC_TDL_MEMO = 22285;
constexpr UINT IDC_TDL_ALARM_ON = 22286;
constexpr UINT IDC_TDL_ALARM_OFF = 22287;
constexpr UINT IDC_TDL_PHONE = 22288;
constexpr UINT IDC_TDL_PC = 22289;
// Takes the place that the date label has in the other organizer entries; alarm, store, subject
// and memo follow as in the schedule.
constexpr UINT IDC_TDL_UNTIL_LABEL = 22290;
constexpr UINT IDC_TDL_ALARM_LABEL = 22291;
constexpr UINT IDC_TDL_STORE_LABEL = 22292;
constexpr UINT IDC_TDL_SUBJECT_LABEL = 22293;
constexpr UINT IDC_TDL_MEMO_LABEL = 22294;

} // namespace pvdlg
