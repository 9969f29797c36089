// The CSV import: the file read by the cell grammar, its columns found by
// their titles, one new PC item per row.
#include "PvImportExport/IECSV.h"
#include "PvImportExport/IEController.h"
#include "PvImportExport/IETexts.h"

#include "PvData/Organizer.h"
#include "PvData/Phonebook.h"
#include "PvData/Sms.h"
#include "Platform/Win/MessageBox.h"
#include "Resources/TextIds.h"

#include <fstream>
#include <iterator>
#include <memory>

namespace {

using namespace textid;
using ietext::Title;
using ietext::Utf8;

// The cells of one row at the mapped positions. A column the file lacks (-1)
// is no cell; a row that ends before a position reads an empty cell there.
class Cells {
public:
    // Keeps references to the row and the position table and copies neither, so a Cells must not
    // outlive them. ImportRows makes one as a temporary for a single call and removes the row only
    // after that call has returned.
    Cells(const csv::Row& row, const int* positions) : m_row(row), m_pos(positions) {}
    bool Has(CIECSV::Column c) const { return m_pos[c] >= 0; }
    const std::string& operator[](CIECSV::Column c) const
    {
        // Static because the operator returns a reference: the empty string has to live on after
        // the call.
        static const std::string empty;
        int p = m_pos[c];
        // The position is tested against this row's own length because a row may be shorter than
        // the header. With position 5 and a row of three cells the result is the empty string, the
        // same as for a missing column, so only Has tells the two apart.
        return p >= 0 && static_cast<size_t>(p) < m_row.size() ? m_row[p] : empty;
    }

private:
    const csv::Row& m_row;
    const int* m_pos;
};

// A text field is set only when its column was found, so a missing column keeps what the
// constructor gave, while an empty cell in a found column does overwrite it. The text cells go
// through Utf8 here, unlike those of the organizer kinds.
std::unique_ptr<CPvItem> PhonebookItem(const Cells& cells, long id)
{
    auto item = std::make_unique<CPhonebookItem>(STORAGE_PC, id);
    using C = CIECSV;
    if (cells.Has(C::ColName)) item->SetName(Utf8(cells[C::ColName]));
    // An empty number cell leaves the entry without that number (and without
    // a number type, as an entry typed by hand has it).
    static const std::pair<CIECSV::Column, void (CPhonebookItem::*)(const CTelephone&, long)> numbers[] = {
        {C::ColNumber, &CPhonebookItem::SetPhone}, {C::ColHome, &CPhonebookItem::SetHome},
        {C::ColOffice, &CPhonebookItem::SetOffice}, {C::ColFax, &CPhonebookItem::SetFax},
        {C::ColOther, &CPhonebookItem::SetOther},
    };
    // No Has test is needed: a missing column reads as an empty cell, which makes an empty number,
    // and that is skipped. The -1 is the number type handed over with each number, as the file's
    // columns carry none.
    for (const auto& [column, set] : numbers) {
        CTelephone number(cells[column]);
        if (!number.empty())
            ((*item).*set)(number, -1);
    }
    if (cells.Has(C::ColEmail)) item->SetEmail(Utf8(cells[C::ColEmail]));
    if (cells.Has(C::ColURL)) item->SetURL(Utf8(cells[C::ColURL]));
    if (cells.Has(C::ColMemo)) item->SetMemo(Utf8(cells[C::ColMemo]));
    return item;
}

// The type codes of the file; a cell that is none of them leaves the new
// message's own type (stored unsent).
bool SmsTypeFromCell(const std::string& cell, SMSTYPE& type)
{
    // The whole cell is compared, so "1" gives SMSTYPE_REC_READ while "01" or "1 " matches
    // nothing. On no match the function returns false and leaves type unwritten.
    static const std::pair<const char*, SMSTYPE> codes[] = {
        {"0", SMSTYPE_REC_UNREAD}, {"1", SMSTYPE_REC_READ}, {"2", SMSTYPE_STO_UNSENT},
        {"3", SMSTYPE_STO_SENT},   {"4", SMSTYPE_ALL},
    };
    for (const auto& [code, value] : codes) {
        if (cell == code) {
            type = value;
            return true;
        }
    }
    return false;
}

std::unique_ptr<CPvItem> SmsItem(const Cells& cells, long id)
{
    auto item = std::make_unique<CSMSItem>(STORAGE_PC, id);
    using C = CIECSV;
    if (cells.Has(C::ColDate)) {
        const std::string& cell = cells[C::ColDate];
        // An empty cell in a found date column gives the message the current time; a missing
        // column leaves the time the new item was made with.
        item->SetTime(cell.empty() ? COleDateTime::GetCurrentTime() : csv::StringToDateTime(cell));
    }
    // Not initialised: the && below makes sure SetType runs only after SmsTypeFromCell has
    // returned true, and so has written it. Keep that order when changing the condition.
    SMSTYPE type;
    if (cells.Has(C::ColSmsType) && SmsTypeFromCell(cells[C::ColSmsType], type))
        item->SetType(type);
    if (cells.Has(C::ColNumber)) item->SetPhone(CTelephone(cells[C::ColNumber]), -1);
    if (cells.Has(C::ColMessage)) item->SetMessage(Utf8(cells[C::ColMessage]));
    return item;
}

// "1" sets a flag and "0" clears it; any other cell leaves it as it is.
template <typename Item>
void SetFlag(const Cells& cells, CIECSV::Column column, Item& item, void (Item::*set)(bool))
{
    // A missing column reads as an empty cell, which equals neither text, so the flag stays as it
    // is without a Has test.
    if (cells[column] == "1")
        (item.*set)(true);
    else if (cells[column] == "0")
        (item.*set)(false);
}

// A cell equal to one of the texts sets the field to its value (compared
// exactly, in the current language); any other cell leaves it unchanged.
template <typename Item, typename Value>
void SetByText(const Cells& cells, CIECSV::Column column, Item& item, void (Item::*set)(Value),
               std::initializer_list<std::pair<unsigned, Value>> texts)
{
    // This test is needed because Title gives an empty string for an id without text in the
    // current language. A missing column also reads as empty and could otherwise match such an id
    // and set a value the file never held.
    if (!cells.Has(column))
        return;
    for (const auto& [id, value] : texts) {
        if (cells[column] == Title(id)) {
            (item.*set)(value);
            return;
        }
    }
}

// What the dated kinds share: date, alarm, alarm time and memo, as the file
// holds them (organizer texts are UTF-8 in the file).
void DatedFields(const Cells& cells, COrganizerItem& item)
{
    using C = CIECSV;
    // An empty cell is passed to StringToDateTime as it stands; the current time is not put in its
    // place, as it is for an SMS.
    if (cells.Has(C::ColDate)) item.SetDate(csv::StringToDateTime(cells[C::ColDate]));
    SetFlag(cells, C::ColAlarmFlag, item, &COrganizerItem::SetAlarmFlag);
    if (cells.Has(C::ColAlarmTime)) item.SetAlarmTime(csv::StringToDateTime(cells[C::ColAlarmTime]));
    if (cells.Has(C::ColMemo)) item.SetMemo(cells[C::ColMemo]);
}

// Every row becomes an item of the chosen kind, whatever its kind cell says.
template <typename Note>
std::unique_ptr<CPvItem> NoteItem(const Cells& cells, long id)
{
    // Serves the anniversaries and the schedule, which differ only in the item class. The item is
    // made as its own type first, so that both the shared setters and SetSubject can be reached
    // before it is returned as a CPvItem.
    auto item = std::make_unique<Note>(STORAGE_PC, id);
    DatedFields(cells, *item);
    if (cells.Has(CIECSV::ColSubject)) item->SetSubject(cells[CIECSV::ColSubject]);
    return item;
}

std::unique_ptr<CPvItem> ReservedCallItem(const Cells& cells, long id)
{
    auto item = std::make_unique<CReservedCallItem>(STORAGE_PC, id);
    DatedFields(cells, *item);
    // A reserved call has its name in the subject column, so the cell that is a subject for the
    // other dated kinds goes to SetName here.
    if (cells.Has(CIECSV::ColSubject)) item->SetName(cells[CIECSV::ColSubject]);
    if (cells.Has(CIECSV::ColNumber)) item->SetPhone(CTelephone(cells[CIECSV::ColNumber]));
    return item;
}

std::unique_ptr<CPvItem> ToDoItem(const Cells& cells, long id)
{
    using C = CIECSV;
    auto item = std::make_unique<CToDoListItem>(STORAGE_PC, id);
    // One reading of the clock serves all three dates, so they are equal in a new entry. They are
    // defaults and must be set before the cells are read, since the setters further down replace
    // those the file has a column for.
    const COleDateTime now = COleDateTime::GetCurrentTime();
    item->SetDoneDate(now);
    item->SetUntilDate(now);
    item->SetWriteDate(now);
    // The until date counts as set unless the file has the column and its cell holds the text for
    // the cleared state.
    item->SetUntilDateState(true);
    SetByText<CToDoListItem, bool>(cells, C::ColTodoEnable, *item, &CToDoListItem::SetEnable,
                                   {{IDS_CSV_ENABLED, true}, {IDS_CSV_DISABLED, false}});
    SetByText<CToDoListItem, bool>(cells, C::ColTodoState, *item, &CToDoListItem::SetState,
                                   {{IDS_CSV_STATE_DONE, true}, {IDS_CSV_STATE_OPEN, false}});
    SetByText<CToDoListItem, TODOLEVEL>(cells, C::ColTodoLevel, *item, &CToDoListItem::SetLevel,
                                        {{IDS_CSV_LEVEL_0, TODOLEVEL_0}, {IDS_CSV_LEVEL_1, TODOLEVEL_1},
                                         {IDS_CSV_LEVEL_2, TODOLEVEL_2}});
    SetByText<CToDoListItem, bool>(cells, C::ColTodoUntilState, *item, &CToDoListItem::SetUntilDateState,
                                   {{IDS_CSV_UNTIL_SET, true}, {IDS_CSV_UNTIL_CLEAR, false}});
    SetFlag(cells, C::ColAlarmFlag, *item, &CToDoListItem::SetAlarmFlag);
    // The shared columns fill other fields in a to-do entry: the date column is the write date
    // here, and the alarm time column below is the until date. That is why DatedFields is not used
    // for this kind.
    if (cells.Has(C::ColDate)) item->SetWriteDate(csv::StringToDateTime(cells[C::ColDate]));
    if (cells.Has(C::ColTodoDoneDate)) item->SetDoneDate(csv::StringToDateTime(cells[C::ColTodoDoneDate]));
    if (cells.Has(C::ColAlarmTime)) item->SetUntilDate(csv::StringToDateTime(cells[C::ColAlarmTime]));
    if (cells.Has(C::ColSubject)) item->SetSubject(cells[C::ColSubject]);
    if (cells.Has(C::ColMemo)) item->SetMemo(cells[C::ColMemo]);
    return item;
}

} // namespace

