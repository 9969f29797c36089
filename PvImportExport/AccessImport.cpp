// The Access-file import: rows by ordinal into new PC items.
#include "PvImportExport/AccessImport.h"

#include "PvImportExport/IEProgress.h"

#include "Platform/Win/CodePage.h"
#include "Platform/Win/MessageBox.h"
#include "PvLib/LocaleText.h"
#include "Resources/TextIds.h"

#include <cstring>
#include <strings.h>

namespace accessimport {

namespace {

// Ordinals of the "pc" table.
constexpr int kPcName = 1, kPcMobile = 2, kPcOffice = 3, kPcFax = 4, kPcHome = 6, kPcEmail = 8, kPcMemo = 10;
// Ordinals of the "SMS" table.
constexpr int kSmsNumber = 3, kSmsTime = 4, kSmsStatus = 5, kSmsText = 6;

// The status word whose date is not read (compared with its case).
constexpr const char* kNotSentAsTyped = "Not Sent";

void InvalidFormat()
{
    MessageBox(NULL_HWND, kInvalidFormatText, kInvalidFormatCaption, MB_OK | MB_ICONERROR);
}

std::string Cut(const std::string& text, DWORD bytes)
{
    CGSMString s(text);
    s.Truncate(static_cast<int>(bytes));
    return s;
}

// The number with only its dialable characters, then cut: a number written
// with blanks ("0171 234 567") is kept, never emptied.
CTelephone Number(const std::string& text, DWORD length)
{
    return CTelephone(Cut(CTelephone(text), length));
}

// The first n characters (UTF-16 units, a pair kept whole) of a UTF-8 text.
std::string FirstCharacters(const std::string& text, size_t n)
{
    std::u16string wide = codepage::Utf8ToUtf16(text);
    if (wide.size() <= n)
        return text;
    if (n > 0 && wide[n - 1] >= 0xD800 && wide[n - 1] <= 0xDBFF)
        --n;
    wide.resize(n);
    return codepage::Utf16ToUtf8(wide);
}

// A decimal number with blanks around it; false for anything else.
bool Field(const std::string& text, size_t begin, size_t end, int& value)
{
    while (begin < end && text[begin] == ' ')
        ++begin;
    while (end > begin && text[end - 1] == ' ')
        --end;
    if (begin == end || end - begin > 9)
        return false;
    value = 0;
    for (size_t i = begin; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

} // namespace

std::unique_ptr<CPhonebookItem> PhonebookFromRow(const CAccessTable& table, const GSM_PB_RESTRICTION& limits, long id)
{
    // libmdb gives the file's texts as UTF-8 already, so the cuts work on
    // UTF-8 and no code-page step follows them.
    auto item = std::make_unique<CPhonebookItem>(STORAGE_PC, id);
    std::string name = Cut(table.Text(kPcName), limits.textLength);
    if (name.empty())
        LoadLocaleString(name, textid::IDS_NO_NAME);
    item->SetName(name);
    // An empty column leaves the entry without that number and its type.
    static const std::pair<int, void (CPhonebookItem::*)(const CTelephone&, long)> numbers[] = {
        {kPcMobile, &CPhonebookItem::SetPhone}, {kPcHome, &CPhonebookItem::SetHome},
        {kPcOffice, &CPhonebookItem::SetOffice}, {kPcFax, &CPhonebookItem::SetFax},
    };
    for (const auto& [ordinal, set] : numbers) {
        CTelephone number = Number(table.Text(ordinal), limits.numberLength);
        if (!number.empty())
            ((*item).*set)(number, -1);
    }
    item->SetEmail(FirstCharacters(table.Text(kPcEmail), limits.emailLength));
    item->SetMemo(Cut(table.Text(kPcMemo), limits.memoLength));
    return item;
}

COleDateTime SmsTimeFromText(const std::string& text)
{
    static const char separators[] = {'/', '/', ',', ':', ':'};
    int parts[6];
    size_t begin = 0;
    COleDateTime time;
    for (int i = 0; i < 6; ++i) {
        size_t end = i < 5 ? text.find(separators[i], begin) : text.size();
        if (end == std::string::npos || !Field(text, begin, end, parts[i])) {
            time.SetStatus(COleDateTime::invalid);
            return time;
        }
        begin = end + 1;
    }
    time.SetDateTime(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]);
    return time;
}

std::unique_ptr<CSMSItem> SmsFromRow(const CAccessTable& table, const GSM_PB_RESTRICTION& limits, long id)
{
    static const std::pair<const char*, SMSTYPE> words[] = {
        {"ALL", SMSTYPE_ALL},           {"READ", SMSTYPE_REC_READ},       {"UNREAD", SMSTYPE_REC_UNREAD},
        {"SENT", SMSTYPE_STO_SENT},     {"NOT SENT", SMSTYPE_STO_UNSENT},
    };
    const std::string word = table.Text(kSmsStatus);
    const SMSTYPE* type = nullptr;
    for (const auto& [w, t] : words) {
        // The whole text, so a word with a NUL inside it matches nothing.
        if (word.size() == std::strlen(w) && strncasecmp(word.data(), w, word.size()) == 0)
            type = &t;
    }
    if (!type)
        return nullptr;
    auto item = std::make_unique<CSMSItem>(STORAGE_PC, id);
    item->SetType(*type);
    item->SetPhone(Number(table.Text(kSmsNumber), limits.numberLength), -1);
    if (word != kNotSentAsTyped)
        item->SetTime(SmsTimeFromText(table.Text(kSmsTime)));
    item->SetMessage(FirstCharacters(table.Text(kSmsText), kSmsTextLength));
    return item;
}

void ImportTable(CAccessTable& table, int category, HWND window)
{
    const bool phonebook = category == 0;
    if (static_cast<int>(table.Columns().size()) < (phonebook ? kPhonebookColumns : kSmsColumns)) {
        InvalidFormat();
        return;
    }
    const GSM_PB_RESTRICTION limits = kPcLimits;
    table.Rewind();
    int rows = 0;
    while (table.Next())
        ++rows;
    const bool damaged = !table.Status();
    table.Rewind();

    ieimport::Progress progress(window, rows);
    ieimport::NewItems saved(phonebook ? static_cast<const CPvCollection&>(CPhonebook::Instance())
                                       : static_cast<const CPvCollection&>(CSMS::Instance()));
    for (int done = 1; done <= rows && table.Next(); ++done) {
        std::unique_ptr<CPvItem> item;
        if (phonebook)
            item = PhonebookFromRow(table, limits, saved.NextId());
        else
            item = SmsFromRow(table, limits, saved.NextId());
        // A skipped row advances the progress too, so the bar reaches its end.
        if (item)
            saved.Save(std::move(item));
        progress.Done(done);
    }
    // The rows before a damaged page stay imported.
    if (damaged)
        InvalidFormat();
    progress.EndWithDestroy();
    ieimport::ReportTally(saved.Counts());
}

} // namespace accessimport

void GSM2mdbImport(const std::string& path, int category, HWND progress)
{
    using namespace accessimport;
    if (category != 0 && category != 1)
        return;
    CAccessFile file;
    CAccessTable table;
    if (!file.Open(path) || !file.OpenTable(category == 0 ? kPhonebookTable : kSmsTable, table)) {
        InvalidFormat();
        return;
    }
    ImportTable(table, category, progress);
}
