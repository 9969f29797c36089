#pragma once
// The OLE time-span value type: a span in days as a double, with a status, read
// back in whole days, hours, minutes and seconds (rounded to the second).
#include <cmath>

class COleDateTimeSpan {
public:
    enum DateTimeSpanStatus { valid = 0, invalid = 1, null = 2 };

    COleDateTimeSpan() = default;   // 0, valid
    COleDateTimeSpan(long days, int hours, int minutes, int seconds) { SetDateTimeSpan(days, hours, minutes, seconds); }

    void SetDateTimeSpan(long days, int hours, int minutes, int seconds)
    {
        m_span = static_cast<double>(days) + hours / 24.0 + minutes / 1440.0 + seconds / 86400.0;
        m_status = valid;
    }
    DateTimeSpanStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeSpanStatus status) { m_status = status; }

    double GetTotalSeconds() const { return std::round(m_span * 86400.0); }
    long GetDays() const { return static_cast<long>(GetTotalSeconds() / 86400.0); }
    int GetHours() const { return Part(3600, 24); }
    int GetMinutes() const { return Part(60, 60); }
    int GetSeconds() const { return Part(1, 60); }

    double m_span = 0.0;
    DateTimeSpanStatus m_status = valid;

    bool operator==(const COleDateTimeSpan& o) const { return m_status == o.m_status && m_span == o.m_span; }

private:
    // The part of the whole seconds in units of `unit`, below `range` (sign kept).
    int Part(long unit, long range) const
    {
        const long long total = static_cast<long long>(GetTotalSeconds());
        return static_cast<int>((total / unit) % range);
    }
};