// Brings every result of an earlier read back to its start, so that rows or flags of one file
// cannot show up with the next. The tally is left alone: GetLastTally goes on answering for the
// last save.
void CIECSV::Clear()
{
    m_text.clear();
    m_header.clear();
    m_rows.clear();
    for (int& p : m_pos)
        p = -1;
    m_mapped = false;
    m_noData = false;
    m_width = false;
    m_unreadable = false;
}

// The order is fixed: the mapping searches m_header, so the header must be parsed first, and the
// rows are parsed only when at least one column was found. The outcome is left in the flags, which
// the caller has to read.
void CIECSV::CSVImport()
{
    Clear();
    if (!FillBuffer()) {
        m_unreadable = true;
        m_noData = true;
        AfxMessageBox2(IDS_IE_FILE_NOT_READ, MB_OK | MB_ICONERROR);
        return;
    }
    int start = ParseHeader();
    // Nothing has been mapped or parsed at this point, so IsMapped answers false and the row list
    // is empty.
    if (start < 0)
        return;
    IsInvalidHeader();
    if (m_mapped)
        ParseContents(start);
}

bool CIECSV::FillBuffer()
{
    m_text.clear();
    if (!m_controller)
        return false;
    // Opened in binary mode so that the bytes arrive unchanged by the platform's line-end
    // translation; NormaliseText then works on the file as it is stored.
    std::ifstream in(m_controller->GetPathInfo(), std::ios::binary);
    if (!in)
        return false;
    // The extra brackets around the first argument are needed: without them the line would declare
    // a function and not a string.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return false;
    m_text = csv::NormaliseText(bytes);
    return true;
}

