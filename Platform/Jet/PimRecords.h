#pragma once
// One record per table of the local store, its fields in the table's column order.
// Texts are UTF-8; dates are OLE dates (kept as REAL, read back as valid values);
// integers are 32-bit as the tables bind them. The identifier comes first in
// every record: at least 1, unique in its table.
#include "Platform/Win/OleDate.h"

#include <cstdint>
#include <string>

struct PimPhonebookRecord {
    long id = 0;
    std::string mobile;        // ANSI 50
    int32_t mobileType = 0;
    std::string name;          // 100 characters
    std::string home;          // ANSI 50
    int32_t homeType = 0;
    std::string office;        // ANSI 50
    int32_t officeType = 0;
    std::string fax;           // ANSI 50
    int32_t faxType = 0;
    std::string other;         // ANSI 50
    int32_t otherType = 0;
    std::string email;         // 100 characters
    std::string url;           // 100 characters
    std::string memo;          // 100 characters
    int32_t groupIndex = 0;
    int32_t iconIndex = 0;
    int32_t alert = 0;
    int32_t callerGroupIndex = 0;
    int32_t melodyAppId = 0;
    int32_t melodyIndex = 0;
    int32_t graphicIndex = 0;
    int32_t graphicAppId = 0;
    std::string melodyFile;    // 255 characters
    std::string graphicFile;   // 255 characters

    bool operator==(const PimPhonebookRecord&) const = default;
};

struct PimSmsRecord {
    long id = 0;
    int32_t type = 0;          // SMSTYPE
    std::string number;        // ANSI 50
    int32_t numberType = 0;    // written as given; the data library derives it on load
    COleDateTime time;
    std::string message;       // 160 characters

    bool operator==(const PimSmsRecord&) const = default;
};

// "Schedule"; "Anniversary" has the same columns.
struct PimScheduleRecord {
    long id = 0;
    COleDateTime date;
    bool alarm = false;
    COleDateTime alarmTime;
    std::string subject;       // 50 characters
    std::string memo;          // 200 characters

    bool operator==(const PimScheduleRecord&) const = default;
};

struct PimAnniversaryRecord : PimScheduleRecord {
    bool operator==(const PimAnniversaryRecord&) const = default;
};

struct PimReservedCallRecord {
    long id = 0;
    COleDateTime date;
    bool alarm = false;
    COleDateTime alarmTime;
    std::string number;        // ANSI 50
    std::string name;          // 50 characters
    std::string memo;          // 200 characters

    bool operator==(const PimReservedCallRecord&) const = default;
};

struct PimToDoRecord {
    long id = 0;
    bool enable = false;
    bool state = false;
    int32_t level = 0;         // TODOLEVEL
    bool untilFlag = false;
    bool alarm = false;
    COleDateTime until;
    COleDateTime done;
    COleDateTime written;
    std::string subject;       // 50 characters
    std::string memo;          // 200 characters

    bool operator==(const PimToDoRecord&) const = default;
};

struct PimPresetMsgRecord {
    long id = 0;
    std::string subject;       // 255 characters
    std::string message;       // 255 characters

    bool operator==(const PimPresetMsgRecord&) const = default;
};
