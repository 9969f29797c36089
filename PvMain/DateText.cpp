/*
 * Turns a phone date type and the texts of a locale into format patterns, and for the lists into
 * finished date texts. LocaleDates takes its separators, day names and designators from Qt, and
 * both builders work from that record alone. Locale texts pass through Literal before they join a
 * pattern, so that formatting prints them unchanged. The builders share the rules for date order
 * and clock but differ in the year: four digits for the pane, two for the lists.
 */
#include "PvMain/DateText.h"

#include "PvMain/Languages.h"

#include <QLocale>

namespace {

// A locale text placed in a pattern: at most n characters, a percent sign kept
// as one.
std::string Literal(const std::string& text, size_t n)
{
    // The cut counts QString units and not bytes, so an accented letter is not split in its UTF-8
    // form. It comes before the doubling, which keeps a "%%" pair whole.
    const QString cut = QString::fromStdString(text).left(static_cast<qsizetype>(n));
    std::string out;
    for (char c : cut.toStdString()) {
        out += c;
        if (c == '%')
            out += '%';
    }
    return out;
}

bool TwelveHour(int t)
{
    return t >= 4 && t <= 6;
}

std::string Designator(int hour, const LocaleDates& locale, bool* first)
{
    // Hour 11 takes the morning text and 12 the afternoon one, so noon is PM and midnight, hour 0,
    // is AM.
    const std::string& own = hour < 12 ? locale.am : locale.pm;
    if (own.empty()) {
        *first = false;   // the English designator goes after the time
        return hour < 12 ? "AM" : "PM";
    }
    *first = locale.designatorFirst;
    return Literal(own, 8);
}

// A separator from a locale format: the first run of characters that are
// neither pattern letters nor quotes.
std::string SeparatorOf(const QString& format, const char* fallback)
{
    // "dd.MM.yy" skips the letters, takes the point and stops at M. "d. M. yyyy" collects a point
    // and a space.
    QString sep;
    bool started = false;
    for (QChar c : format) {
        const bool pattern = c.isLetter() || c == u'\'';
        if (!pattern) {
            sep += c;
            started = true;
        } else if (started) {
            break;
        }
    }
    // Blanks around a separator go, so ". " becomes "."; a separator of nothing but blanks is
    // kept, as in "dd MM yyyy".
    sep = sep.trimmed().isEmpty() ? sep : sep.trimmed();
    return sep.isEmpty() ? fallback : sep.toStdString();
}

} // namespace

namespace {

LocaleDates DatesOf(const QLocale& locale)
{
    LocaleDates out;
    out.dateSeparator = SeparatorOf(locale.dateFormat(QLocale::ShortFormat), "/");
    out.timeSeparator = SeparatorOf(locale.timeFormat(QLocale::ShortFormat), ":");
    out.am = locale.amText().toStdString();
    out.pm = locale.pmText().toStdString();
    const QString time = locale.timeFormat(QLocale::ShortFormat);
    // A format such as "AP h:mm" starts with the designator's letter and "h:mm AP" does not.
    out.designatorFirst = time.startsWith(u'a', Qt::CaseInsensitive);
    for (int d = 0; d < 7; ++d) {
        const int qtDay = d == 0 ? 7 : d;   // Qt counts from Monday 1 to Sunday 7
        out.shortDayNames[d] = locale.dayName(qtDay, QLocale::ShortFormat).toStdString();
        out.longDayNames[d] = locale.dayName(qtDay, QLocale::LongFormat).toStdString();
    }
    return out;
}

} // namespace

LocaleDates LocaleDates::System()
{
    return DatesOf(QLocale());
}

LocaleDates LocaleDates::OfLanguage(int lcid)
{
    const QLocale system = QLocale::system();
    // The C locale names no user language, so it is passed over even if its name should match.
    if (system.language() != QLocale::C && LanguageIdOfLocaleName(system.name().toStdString()) == lcid)
        return DatesOf(system);
    return DatesOf(QLocale(QString::fromLatin1(LocaleNameOfLanguage(lcid))));
}

std::string BuildDateTimeFormat(int t, int hour, const LocaleDates& locale)
{
    const std::string ds = Literal(locale.dateSeparator, 3);
    const std::string ts = Literal(locale.timeSeparator, 3);
    std::string time;
    if (!TwelveHour(t)) {
        time = "%H" + ts + "%M";
    } else {
        // Type 4 at hour 9 with "-" and ":" and no locale designator gives "%Y-%m-%d %I:%M AM".
        // The designator is fixed text chosen from the hour, so the pattern suits that half of the
        // day alone.
        bool first = false;
        const std::string designator = Designator(hour, locale, &first);
        time = first ? designator + " %I" + ts + "%M" : "%I" + ts + "%M " + designator;
    }
    if (t == 1 || t == 4)
        return "%Y" + ds + "%m" + ds + "%d " + time;
    if (t == 3 || t == 6)
        return "%m" + ds + "%d" + ds + "%Y " + time;
    return "%d" + ds + "%m" + ds + "%Y " + time;
}

std::string ListDateText(const COleDateTime& date, unsigned flags, int t, const LocaleDates& locale)
{
    if (date.GetStatus() != COleDateTime::valid)
        return std::string();   // an invalid or missing date shows nothing
    const std::string ds = Literal(locale.dateSeparator, 3);
    const std::string ts = Literal(locale.timeSeparator, 3);
    std::string pattern;
    if (flags & LISTDATE_DATE) {
        if (t == 1 || t == 4)
            pattern = "%y" + ds + "%m" + ds + "%d";
        else if (t == 3 || t == 6)
            pattern = "%m" + ds + "%d" + ds + "%y";
        else
            pattern = "%d" + ds + "%m" + ds + "%y";
        // GetDayOfWeek counts from Sunday as 1, while the names start with Sunday at 0. The day
        // name belongs to the date part: without LISTDATE_DATE its flag has no effect.
        if (flags & LISTDATE_DAYNAME)
            pattern += " " + Literal(locale.shortDayNames[date.GetDayOfWeek() - 1], 16);
    }
    if (flags & LISTDATE_TIME) {
        // The space is needed only between a date and a time; a time alone starts without one.
        if (!pattern.empty())
            pattern += " ";
        const bool seconds = flags & LISTDATE_SECONDS;
        const std::string clock = seconds ? ts + "%M" + ts + "%S" : ts + "%M";
        if (!TwelveHour(t)) {
            pattern += "%H" + clock;
        } else {
            bool first = false;
            const std::string designator = Designator(date.GetHour(), locale, &first);
            pattern += first ? designator + " %I" + clock : "%I" + clock + " " + designator;
        }
    }
    // Flags 3 with type 3, "/" and ":" arrive here as "%m/%d/%y %H:%M".
    return date.Format(pattern.c_str());
}