// Returns the offset in m_text where the rows begin, or -1 when there is no usable header. Zero
// and above are valid offsets, so callers must test for a negative value.
int CIECSV::ParseHeader()
{
    size_t start = 0;
    switch (csv::ParseHeader(m_text, m_header, start)) {
    case csv::HeaderResult::Read:
        return static_cast<int>(start);
    case csv::HeaderResult::EmptyTitle:
        AfxMessageBox2(IDS_IE_EMPTY_HEADER_TITLE, MB_OK | MB_ICONWARNING);
        return -1;
    case csv::HeaderResult::NoLineEnd:
        m_noData = true;
        return -1;
    }
    return -1;
}

void CIECSV::ParseContents(int start)
{
    // A negative start is turned into the end of the text, which leaves no rows to read. The
    // header's cell count goes along as the width the rows are checked against.
    csv::ContentResult result = csv::ParseContents(m_text, start < 0 ? m_text.size() : static_cast<size_t>(start),
                                                   m_header.size(), m_rows);
    m_noData = result.noData;
    m_width = result.width;
}

// Sets only the listed columns. The others keep the -1 that IsInvalidHeader wrote before, so this
// must run after that reset.
void CIECSV::MapByTextIds(const std::initializer_list<std::pair<Column, unsigned>>& columns)
{
    for (const auto& [column, id] : columns)
        m_pos[column] = IsExistHeader(Title(id));
}

