#include "PvDlg/DateTimePicture.h"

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
    parts.markerFirst = time.startsWith(u'A', Qt::CaseInsensitive);
    return parts;
}

QString BuildDateTimePicture(int dateFormat, const LocaleParts& locale, bool timeOnly, bool dateOnly)
{
    const QString t = Quoted(locale.timeSeparator);
    const QString d = Quoted(locale.dateSeparator);
    // Date formats 4 to 6 are the 12-hour ones.
    QString time;
    if (dateFormat >= 4 && dateFormat <= 6)
        time = locale.markerFirst ? "AP hh" + t + "mm" : "hh" + t + "mm AP";
    else
        time = "HH" + t + "mm";
    if (timeOnly)
        return time;
    QString date;
    QString gap = QStringLiteral(" ");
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

} // namespace datepicture
