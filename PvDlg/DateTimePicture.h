#pragma once
// The pictures of the organizer dialogs' date and time pickers: the phone's
// date order with the system's separators, in the form of a Qt display format.
#include "PvDlg/PvDlgApi.h"

#include "Platform/Win/OleDate.h"

#include <QDateTime>
#include <QString>

class QDateTimeEdit;

namespace datepicture {

// What the system's locale says about dates and times.
struct LocaleParts {
    QString dateSeparator;  // at most three characters
    QString timeSeparator;
    bool markerFirst = false; // the AM/PM marker before the time
};
PVDLG_API LocaleParts SystemLocaleParts();

// The picture for a phone date format (1 to 6): the time only, the date only,
// or both.
PVDLG_API QString BuildDateTimePicture(int dateFormat, const LocaleParts& locale, bool timeOnly, bool dateOnly);

// The organizer's dates in the pickers' form and back; an invalid date is an
// invalid picker value.
PVDLG_API QDateTime ToQt(const COleDateTime& t);
PVDLG_API COleDateTime FromQt(const QDateTime& t);

// Gives a dialog's main picker (date only or date and time) and alarm picker
// their pictures. The phone's date order is asked off the GUI thread.
PVDLG_API void SetPickerPictures(QDateTimeEdit& main, QDateTimeEdit& alarm, bool dateOnly, bool online);

} // namespace datepicture
