#pragma once
// The OLE date value type: days since 1899-12-30 00:00 as a double, the fraction
// being the time of day (for negative values the fraction still counts forward
// from midnight of the day: -1.25 is 1899-12-29 06:00), with a status.
#include "Platform/Win/WinApi.h"

#include <string>

class WIN_API COleDateTime {
public:
    enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

    COleDateTime();                       // 0.0, valid
    COleDateTime(double value);           // NOLINT: the value type converts as the class library's does
    COleDateTime(int year, int month, int day, int hour, int minute, int second);

    static COleDateTime GetCurrentTime();

    // Both return 0 on success, 1 when the parts do not make a date (status invalid).
    int SetDateTime(int year, int month, int day, int hour, int minute, int second);
    int SetDate(int year, int month, int day);
    int SetTime(int hour, int minute, int second);
    void SetStatus(DateTimeStatus status) { m_status = status; }
    DateTimeStatus GetStatus() const { return m_status; }

    // -1 (AFX_OLE_DATETIME_ERROR) when the status is not valid.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;   // 1 Sunday .. 7 Saturday
    int GetDayOfYear() const;

    // strftime-style patterns as the deliverables use them: %Y %y %m %d %H %I %M
    // %S %p %A %a %B %b %j %% and %#d style no-padding flags. An invalid value
    // formats as "Invalid DateTime", a null one as "".
    std::string Format(const char* pattern) const;

    double m_dt = 0.0;
    DateTimeStatus m_status = valid;

    bool operator==(const COleDateTime& o) const { return m_status == o.m_status && m_dt == o.m_dt; }
    // In time order, also before 1899-12-30, where -1.75 (18:00) comes after -1.25 (06:00).
    bool operator<(const COleDateTime& o) const;
};
