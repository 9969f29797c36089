// The CSV export: one data kind a file, the SIM's items first, then the
// phone's, then the PC's.
#include "PvImportExport/IECSV.h"
#include "PvImportExport/IEController.h"
#include "PvImportExport/IETexts.h"

#include "PvData/Document.h"
#include "Platform/Win/AtomicFile.h"
#include "Platform/Win/MessageBox.h"
#include "Resources/TextIds.h"

#include <cstdio>
#include <vector>

namespace {

using namespace textid;
using ietext::Title;
using ietext::Ansi;

csv::Row Titles(std::initializer_list<unsigned> ids)
{
    csv::Row row;
    for (unsigned id : ids)
        row.push_back(Title(id));
    return row;
}

using Getter = void (CPvDoc::*)(STORAGE, std::vector<CPvItem*>&) const;

// What the document holds of a kind, the SIM's items first, then the phone's,
// then the PC's, each in the document's order.
std::vector<const CPvItem*> InExportOrder(const CPvDoc* doc, Getter get)
{
    std::vector<const CPvItem*> items;
    if (!doc)
        return items;
    for (STORAGE store : {STORAGE_SIM, STORAGE_PHONE, STORAGE_PC}) {
        std::vector<CPvItem*> part;
        (doc->*get)(store, part);
        items.insert(items.end(), part.begin(), part.end());
    }
    return items;
}

// The whole file in one step, so a failed write leaves no part of a file and
// the old one as it was.
void WriteExport(const std::string& path, const std::string& content, bool nothingToExport)
{
    if (!WriteFileAtomically(path, content)) {
        AfxMessageBox2(IDS_IE_FILE_NOT_CREATED, MB_OK | MB_ICONERROR);
        return;
    }
    if (nothingToExport)
        AfxMessageBox2(IDS_NO_PHONEBOOK_TO_EXPORT, MB_OK);
}

// The type code of a message: the received, stored and sent states fold
// their "PRO" twins in; "ALL" is 4; anything else has no code.
const char* SmsTypeCell(SMSTYPE type)
{
    switch (type) {
    case SMSTYPE_REC_UNREAD: case SMSTYPE_PRO_UNREAD: return "0";
    case SMSTYPE_REC_READ: case SMSTYPE_PRO_READ: return "1";
    case SMSTYPE_STO_UNSENT: case SMSTYPE_PRO_UNSENT: return "2";
    case SMSTYPE_STO_SENT: case SMSTYPE_PRO_SENT: return "3";
    case SMSTYPE_ALL: return "4";
    }
    return "";
}

// "2005-08-05-09-03"; an unset time is an empty cell. A time that is not a
// date is written with -1 in every place, which reads back as not a date
// (an empty cell would read back as the time of the import).
std::string SmsTimeCell(const COleDateTime& time)
{
    if (time.GetStatus() == COleDateTime::null)
        return "";
    if (time.GetStatus() != COleDateTime::valid)
        return csv::OrganizerDateCell(time);
    char cell[32];
    std::snprintf(cell, sizeof cell, "%04d-%02d-%02d-%02d-%02d", time.GetYear(), time.GetMonth(), time.GetDay(),
                  time.GetHour(), time.GetMinute());
    return cell;
}

} // namespace

CIECSV::CIECSV()
{
    Clear();
}

CIECSV::~CIECSV() = default;

void CIECSV::CSVExport()
{
    if (!m_controller)
        return;
    switch (m_controller->GetCategoryInfo()) {
    case IECATEGORY_PHONEBOOK: ExPhonebook(); break;
    case IECATEGORY_SMS: ExSMS(); break;
    case IECATEGORY_ANNIVERSARY:
    case IECATEGORY_SCHEDULE:
    case IECATEGORY_TODO:
    case IECATEGORY_RESERVEDCALL: ExOrganizer(m_controller->GetCategoryInfo()); break;
    default: break;
    }
}

void CIECSV::ExPhonebook()
{
    std::string out;
    csv::AppendRow(out, Titles({IDS_COLUMN_NAME, IDS_COLUMN_MOBILE, IDS_COLUMN_HOME, IDS_COLUMN_OFFICE,
                                IDS_COLUMN_FAX, IDS_COLUMN_OTHER, IDS_CSV_EMAIL, IDS_CSV_URL, IDS_CSV_MEMO}));
    std::vector<const CPvItem*> items = InExportOrder(m_controller->GetDocument(), &CPvDoc::GetPhonebookData);
    for (const CPvItem* item : items) {
        const auto* e = dynamic_cast<const CPhonebookItem*>(item);
        if (!e)
            continue;
        csv::AppendRow(out, {Ansi(e->GetName()), e->GetPhone(), e->GetHome(), e->GetOffice(), e->GetFax(),
                             e->GetOther(), Ansi(e->GetEmail()), Ansi(e->GetURL()), Ansi(e->GetMemo())});
    }
    WriteExport(m_controller->GetPathInfo(), out, items.empty());
}

