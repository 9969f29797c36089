/*
 * Builds Qt display formats for the organizer pickers and converts their dates. SetPickerPictures
 * obtains the date format in a job, adds the system's separators and gives the main picker a date
 * with or without time and the alarm picker a time only. Any failure to get the phone's format
 * leaves the default order.
 */
#include "PvDlg/DateTimePicture.h"

#include "PvData/DataInterface.h"
#include "Platform/Ui/JobRunner.h"

#include <QDateTimeEdit>
#include <QLocale>

namespace datepicture {

namespace {

// Literal text in a display format: quoted, a quote doubled.
QString Quoted(const QString& text)
{
    QString q = text;
    q.replace(u'\'', QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

// The first run of characters of a locale format that are no field letters.
QString SeparatorOf(const QString& format, const QString& fallback)
{
    // Stops at the first letter or quote after a separator has begun: "d. M. yyyy" collects ". ",
    // which is trimmed to ".".
    QString separator;
    bool inside = false;
    for (QChar c : format) {
        if (c.isLetter() || c == u'\'') {
            if (inside)
                break;
            continue;
        }
        inside = true;
        separator += c;
    }
    // A separator made only of blanks is kept, since trimming would leave nothing.
    separator = separator.trimmed().isEmpty() ? separator : separator.trimmed();
    if (separator.isEmpty())
        separator = fallback;
    return separator.left(3);
}

} // namespace

LocaleParts SystemLocaleParts()
{
    const QLocale locale = QLocale::system();
    LocaleParts parts;
    parts.dateSeparator = SeparatorOf(locale.dateFormat(QLocale::ShortFormat), QStringLiteral("/"));
    const QString time = locale.timeFormat(QLocale::ShortFormat);
    parts.timeSeparator = SeparatorOf(time, QStringLiteral(":"));
    // Qt writes the AM/PM field as "AP" or "ap", so a leading A in either case means the marker
    // comes first.
    parts.markerFirst = time.startsWith(u'A', Qt::CaseInsensitive);
    return parts;
}

QString BuildDateTimePicture(int dateFormat, const LocaleParts& locale, bool timeOnly, bool dateOnly)
{
    const QString t = Quoted(locale.timeSeparator);
    const QString d = Quoted(locale.dateSeparator);
    // Date formats 4 to 6 are the 12-hour ones.
    QString time;
    // Qt's "hh" counts to 12 only with an AP field beside it, while "HH" is the 24-hour form.
    // Format 5 with ":" and a trailing marker gives hh':'mm AP.
    if (dateFormat >= 4 && dateFormat <= 6)
        time = locale.markerFirst ? "AP hh" + t + "mm" : "hh" + t + "mm AP";
    else
        time = "HH" + t + "mm";
    if (timeOnly)
        return time;
    QString date;
    QString gap = QStringLiteral(" ");
    // Formats 4 to 6 repeat the date orders of 1 to 3; any other number falls to day, month, year.
    switch (dateFormat) {
    case 1:
    case 4:
        date = "yyyy" + d + "MM" + d + "dd";
        gap = QStringLiteral("  ");
        break;
    case 3:
    case 6: date = "MM" + d + "dd" + d + "yyyy"; break;
    default: date = "dd" + d + "MM" + d + "yyyy"; break;
    }
    return dateOnly ? date : date + gap + time;
}

QDateTime ToQt(const COleDateTime& t)
{
    // A null date has a status other than valid too, so it also becomes an invalid QDateTime.
    if (t.GetStatus() != COleDateTime::valid)
        return QDateTime();
    return QDateTime(QDate(t.GetYear(), t.GetMonth(), t.GetDay()), QTime(t.GetHour(), t.GetMinute(), t.GetSecond()));
}

COleDateTime FromQt(const QDateTime& t)
{
    if (!t.isValid()) {
        COleDateTime invalid;
        invalid.SetStatus(COleDateTime::invalid);
        return invalid;
    }
    return COleDateTime(t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(),
                        t.time().second());
}

void SetPickerPictures(QDateTimeEdit& main, QDateTimeEdit& alarm, bool dateOnly, bool online)
{
    // The phone's date order may still have to be asked: not on this thread.
    int dateFormat = GSM_DATEFMT_DMY;
    try {
        ui::CJobRunner runner;
        runner.Run([&](ui::CJob&) { dateFormat = online ? GetPhoneDateFormat() : GSM_DATEFMT_DMY; });
    } catch (...) {
    }
    const auto locale = SystemLocaleParts();
    main.setDisplayFormat(BuildDateTimePicture(dateFormat, locale, false, dateOnly));
    alarm.setDisplayFormat(BuildDateTimePicture(dateFormat, locale, true, false));
}

} // namespace datepicture