// The phonebook's columns by the names other programs' files use, first
// table first; then by this program's own titles in the current language,
// so that a file exported under any language imports back.
void CIECSV::MapPhonebook()
{
    struct Names {
        Column column;
        const char* first;
        const char* second;
        unsigned own;
    };
    static const Names names[] = {
        {ColName, "Name", "Name", IDS_COLUMN_NAME},
        {ColNumber, "Phone No.", "PhoneNumber", IDS_COLUMN_MOBILE},
        {ColHome, "Home Tel.", "Home Tel1", IDS_COLUMN_HOME},
        {ColOffice, "Office Tel.", "Office Tel1", IDS_COLUMN_OFFICE},
        {ColFax, "Fax No", "FaxNo", IDS_COLUMN_FAX},
        {ColOther, "Other Tel.", "Other Tel.", IDS_COLUMN_OTHER},
        {ColEmail, "E-Mail", "Email1", IDS_CSV_EMAIL},
        {ColURL, "URL", "URL", IDS_CSV_URL},
        {ColMemo, "Memo", "Memo", IDS_CSV_MEMO},
    };
    // The first pass writes every phonebook position, found or not; the two later passes fill only
    // those still at -1. With "PhoneNumber" at 0 and "Phone No." at 2, ColNumber becomes 2,
    // because the first table wins whatever the order in the file. With "PhoneNumber" alone, the
    // second pass sets it to 0.
    for (const Names& n : names)
        m_pos[n.column] = IsExistHeader(n.first);
    for (const Names& n : names) {
        if (m_pos[n.column] < 0)
            m_pos[n.column] = IsExistHeader(n.second);
    }
    for (const Names& n : names) {
        std::string own = Title(n.own);
        // An id without text in the current language gives an empty title, which is not searched
        // for.
        if (m_pos[n.column] < 0 && !own.empty())
            m_pos[n.column] = IsExistHeader(own);
    }
}

