/*
 * Turns calendar parts into day-count doubles and back, and formats them as text. combine checks
 * the parts and builds a value, while split takes one apart; both go through day numbers counted
 * from 1970-01-01, which kEpoch shifts to the OLE base. The getters and Format run split on m_dt
 * at each call, so no parts are cached that could go stale when m_dt or the status is changed
 * directly.
 */
#include "Platform/Win/OleDate.h"

#include <cmath>
#include <cstdio>
#include <ctime>

// The value counts days from 1899-12-30. Its whole part (toward zero) is the day
// and the fraction of its absolute value the time of that day, so -1.25 is six
// in the morning of 1899-12-29, not the evening before. Parts are taken to the
// nearest second. Dates run from 0100-01-01 to 9999-12-31.

namespace {

constexpr int kErrorPart = -1;
constexpr int kMinYear = 100;
constexpr int kMaxYear = 9999;
constexpr double kSecondsPerDay = 86400.0;
constexpr long kSecondsPerDayWhole = 86400;

const char* const kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

bool isLeap(long year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : days[month - 1];
}

// Days from 1970-01-01 of a date of the proleptic Gregorian calendar, and back.
long daysFromCivil(long y, int m, int d)
{
    // Years are counted from March here, so the leap day falls at the very end: 2000-02-29 becomes
    // day 365 (from 0) of year 1999.
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 years, 719468 the days from 0000-03-01 to 1970-01-01.
    // For 1970-01-01 the era is 4 and doe 135080, and 584388 + 135080 - 719468 gives 0.
    return era * 146097 + doe - 719468;
}

void civilFromDays(long z, long& y, int& m, int& d)
{
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    // The corrections take out the leap days before dividing by 365. On the last day of an era,
    // doe 146096, this is (146096 - 100 + 4 - 1) / 365 = 399; without them it would be 400, a year
    // too far.
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts months from March as 0, so 10 and 11 are January and February, which belong to the
    // next calendar year.
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

// This is -25569. It must stay above the next two constants, which are computed from it in order
// of declaration.
const long kEpoch = daysFromCivil(1899, 12, 30);
const long kFirstDay = daysFromCivil(kMinYear, 1, 1) - kEpoch;
const long kLastDay = daysFromCivil(kMaxYear, 12, 31) - kEpoch;

struct Parts {
    int year, month, day, hour, minute, second;
    int dayOfWeek;   // 1 Sunday .. 7 Saturday
    int dayOfYear;   // 1 ..
};

// Writes p only when it returns true. For -1.25 the whole part is -1 and the fraction 0.25 gives
// 21600 seconds, hence 06:00 on 1899-12-29.
bool split(double value, Parts& p)
{
    // NaN would pass both range comparisons below and reach the cast to long, which is undefined
    // for it.
    if (!std::isfinite(value))
        return false;
    const double whole = std::trunc(value);
    if (whole < static_cast<double>(kFirstDay) || whole > static_cast<double>(kLastDay))
        return false;
    long days = static_cast<long>(whole);
    // The time of day is rounded, not the value: before 1899-12-30 the value
    // grows away from the day's midnight, so rounding it would carry a time just
    // before midnight back to the start of the day before instead of forward.
    long seconds = std::lround(std::fabs(value - whole) * kSecondsPerDay);
    // Rounding can reach a full day: 0.999999 gives 86400 seconds and becomes 1899-12-31 00:00. On
    // the last day there is no next one, so such a value is refused.
    if (seconds == kSecondsPerDayWhole) {
        seconds = 0;
        if (++days > kLastDay)
            return false;
    }

    long year = 0;
    civilFromDays(days + kEpoch, year, p.month, p.day);
    p.year = static_cast<int>(year);
    p.hour = static_cast<int>(seconds / 3600);
    p.minute = static_cast<int>(seconds / 60 % 60);
    p.second = static_cast<int>(seconds % 60);
    // 1899-12-30 was a Saturday.
    p.dayOfWeek = static_cast<int>(((days % 7) + 7 + 6) % 7) + 1;
    p.dayOfYear = static_cast<int>(days + kEpoch - daysFromCivil(year, 1, 1)) + 1;
    return true;
}

bool combine(int year, int month, int day, int hour, int minute, int second, double& value)
{
    // The month must be tested before daysInMonth, which uses it as a table index. On failure
    // `value` is left alone.
    if (year < kMinYear || year > kMaxYear || month < 1 || month > 12 || day < 1
        || day > daysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0
        || second > 59)
        return false;
    const long days = daysFromCivil(year, month, day) - kEpoch;
    const double time = (hour * 3600.0 + minute * 60.0 + second) / kSecondsPerDay;
    // Before the base day the time is subtracted, to grow the absolute value: 1899-12-29 06:00 is
    // -1 - 0.25 = -1.25. Day 0 takes the first branch, so 1899-12-30 06:00 is 0.25.
    value = days >= 0 ? days + time : days - time;
    return true;
}

// The value on a scale that grows with time: the day's number plus the time of day.
double timeOrder(double value)
{
    // -1.75 maps to -0.25 and -1.25 to -0.75, which puts 18:00 after 06:00 of the same day.
    const double day = std::trunc(value);
    return day + std::fabs(value - day);
}

void appendNumber(std::string& out, int value, int width, bool pad)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*d", pad ? width : 1, value);
    out += buffer;
}

} // namespace

