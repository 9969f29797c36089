#pragma once
// The import of an Access file's contacts (table "pc") or messages (table
// "SMS") into new items of the PC store. Columns are taken by ordinal, so only
// the order of a table's columns matters, never their names.
#include "PvImportExport/PvImportExportApi.h"

#include "PvData/Phonebook.h"
#include "PvData/Sms.h"
#include "Platform/Jet/AccessFile.h"
#include "Platform/Win/Window.h"

#include <memory>
#include <string>

namespace accessimport {

constexpr const char* kPhonebookTable = "pc";
constexpr const char* kSmsTable = "SMS";
constexpr int kPhonebookColumns = 11;
constexpr int kSmsColumns = 9;
constexpr int kSmsTextLength = 160;

// The box of every file or row that cannot be read.
constexpr const char* kInvalidFormatText = "Invalid Format";
constexpr const char* kInvalidFormatCaption = "DB open fail";

// The PC store's phonebook limits the import cuts to: name 20 and memo 50
// UTF-8 bytes, numbers 40, e-mail 50 characters.
constexpr GSM_PB_RESTRICTION kPcLimits{0, 0, 20, 40, 50, 50, 50};

// The contact of the current row of a "pc" table, a new PC item with the id.
PVIMPORTEXPORT_API std::unique_ptr<CPhonebookItem> PhonebookFromRow(const CAccessTable& table,
                                                                    const GSM_PB_RESTRICTION& limits, long id = -1);
// The message of the current row of an "SMS" table; null when its status word
// is none the import knows (the row is skipped).
PVIMPORTEXPORT_API std::unique_ptr<CSMSItem> SmsFromRow(const CAccessTable& table, const GSM_PB_RESTRICTION& limits,
                                                        long id = -1);
// "year/month/day,hour:minute:second"; not a date when a part is missing or
// not a number, or the parts make no date.
PVIMPORTEXPORT_API COleDateTime SmsTimeFromText(const std::string& text);

// The import of a table already open: the phonebook (0) from a "pc" table,
// the SMS (1) from an "SMS" table. A table narrower than its layout is
// refused with the "Invalid Format" box and nothing imported.
PVIMPORTEXPORT_API void ImportTable(CAccessTable& table, int category, HWND progress);

} // namespace accessimport

// Opens the file, reads the kind's table and imports it; every failure is told
// to the user. Progress goes to the window given (none: no reports).
PVIMPORTEXPORT_API void GSM2mdbImport(const std::string& path, int category, HWND progress);