// Despite its name it returns nothing: it fills m_pos for the controller's kind and sets m_mapped.
// The positions hold for that kind alone, so the kind must stay the same until the rows are saved.
void CIECSV::IsInvalidHeader()
{
    for (int& p : m_pos)
        p = -1;
    // Without a controller the value is -1, which is no kind, so the default branch leaves every
    // column unmapped.
    switch (m_controller ? m_controller->GetCategoryInfo() : -1) {
    case IECATEGORY_PHONEBOOK:
        MapPhonebook();
        break;
    case IECATEGORY_SMS:
        // SmsItem does not read the name column, yet finding it is enough to make the file count
        // as mapped. The same goes for the kind column of the organizer kinds.
        MapByTextIds({{ColName, IDS_COLUMN_NAME}, {ColNumber, IDS_COLUMN_MOBILE}, {ColDate, IDS_CSV_DATE},
                      {ColMessage, IDS_CSV_MESSAGE}, {ColSmsType, IDS_CSV_TYPE}});
        break;
    case IECATEGORY_ANNIVERSARY:
    case IECATEGORY_SCHEDULE:
        MapByTextIds({{ColKind, IDS_CSV_TYPE}, {ColDate, IDS_CSV_DATE}, {ColAlarmTime, IDS_CSV_ALARM_TIME},
                      {ColSubject, IDS_CSV_SUBJECT}, {ColAlarmFlag, IDS_CSV_ALARM}, {ColMemo, IDS_CSV_MEMO}});
        break;
    case IECATEGORY_TODO:
        MapByTextIds({{ColKind, IDS_CSV_TYPE}, {ColTodoEnable, IDS_CSV_TODO_ENABLE},
                      {ColTodoState, IDS_CSV_TODO_STATE}, {ColTodoLevel, IDS_CSV_TODO_LEVEL},
                      {ColTodoUntilState, IDS_CSV_TODO_UNTIL_STATE}, {ColAlarmFlag, IDS_CSV_ALARM},
                      {ColDate, IDS_CSV_DATE}, {ColTodoDoneDate, IDS_CSV_TODO_DONE_DATE},
                      {ColAlarmTime, IDS_CSV_ALARM_TIME}, {ColSubject, IDS_CSV_SUBJECT}, {ColMemo, IDS_CSV_MEMO}});
        break;
    case IECATEGORY_RESERVEDCALL:
        MapByTextIds({{ColKind, IDS_CSV_TYPE}, {ColDate, IDS_CSV_DATE}, {ColAlarmTime, IDS_CSV_ALARM_TIME},
                      {ColSubject, IDS_CSV_SUBJECT}, {ColNumber, IDS_COLUMN_MOBILE}, {ColAlarmFlag, IDS_CSV_ALARM},
                      {ColMemo, IDS_CSV_MEMO}});
        break;
    default:
        break;
    }
    // One found column is enough; the fields of the missing ones keep the defaults of the new
    // items.
    m_mapped = false;
    for (int p : m_pos)
        m_mapped = m_mapped || p >= 0;
}

void CIECSV::SaveImportedData()
{
    if (m_controller)
        ImportRows(m_controller->GetCategoryInfo());
}

// The controller is used here without a test, so SaveImportedData must check it first.
void CIECSV::ImportRows(int category)
{
    // The builders share one signature, so the kind is chosen once and the loop below is the same
    // for all. A new kind needs a builder, its collection and a mapping in IsInvalidHeader.
    std::unique_ptr<CPvItem> (*make)(const Cells&, long) = nullptr;
    const CPvCollection* collection = nullptr;
    switch (category) {
    case IECATEGORY_PHONEBOOK: make = PhonebookItem; collection = &CPhonebook::Instance(); break;
    case IECATEGORY_SMS: make = SmsItem; collection = &CSMS::Instance(); break;
    case IECATEGORY_ANNIVERSARY: make = NoteItem<CAnniversaryItem>; collection = &CAnniversary::Instance(); break;
    case IECATEGORY_SCHEDULE: make = NoteItem<CScheduleItem>; collection = &CSchedule::Instance(); break;
    case IECATEGORY_TODO: make = ToDoItem; collection = &CToDoList::Instance(); break;
    case IECATEGORY_RESERVEDCALL: make = ReservedCallItem; collection = &CReservedCall::Instance(); break;
    // An unknown kind leaves before any progress is reported; the rows and the last tally stay as
    // they were.
    default: return;
    }
    // The row count must be taken before the loop, which empties the list.
    ieimport::Progress progress(m_controller->GetProgressWindow(), GetRowCount());
    ieimport::NewItems saved(*collection);
    int done = 0;
    while (!m_rows.empty()) {
        // The identifier is asked for anew in each round, after the previous item was saved or
        // refused; asking for several in advance would give the same number again.
        std::unique_ptr<CPvItem> item = make(Cells(m_rows.front(), m_pos), saved.NextId());
        // Counts rows handled, not rows saved. Three rows with one refused report 1, 2 and 3, and
        // the tally ends at two saved and one failed.
        progress.Done(++done);
        // Safe to remove only now, since the Cells that referred to this row is gone. A refused
        // row is used up like a saved one.
        m_rows.pop_front();
        saved.Save(std::move(item));
    }
    // The progress window is ended before the summary is shown, so the message box does not open
    // beside it.
    progress.EndWithOk();
    m_tally = saved.Counts();
    ieimport::ReportTally(m_tally);
}