COleDateTime::COleDateTime() = default;

COleDateTime::COleDateTime(double value) : m_dt(value), m_status(valid) {}

COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second)
{
    SetDateTime(year, month, day, hour, minute, second);
}

COleDateTime COleDateTime::GetCurrentTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return COleDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                        local.tm_sec);
}

int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second)
{
    double value = 0.0;
    if (combine(year, month, day, hour, minute, second, value)) {
        m_dt = value;
        m_status = valid;
        return 0;
    }
    // m_dt keeps its earlier value, so only the status and the return code tell of the failure.
    m_status = invalid;
    return 1;
}

int COleDateTime::SetDate(int year, int month, int day)
{
    return SetDateTime(year, month, day, 0, 0, 0);
}

int COleDateTime::SetTime(int hour, int minute, int second)
{
    // A time alone sits on day 0, so 18:00 is stored as 0.75. Any date held before is replaced,
    // not combined with the time.
    return SetDateTime(1899, 12, 30, hour, minute, second);
}

bool COleDateTime::operator<(const COleDateTime& o) const
{
    // Only m_dt is compared; the status has no part in the order.
    return timeOrder(m_dt) < timeOrder(o.m_dt);
}

// Defines one getter per part. split also refuses a value that is not finite or is out of range,
// so -1 can come back while GetStatus still says valid.
#define OLE_DATE_PART(name, field)            \
    int COleDateTime::name() const            \
    {                                         \
        Parts p{};                            \
        if (m_status != valid || !split(m_dt, p)) \
            return kErrorPart;                \
        return p.field;                       \
    }

OLE_DATE_PART(GetYear, year)
OLE_DATE_PART(GetMonth, month)
OLE_DATE_PART(GetDay, day)
OLE_DATE_PART(GetHour, hour)
OLE_DATE_PART(GetMinute, minute)
OLE_DATE_PART(GetSecond, second)
OLE_DATE_PART(GetDayOfWeek, dayOfWeek)
OLE_DATE_PART(GetDayOfYear, dayOfYear)

#undef OLE_DATE_PART

std::string COleDateTime::Format(const char* pattern) const
{
    if (m_status == null)
        return {};
    Parts p{};
    if (m_status != valid || !split(m_dt, p))
        return "Invalid DateTime";
    std::string out;
    if (pattern == nullptr)
        return out;
    for (const char* c = pattern; *c != '\0'; ++c) {
        if (*c != '%') {
            out += *c;
            continue;
        }
        // Kept so that an unknown pattern can be copied whole, with its % and any # flag.
        const char* start = c;
        bool pad = true;
        if (c[1] == '#') {
            pad = false;
            ++c;
        }
        // Hours 0 and 12 both show as 12, and 13 as 1.
        const int hour12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
        switch (*++c) {
        case 'Y': appendNumber(out, p.year, 4, pad); break;
        case 'y': appendNumber(out, p.year % 100, 2, pad); break;
        case 'm': appendNumber(out, p.month, 2, pad); break;
        case 'd': appendNumber(out, p.day, 2, pad); break;
        case 'H': appendNumber(out, p.hour, 2, pad); break;
        case 'I': appendNumber(out, hour12, 2, pad); break;
        case 'M': appendNumber(out, p.minute, 2, pad); break;
        case 'S': appendNumber(out, p.second, 2, pad); break;
        case 'j': appendNumber(out, p.dayOfYear, 3, pad); break;
        case 'p': out += p.hour < 12 ? "AM" : "PM"; break;
        case 'A': out += kDayNames[p.dayOfWeek - 1]; break;
        case 'a': out += std::string(kDayNames[p.dayOfWeek - 1], 3); break;
        case 'B': out += kMonthNames[p.month - 1]; break;
        case 'b': out += std::string(kMonthNames[p.month - 1], 3); break;
        case '%': out += '%'; break;
        case '\0':
            // A lone % at the end stands as it is.
            out.append(start, c);
            // c is on the terminator here; going round the loop again would step past the end of
            // the pattern.
            return out;
        default:
            // Patterns the deliverables do not use stand as they are.
            out.append(start, c + 1);
        }
    }
    return out;
}
