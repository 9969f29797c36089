// The sample data and how it gets where the program finds it.
#include "tools/sample-data/SampleData.h"

#include "Platform/Serial/PortMap.h"
#include "Platform/Win/Settings.h"
#include "PvMain/AppSettings.h"
#include "VLMGSMAPI/Models.h"
#include "VLMGSMAPI/Phonebook.h"
#include "VLMGSMAPI/Sms.h"
#include "tools/handset/Handset.h"
#include "tools/handset/TerminalPort.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <string_view>

namespace sample {
namespace {

// Limits one whole answer, not each read. withText waits this long for the prompt and then again
// for the result.
constexpr std::chrono::seconds kAnswerWait{5};
// The type-of-address values that AT commands carry beside a number: 145 for one written with a
// plus sign, 129 for the rest. NumberType chooses between them.
constexpr int kInternational = 145;
constexpr int kNational = 129;
constexpr char kCtrlZ = '\x1A';

// The order matters: WritePhonebook stores the rows from index 1 on, so the first row lands at 1
// and the eighth at 8. FillCallRecords uses the mobile number of every row, so none may be left
// empty.
const std::vector<Contact> kPhoneContacts = {
    {"Anna Berger", "+491701234567", "+4930123456", "", "anna.berger@example.org"},
    {"Jörg Groß", "+491719876543", "", "+4989555010", "joerg@example.com"},
    {"Zoë Martín", "+34612345678", "", "", ""},
    {"Dr. Li Wei 李伟", "+8613800138000", "", "+861065550000", "li.wei@example.cn"},
    {"Garage Hoffmann", "0301234567", "", "", ""},
    {"Mum", "+491605551234", "+4940555678", "", ""},
    {"Pizza Napoli", "0307778899", "", "", ""},
    {"Olivia Brown", "+447700900123", "", "+442079460000", "olivia@example.co.uk"},
};

// Written with indexes of their own, again from 1. FillCallRecords leaves out "112", which it
// finds by its number.
const std::vector<Contact> kSimContacts = {
    {"Voicemail", "+491710760000", "", "", ""},
    {"Tom", "+491722223333", "", "", ""},
    {"Office", "+4930999000", "", "", ""},
    {"Taxi", "0302020202", "", "", ""},
    {"Emergency", "112", "", "", ""},
};

// The first word selects the memory for AT+CPMS and the second is the status that AT+CMGW stores,
// so both go to the handset exactly as spelled here.
const std::vector<Message> kMessages = {
    {"ME", "REC READ", "+491701234567", "Are we still on for dinner on Friday? 7 pm at Napoli."},
    {"ME", "REC UNREAD", "+491719876543", "Grüße aus München! The train is late, I'll be there at 10."},
    {"ME", "REC READ", "+447700900123", "Thanks for the photos, they came out great."},
    {"ME", "STO SENT", "+491701234567", "Yes, Friday 7 pm. See you!"},
    {"ME", "STO UNSENT", "+491605551234", "Call you tonight"},
    {"SM", "REC READ", "+491722223333", "Your parcel is at the neighbour's."},
    {"SM", "STO SENT", "+4930999000", "Running 15 minutes late, sorry."},
};

// WriteOrganizer takes these by position: 0 for the entry tomorrow, 1 for the one with an alarm, 2
// for the one in six days. Keep at least three, in this order.
const std::vector<std::string> kScheduleSubjects = {
    "Dentist",
    "Team meeting",
    "Flight to Madrid",
};

int NumberType(const std::string& number)
{
    // Must come first, as front() may not be called on an empty string. 0 stands for no number;
    // otherwise "+4930999000" gives 145 and "0302020202" gives 129.
    if (number.empty())
        return 0;
    return number.front() == '+' ? kInternational : kNational;
}

// A day from today on, at the hour and minute, in local time.
std::tm DayFromToday(int days, int hour, int minute)
{
    const std::time_t now = std::time(nullptr);
    std::tm day{};
    localtime_r(&now, &day);
    // May run past the end of the month: six days after the 28th of January is the 34th, which
    // mktime turns into the 3rd of February.
    day.tm_mday += days;
    day.tm_hour = hour;
    day.tm_min = minute;
    day.tm_sec = 0;
    // Lets mktime find out whether summer time holds on the new day. Today's flag could shift the
    // hour when the clocks change in between.
    day.tm_isdst = -1;
    std::mktime(&day);   // brings the day into its month and sets the weekday
    return day;
}

// A full date group as the organizer lists take it: weekday (1 Sunday), day,
// month, year, second, minute, hour.
std::string FullDate(const std::tm& t)
{
    // std::tm counts weekdays and months from 0 and years from 1900. So tm_wday 3, tm_mday 5,
    // tm_mon 2 and tm_year 125 at 14:30:00 become "4,5,3,2025,0,30,14".
    return std::to_string(t.tm_wday + 1) + "," + std::to_string(t.tm_mday) + "," + std::to_string(t.tm_mon + 1) + ","
        + std::to_string(t.tm_year + 1900) + "," + std::to_string(t.tm_sec) + "," + std::to_string(t.tm_min) + ","
        + std::to_string(t.tm_hour);
}

// The first four fields of FullDate, for anniversaries, which have a day but no time.
std::string ShortDate(const std::tm& t)
{
    return std::to_string(t.tm_wday + 1) + "," + std::to_string(t.tm_mday) + "," + std::to_string(t.tm_mon + 1) + ","
        + std::to_string(t.tm_year + 1900);
}

COleDateTime OleDate(const std::tm& t)
{
    return COleDateTime(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

// Whether the bytes end with a final result line, and which.
enum class Final { None, Ok, Error };

// Judges the last complete line only. "\r\nOK\r\n" loses its closing line end, the text behind the
// last remaining one is "OK", and the answer is finished. Half an answer such as "\r\nOK\r" gives
// None, so the caller reads on.
Final FinalResult(std::string_view bytes)
{
    if (bytes.size() < 2 || bytes.substr(bytes.size() - 2) != "\r\n")
        return Final::None;
    const std::string_view body = bytes.substr(0, bytes.size() - 2);
    const size_t start = body.rfind("\r\n");
    const std::string_view line = start == std::string_view::npos ? body : body.substr(start + 2);
    if (line == "OK")
        return Final::Ok;
    // The two prefixes are matched without their number, so any error code ends the wait.
    if (line == "ERROR" || line.starts_with("+CME ERROR: ") || line.starts_with("+CMS ERROR: "))
        return Final::Error;
    return Final::None;
}

// One command after the other on the handset's device, each waited for.
class Session {
public:
    // A failed open is only noted here. command and withText then refuse to do anything, so
    // callers may go on without checking and ask failure() at the end.
    explicit Session(const std::string& devicePath)
    {
        if (!port_.open(devicePath))
            failure_ = "cannot open " + devicePath + ": " + std::strerror(port_.error());
    }

    // Empty as long as all has gone well. After that it holds the first failure, since later
    // requests return before they could replace it.
    const std::string& failure() const { return failure_; }

    // The request (with its line end) and every byte up to its final result.
    bool command(const std::string& request, std::string* answer = nullptr)
    {
        if (!failure_.empty())
            return false;
        if (!port_.write(request))
            return fail(request, "not sent");
        std::string bytes;
        // One limit for all reads together, so an answer that trickles in cannot stretch the wait.
        const auto limit = std::chrono::steady_clock::now() + kAnswerWait;
        for (auto now = std::chrono::steady_clock::now(); now < limit; now = std::chrono::steady_clock::now()) {
            bytes += port_.readOnce(std::chrono::ceil<std::chrono::milliseconds>(limit - now));
            // Skips the echo by its length: with "ATZ\r" sent, "ATZ\r\r\nOK\r\n" leaves
            // "\r\nOK\r\n". The handset therefore has to echo the request in full and first. The
            // min keeps the start within the bytes while the echo is still coming in. The view
            // points into `bytes` and is good only until the next read adds to it.
            const std::string_view reply = std::string_view(bytes).substr(std::min(bytes.size(), request.size()));
            switch (FinalResult(reply)) {
            case Final::Ok:
                if (answer)
                    *answer = std::string(reply);
                return true;
            case Final::Error:
                // The handset's own error line becomes the reason, so the failure text shows its
                // code.
                return fail(request, std::string(reply));
            case Final::None:
                break;
            }
        }
        return fail(request, "no answer");
    }

    // A request that the handset answers with a "> " prompt, then the text.
    bool withText(const std::string& request, const std::string& text)
    {
        if (!failure_.empty())
            return false;
        if (!port_.write(request))
            return fail(request, "not sent");
        // The prompt has to be read away before the text goes out, because command() takes the
        // first bytes it receives for the echo of what it sent.
        const std::string prompt = port_.readUntil("> ", kAnswerWait);
        if (prompt.find("> ") == std::string::npos)
            return fail(request, "no prompt");
        // The text is sent like a request of its own, with Ctrl-Z in place of the line end. Its
        // echo is cut off by the same length rule, and a failure names the text, not the AT+CMGW
        // before it.
        return command(text + kCtrlZ);
    }

private:
    // Stores the failure as one readable line, for example `AT+CMGF=1: no answer`. It returns
    // false so that callers can return its result directly.
    bool fail(const std::string& request, const std::string& why)
    {
        std::string shown = request;
        while (!shown.empty() && (shown.back() == '\r' || shown.back() == '\n'))
            shown.pop_back();
        failure_ = shown + ": " + handset::printable(why);
        return false;
    }

    handset::TerminalPort port_;
    std::string failure_;
};

GSM_PB_ITEM PhonebookItem(const Contact& c)
{
    // Each number gets its type from NumberType, so an empty one is written with type 0.
    GSM_PB_ITEM e;
    e.name = c.name;
    e.mobile = c.mobile;
    e.mobileType = NumberType(c.mobile);
    e.home = c.home;
    e.homeType = NumberType(c.home);
    e.office = c.office;
    e.officeType = NumberType(c.office);
    e.email = c.email;
    return e;
}

// The phone memory's layout is the model's: asked of the handset.
GSM_PB_LAYOUT PhoneMemoryLayout(Session& session)
{
    std::string answer;
    // If the request fails, the layout returned here is never used on the handset: the session
    // already holds the failure and turns down the writes that follow.
    if (!session.command("AT+CGMM\r", &answer))
        return GSM_PB_LAYOUT_A;
    // The name is the first line that is not empty: "\r\nNAME\r\n\r\nOK\r\n" gives "NAME".
    const size_t start = answer.find_first_not_of("\r\n");
    const size_t end = answer.find("\r\n", start);
    const std::string model = start == std::string::npos ? std::string() : answer.substr(start, end - start);
    const GSM_MODEL* entry = FindModel(ModelIdForName(NormaliseModelName(model)));
    // A name the model table does not know falls back to layout A.
    return entry ? entry->pbLayout : GSM_PB_LAYOUT_A;
}

bool WritePhonebook(Session& session)
{
    // Asked once, before the first write, because WriteRequest needs the layout to form each
    // entry.
    const GSM_PB_LAYOUT layout = PhoneMemoryLayout(session);
    struct Store {
        GSM_STORAGE storage;
        const char* word;
        const std::vector<Contact>& contacts;
    };
    for (const Store& store : {Store{GSM_STORAGE_ME, "ME", kPhoneContacts}, Store{GSM_STORAGE_SM, "SM", kSimContacts}}) {
        // Selects the memory the following writes go to, so it has to come before them. A refusal
        // ends the whole phonebook.
        if (!session.command(std::string("AT+CPBS=\"") + store.word + "\"\r"))
            return false;
        // Starts again at 1 for each memory, as phone and SIM count their entries separately.
        int index = 1;
        for (const Contact& c : store.contacts) {
            if (!session.command(CGSMPhonebook::WriteRequest(store.storage, layout, index++, PhonebookItem(c))))
                return false;
        }
    }
    return true;
}

bool WriteMessages(Session& session)
{
    // Text mode must be on first: the AT+CMGW below gives number, type and status as text, a form
    // that belongs to this mode.
    if (!session.command("AT+CMGF=1\r"))
        return false;
    for (const Message& m : kMessages) {
        const std::string store = "\"" + m.store + "\"";
        // Sets all three memories to the row's own (reading, writing, receiving). AT+CMGW stores
        // into the second, so this must be sent before each message that changes memory.
        if (!session.command("AT+CPMS=" + store + "," + store + "," + store + "\r"))
            return false;
        const std::string request = "AT+CMGW=\"" + m.number + "\"," + std::to_string(NumberType(m.number)) + ",\"" + m.stat + "\"\r";
        if (!session.withText(request, m.text))
            return false;
    }
    // The last rows were stored on the SIM, so the phone memory is selected again for whoever
    // reads next.
    return session.command("AT+CPMS=\"ME\",\"ME\",\"ME\"\r");
}

bool WriteOrganizer(Session& session)
{
    // Seven fields, as many as FullDate gives, so the fields behind the alarm keep their place
    // whether there is one or not.
    const std::string noAlarm = "-1,-1,-1,-1,-1,-1,-1";
    const std::tm dentist = DayFromToday(1, 9, 30);
    const std::tm meeting = DayFromToday(2, 14, 0);
    const std::tm flight = DayFromToday(6, 7, 15);
    const std::tm meetingAlarm = DayFromToday(2, 13, 45);
    // Each entry is the date, an alarm flag, the alarm's date and the subject. Flag 0 goes with
    // noAlarm, and flag 1 with a real date, here 13:45 for the meeting at 14:00.
    const std::vector<std::string> schedule = {
        FullDate(dentist) + ",0," + noAlarm + ",\"" + kScheduleSubjects[0] + "\"",
        FullDate(meeting) + ",1," + FullDate(meetingAlarm) + ",\"" + kScheduleSubjects[1] + "\"",
        FullDate(flight) + ",0," + noAlarm + ",\"" + kScheduleSubjects[2] + "\"",
    };
    for (const std::string& entry : schedule) {
        if (!session.command("AT+SCXW=" + entry + "\r"))
            return false;
    }
    // The day itself has only four fields, but the alarm still has all seven. The second entry
    // rings at 18:00 on the evening before.
    const std::vector<std::string> anniversaries = {
        ShortDate(DayFromToday(12, 0, 0)) + ",0," + noAlarm + ",\"Mum's birthday\"",
        ShortDate(DayFromToday(40, 0, 0)) + ",1," + FullDate(DayFromToday(39, 18, 0)) + ",\"Wedding anniversary\"",
    };
    for (const std::string& entry : anniversaries) {
        if (!session.command("AT+ANXW=" + entry + "\r"))
            return false;
    }
    // Due in three days at 11:00 with the alarm five minutes earlier, followed by the number, the
    // name and a note.
    if (!session.command("AT+RCXW=" + FullDate(DayFromToday(3, 11, 0)) + ",1," + FullDate(DayFromToday(3, 10, 55))
                         + ",\"+4989555010\",\"Jörg Groß\",\"About the offer\"\r"))
        return false;
    // To-do: enabled, not done, level, no until date, no alarm, then the done
    // date (none) and the day it was written.
    const std::tm written = DayFromToday(-2, 20, 10);
    const auto toDo = [&](int level, const std::string& text) {
        // 26 numbers come before the text, and those not set below stay 0. The done date fills 12
        // to 18 and the written date 19 to 25, each in FullDate's order.
        std::vector<int> v(26, 0);
        v[0] = 1;
        v[2] = level;
        v[12] = 7;   // the done date of an entry not done: Saturday, 2000-01-01
        v[13] = 1;
        v[14] = 1;
        v[15] = 2000;
        // Field 23, the second, is not set, because DayFromToday makes it 0 anyway.
        v[19] = written.tm_wday + 1;
        v[20] = written.tm_mday;
        v[21] = written.tm_mon + 1;
        v[22] = written.tm_year + 1900;
        v[24] = written.tm_min;
        v[25] = written.tm_hour;
        std::string request = "AT+TOXW=";
        for (int value : v)
            request += std::to_string(value) + ",";
        // The loop leaves a comma behind each number, the last one too, so the quoted text can
        // follow at once as the 27th field.
        return request + "\"" + text + "\"\r";
    };
    return session.command(toDo(1, "Renew the car insurance")) && session.command(toDo(0, "Buy a birthday present"));
}

// Adds the rows in order and stops at the first that fails, leaving that error in `result`. Rows
// added before it stay in the store. With no rows, `result` keeps the value it came with.
template <typename Record>
bool AddAll(CPimStore& store, const std::vector<Record>& rows, PimResult& result)
{
    for (const Record& row : rows) {
        result = store.Add(row);
        if (!result)
            return false;
    }
    return true;
}

// Takes no home number, so that field and its type keep the record's defaults. The types of the
// other two numbers are worked out here.
PimPhonebookRecord PcContact(const std::string& name, const std::string& mobile, const std::string& office,
                             const std::string& email, const std::string& memo)
{
    PimPhonebookRecord r;
    r.name = name;
    r.mobile = mobile;
    r.mobileType = NumberType(mobile);
    r.office = office;
    r.officeType = NumberType(office);
    r.email = email;
    r.memo = memo;
    return r;
}

} // namespace

const std::vector<Contact>& PhoneContacts() { return kPhoneContacts; }
const std::vector<Contact>& SimContacts() { return kSimContacts; }
const std::vector<Message>& Messages() { return kMessages; }
const std::vector<std::string>& ScheduleSubjects() { return kScheduleSubjects; }

// Fills each call list to its capacity by fixed formulas, so two runs differ only in the current
// time. The lists are built completely first and then put into the handset's state in one step.
void FillCallRecords(handset::Handset& phone)
{
    // The numbers people call and are called from: contacts of the phone
    // memory and the SIM, and one caller the phonebook does not know.
    std::vector<std::string> numbers;
    for (const Contact& c : kPhoneContacts)
        numbers.push_back(c.mobile);
    for (const Contact& c : kSimContacts) {
        // The emergency number is kept out of the call lists. That leaves 8 numbers from the
        // phone, 4 from the SIM and the unknown caller, 13 in all.
        if (c.mobile != "112")
            numbers.push_back(c.mobile);
    }
    numbers.push_back("+491511234000");

    const std::time_t now = std::time(nullptr);
    handset::CallLists lists;
    for (std::size_t list = 0; list < lists.size(); ++list) {
        for (std::size_t i = 0; i < handset::kCallListCapacity; ++i) {
            // About sixteen hours between two calls of a list, the newest an hour ago.
            const std::time_t at = now - static_cast<std::time_t>(3600 + i * 58000 + list * 5400 + (i * 7 % 5) * 900);
            std::tm t{};
            localtime_r(&at, &t);
            // Steps through the numbers by threes: in list 0 the positions are 0, 3, 6, 9, 12, 2
            // and so on. As 13 is not divisible by 3, each number comes up once before one
            // repeats; a total divisible by 3 would use only a third of them.
            const std::string& number = numbers[(i * 3 + list * 5) % numbers.size()];
            // A missed call lasted nothing; the others from a few seconds to some minutes.
            const int seconds = list == 0 ? 0 : static_cast<int>((i * 47 + list * 13) % 60);
            const int minutes = list == 0 ? 0 : static_cast<int>((i * 7 + list * 3) % 12);
            // The list number counts from 1. The date has no weekday here, unlike FullDate, but
            // the same order otherwise, with the second before the minute and the hour.
            lists[list].push_back(
                {std::to_string(list + 1) + "," + std::to_string(t.tm_mday) + "," + std::to_string(t.tm_mon + 1) + ","
                     + std::to_string(t.tm_year + 1900) + "," + std::to_string(t.tm_sec) + ","
                     + std::to_string(t.tm_min) + "," + std::to_string(t.tm_hour),
                 number, std::to_string(seconds) + "," + std::to_string(minutes) + ",0,0"});
        }
    }
    // Moved, not copied; `lists` is not used again after this.
    phone.withState([&](handset::HandsetState& state) { state.callLists = std::move(lists); });
}

std::string SeedHandset(const std::string& devicePath)
{
    Session session(devicePath);
    // An echo of the handset's own is part of every answer; ATZ first, as the
    // program begins.
    if (session.command("ATZ\r") && WritePhonebook(session) && WriteMessages(session))
        WriteOrganizer(session);
    return session.failure();
}

std::string SeedManyContacts(const std::string& devicePath, int count)
{
    Session session(devicePath);
    if (!session.command("ATZ\r"))
        return session.failure();
    // One lookup serves all entries, so the model is not asked again for each.
    const GSM_PB_LAYOUT layout = PhoneMemoryLayout(session);
    if (!session.command("AT+CPBS=\"ME\"\r"))
        return session.failure();
    // Writes to the same indexes, from 1 up, that WritePhonebook uses for the phone memory. A
    // count of 0 or less writes nothing and returns success.
    for (int i = 1; i <= count; ++i) {
        Contact c;
        c.name = "Contact " + std::to_string(i);
        // Adding to 10000000 keeps eight digits, so the numbers are equally long and all
        // different: entry 1 gets "+491710000001".
        c.mobile = "+4917" + std::to_string(10000000 + i);
        c.email = "contact" + std::to_string(i) + "@example.org";
        if (!session.command(CGSMPhonebook::WriteRequest(GSM_STORAGE_ME, layout, i, PhonebookItem(c))))
            break;
    }
    return session.failure();
}

PimResult SeedPcStore(const std::string& path)
{
    CPimStore store;
    PimResult result = store.Open(path);
    if (!result)
        return result;
    // Sums the entries of all seven tables, so a single one in any of them is enough to leave the
    // store untouched.
    long rows = 0;
    for (PimTable table : {PimTable::Phonebook, PimTable::SMS, PimTable::Schedule, PimTable::Anniversary,
                           PimTable::ReservedCall, PimTable::ToDoList, PimTable::PresetMsg}) {
        long count = 0;
        result = store.Count(table, count);
        if (!result)
            return result;
        rows += count;
    }
    // `result` holds the success of the last count here, so a store already in use is not reported
    // as an error.
    if (rows > 0)
        return result;   // the user's entries: left as they are

    const std::vector<PimPhonebookRecord> contacts = {
        PcContact("Anna Berger", "+491701234567", "", "anna.berger@example.org", "Book club"),
        PcContact("Dentist Dr. Weiß", "+4930445566", "+4930445567", "", "Tuesdays closed"),
        PcContact("Kim Nguyen", "+84912345678", "", "kim@example.vn", ""),
        PcContact("Plumber", "01761234000", "", "", "Emergency service 24 h"),
    };
    // One time for both messages, yesterday at 18:42.
    const COleDateTime yesterday = OleDate(DayFromToday(-1, 18, 42));
    const std::vector<PimSmsRecord> messages = {
        {0, GSM_SMS_REC_READ, "+491701234567", kInternational, yesterday, "The book is on the shelf by the door."},
        {0, GSM_SMS_STO_SENT, "+84912345678", kInternational, yesterday, "Happy new year from Berlin!"},
    };
    PimScheduleRecord review;
    review.date = OleDate(DayFromToday(4, 16, 0));
    review.subject = "Quarterly review";
    review.memo = "Room 3.14, bring the figures";
    const std::vector<PimPresetMsgRecord> presets = {
        {0, "Meeting", "I'm in a meeting, I'll call you back."},
        {0, "On my way", "On my way, see you in 10 minutes."},
        {0, "Thanks", "Thank you!"},
    };
    // Goes from table to table and stops at the first failure, which `result` then carries to the
    // caller. The single schedule entry is wrapped in a vector because AddAll takes nothing else.
    if (AddAll(store, contacts, result) && AddAll(store, messages, result)
        && AddAll(store, std::vector<PimScheduleRecord>{review}, result))
        AddAll(store, presets, result);
    return result;
}

// Ties the port number to the device first and stores it as the program's port only if that
// worked, so a refused mapping leaves the setting as it was. True means both steps succeeded.
bool UsePort(int port, const std::string& devicePath)
{
    return serial::PortMap::SetManualPort(port, devicePath)
        && CSettings::Instance().SetInt(appsettings::kSettingsSection, appsettings::kCommPort, port);
}

} // namespace sample