void CIECSV::ExSMS()
{
    std::string out;
    csv::AppendRow(out, Titles({IDS_COLUMN_NAME, IDS_COLUMN_MOBILE, IDS_CSV_DATE, IDS_CSV_MESSAGE, IDS_CSV_TYPE}));
    // Parts of concatenated messages and WAP pushes count as something to
    // export, but have no row.
    std::vector<const CPvItem*> items = InExportOrder(m_controller->GetDocument(), &CPvDoc::GetMsgServiceData);
    for (const CPvItem* item : items) {
        const auto* m = dynamic_cast<const CSMSItem*>(item);
        if (!m || dynamic_cast<const CEMSItem*>(item))
            continue;
        std::string name;
        if (!m->GetPhone().GetName(name))
            name.clear();
        csv::AppendRow(out, {Ansi(name), m->GetPhone(), SmsTimeCell(m->GetTime()), Ansi(m->GetMessage()),
                             SmsTypeCell(m->GetType())});
    }
    WriteExport(m_controller->GetPathInfo(), out, items.empty());
}

namespace {

const char* Flag(bool on)
{
    return on ? "1" : "0";
}

// The row of one organizer item, when it is of the kind the category names.
bool OrganizerRow(int category, const CPvItem& item, csv::Row& row)
{
    using csv::OrganizerDateCell;
    switch (category) {
    case IECATEGORY_SCHEDULE:
    case IECATEGORY_ANNIVERSARY: {
        const auto* note = category == IECATEGORY_SCHEDULE
                               ? static_cast<const COrganizerNoteItem*>(dynamic_cast<const CScheduleItem*>(&item))
                               : dynamic_cast<const CAnniversaryItem*>(&item);
        if (!note)
            return false;
        row = {category == IECATEGORY_SCHEDULE ? "1" : "2", OrganizerDateCell(note->GetDate()),
               OrganizerDateCell(note->GetAlarmTime()), note->GetSubject(), Flag(note->GetAlarmFlag()),
               note->GetMemo()};
        return true;
    }
    case IECATEGORY_RESERVEDCALL: {
        const auto* call = dynamic_cast<const CReservedCallItem*>(&item);
        if (!call)
            return false;
        row = {"3", OrganizerDateCell(call->GetDate()), OrganizerDateCell(call->GetAlarmTime()), call->GetName(),
               call->GetPhone(), Flag(call->GetAlarmFlag()), call->GetMemo()};
        return true;
    }
    case IECATEGORY_TODO: {
        const auto* todo = dynamic_cast<const CToDoListItem*>(&item);
        if (!todo)
            return false;
        const unsigned level = todo->GetLevel() == TODOLEVEL_0   ? IDS_CSV_LEVEL_0
                               : todo->GetLevel() == TODOLEVEL_2 ? IDS_CSV_LEVEL_2
                                                                 : IDS_CSV_LEVEL_1;
        row = {"4",
               Title(todo->GetEnable() ? IDS_CSV_ENABLED : IDS_CSV_DISABLED),
               Title(todo->GetState() ? IDS_CSV_STATE_DONE : IDS_CSV_STATE_OPEN),
               Title(level),
               Title(todo->GetUntilDateState() ? IDS_CSV_UNTIL_SET : IDS_CSV_UNTIL_CLEAR),
               OrganizerDateCell(todo->GetWriteDate()),
               OrganizerDateCell(todo->GetDoneDate()),
               OrganizerDateCell(todo->GetUntilDate()),
               todo->GetSubject(),
               Flag(todo->GetAlarmFlag()),
               todo->GetMemo()};
        return true;
    }
    }
    return false;
}

} // namespace

void CIECSV::ExOrganizer(int category)
{
    std::string out;
    switch (category) {
    case IECATEGORY_SCHEDULE:
    case IECATEGORY_ANNIVERSARY:
        csv::AppendRow(out, Titles({IDS_CSV_TYPE, IDS_CSV_DATE, IDS_CSV_ALARM_TIME, IDS_CSV_SUBJECT, IDS_CSV_ALARM,
                                    IDS_CSV_MEMO}));
        break;
    case IECATEGORY_RESERVEDCALL:
        csv::AppendRow(out, Titles({IDS_CSV_TYPE, IDS_CSV_DATE, IDS_CSV_ALARM_TIME, IDS_CSV_SUBJECT,
                                    IDS_COLUMN_MOBILE, IDS_CSV_ALARM, IDS_CSV_MEMO}));
        break;
    default:
        csv::AppendRow(out, Titles({IDS_CSV_TYPE, IDS_CSV_TODO_ENABLE, IDS_CSV_TODO_STATE, IDS_CSV_TODO_LEVEL,
                                    IDS_CSV_TODO_UNTIL_STATE, IDS_CSV_DATE, IDS_CSV_TODO_DONE_DATE,
                                    IDS_CSV_ALARM_TIME, IDS_CSV_SUBJECT, IDS_CSV_ALARM, IDS_CSV_MEMO}));
        break;
    }
    // Every organizer item counts as something to export; those of the other
    // kinds have no row in this file. Organizer texts stay UTF-8.
    std::vector<const CPvItem*> items = InExportOrder(m_controller->GetDocument(), &CPvDoc::GetOrganizerData);
    csv::Row row;
    for (const CPvItem* item : items) {
        if (OrganizerRow(category, *item, row))
            csv::AppendRow(out, row);
    }
    WriteExport(m_controller->GetPathInfo(), out, items.empty());
}
