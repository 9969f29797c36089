#pragma once
// Dates and times as the phone shows them: the date-time pane's pattern and
// the list views' date texts, in the phone's date order with the separators,
// day names and morning and afternoon designators of the user's locale.
#include "PvMain/PvMainApi.h"

#include "Platform/Win/OleDate.h"

#include <string>

// What the texts take from the locale.
struct PVMAIN_API LocaleDates {
    std::string dateSeparator = "/";   // at most 3 characters are used
    std::string timeSeparator = ":";
    std::string am;                     // empty: "AM" after the time
    std::string pm;
    bool designatorFirst = false;
    std::string shortDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::string longDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

    // The user's locale (QLocale's system locale).
    static LocaleDates System();
    // The program's language (a listed LCID): the user's own locale when it is
    // of that language, so its separators stay, else the language's own.
    static LocaleDates OfLanguage(int lcid);
};

// Flags of ListDateText.
constexpr unsigned LISTDATE_DATE = 1;
constexpr unsigned LISTDATE_TIME = 2;
constexpr unsigned LISTDATE_DAYNAME = 4;
constexpr unsigned LISTDATE_SECONDS = 8;

// The date-time pane's pattern (COleDateTime::Format) for date type t at an
// hour of the day (the designator is the morning one below 12).
PVMAIN_API std::string BuildDateTimeFormat(int dateType, int hour, const LocaleDates& locale);

// A list view's date text: the date with the flags' parts in the order of
// date type t (1 and 4 year first, 3 and 6 month first, else day first; 4 to
// 6 with a 12-hour clock).
PVMAIN_API std::string ListDateText(const COleDateTime& date, unsigned flags, int dateType,
                                    const LocaleDates& locale);
