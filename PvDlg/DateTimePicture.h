#pragma once
// The pictures of the organizer dialogs' date and time pickers: the phone's
// date order with the system's separators, in the form of a Qt display format.
#include "PvDlg/PvDlgApi.h"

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

} // namespace datepicture
