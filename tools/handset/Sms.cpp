// Short messages in text mode: the phone memory and SIM stores, the message
// format, detail-header and text-mode settings, reading with the header layout
// of the status and "+CSDH", sending and storing behind the "> " prompt (the text
// ended by Ctrl-Z, cancelled by ESC), deleting and marking read. A message sent
// with a status report requested brings a status report into the store.
#include "tools/handset/Sms.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace handset {
namespace {

constexpr int kOperationNotAllowed = 302;
constexpr int kInvalidIndex = 321;
constexpr int kMemoryFull = 322;

constexpr char kCtrlZ = '\x1A';
constexpr char kEsc = '\x1B';
constexpr int kStatusReportRequest = 0x20;   // in the first octet of a message sent
constexpr int kStatusReportFo = 6;

constexpr const char* kServiceCentre = "\"+491710760000\",145";
constexpr const char* kReceivedAt = "24/05/17,09:30:15+08";
constexpr const char* kDeliveredAt = "24/05/17,09:30:21+08";

// Indexed by Message::stat. The received words stand at 0, 1, 4 and 5, and each unread word comes
// just before its read one, which markRead relies on when it adds 1.
constexpr const char* kStatWords[] = {
    "REC UNREAD", "REC READ", "STO UNSENT", "STO SENT", "PRO UNREAD", "PRO READ", "PRO UNSENT", "PRO SENT",
};

bool IsReceived(int stat)
{
    return stat == 0 || stat == 1 || stat == 4 || stat == 5;
}

// A stat of 0 is "REC UNREAD". The parameter defaults equal those of the family's own settings,
// and fromSettings overwrites them for a message that is sent or stored.
struct Message {
    int stat = 0;
    std::string address;
    int addressType = 129;
    int fo = 17;
    int pid = 0;
    int dcs = 0;
    int vp = 167;
    std::string body;
    // A status report: the reference of the message it reports on and its status.
    bool report = false;
    int messageRef = 0;
    int reportStatus = 0;
};

// The map key is the message index, from 1 to capacity as freeIndex hands it out. Deleting leaves
// a gap and does not renumber the others.
struct Store {
    const char* word;
    int capacity;
    std::map<int, Message> messages;
};

// Accepts one to six decimal digits and nothing else, so signs, blanks and empty text give
// nullopt. The length limit keeps std::stoi from overflowing.
std::optional<int> Number(const std::string& text)
{
    if (text.empty() || text.size() > 6)
        return std::nullopt;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    return std::stoi(text);
}

// `"text",n` or `"text",n,"word"`: the quoted text, the number and the word.
bool SplitAddress(const std::string& args, std::string& address, int& type, std::string* word)
{
    if (args.size() < 2 || args[0] != '"')
        return false;
    // For "123",129,"STO SENT" the closing quote is at 4, the address is 123 and the rest begins
    // at 6 with 129. Commas inside the quotes therefore never split the address.
    const std::size_t close = args.find('"', 1);
    if (close == std::string::npos || close + 1 >= args.size() || args[close + 1] != ',')
        return false;
    address = args.substr(1, close - 1);
    const std::string rest = args.substr(close + 2);
    const std::size_t comma = rest.find(',');
    const std::optional<int> n = Number(rest.substr(0, comma));
    // A caller that passes no word must not get a second comma, and one that passes a word must
    // get it. The outputs may already be partly written when this returns false.
    if (!n || (word == nullptr) != (comma == std::string::npos))
        return false;
    type = *n;
    if (word) {
        const std::string quoted = rest.substr(comma + 1);
        if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"')
            return false;
        *word = quoted.substr(1, quoted.size() - 2);
    }
    return true;
}

class Sms : public CommandFamily {
public:
    // The order of the stores fixes the indexes that mem_ holds: 0 is "ME" and 1 is "SM".
    explicit Sms(std::shared_ptr<SmsSwitches> switches)
        : stores_{{"ME", 50, {}}, {"SM", 30, {}}}, switches_(std::move(switches))
    {
    }

    // Settings, reading and deleting are answered at once with a text; send and store may also
    // return a body that takes the message text. The prefixes exclude each other, so the order of
    // the tests does not matter, and nullopt means that none of them matched.
    std::optional<Reply> answer(const Request& request, HandsetState&) override
    {
        if (std::optional<std::string> word = request.argumentsAfter("AT+CPMS="))
            return Reply{select(*word), {}};
        if (std::optional<std::string> n = request.argumentsAfter("AT+CMGF="))
            return Reply{setFlag(*n, textMode_), {}};
        if (std::optional<std::string> n = request.argumentsAfter("AT+CSDH="))
            return Reply{setFlag(*n, detailHeader_), {}};
        if (std::optional<std::string> args = request.argumentsAfter("AT+CSMP="))
            return Reply{setParameters(*args), {}};
        if (std::optional<std::string> n = request.argumentsAfter("AT+CMGR="))
            return Reply{read(*n), {}};
        if (std::optional<std::string> n = request.argumentsAfter("AT+CMGD="))
            return Reply{erase(*n), {}};
        if (std::optional<std::string> n = request.argumentsAfter("AT+CMGU="))
            return Reply{markRead(*n), {}};
        if (std::optional<std::string> args = request.argumentsAfter("AT+CMGS="))
            return send(*args);
        if (std::optional<std::string> args = request.argumentsAfter("AT+CMGW="))
            return store(*args);
        return std::nullopt;
    }

private:
    // The three message stores of "+CPMS": reading and deleting, writing and
    // sending, receiving.
    enum Mem { kRead, kWrite, kReceive };
    // Looks the store up through mem_ at each call, so a later "+CPMS" redirects everything that
    // comes after it.
    Store& current(Mem mem = kRead) { return stores_[mem_[mem]]; }

    std::string counts() const
    {
        std::string text = "+CPMS: ";
        for (std::size_t mem = 0; mem < 3; ++mem) {
            const Store& s = stores_[mem_[mem]];
            text += (mem ? "," : "") + std::to_string(s.messages.size()) + "," + std::to_string(s.capacity);
        }
        return text;
    }

    // One to three quoted store words, for reading and deleting, writing and
    // sending, and receiving; a store not named stays as it was. So a one-word
    // "+CPMS" selects only the store messages are read and deleted from.
    std::string select(const std::string& words)
    {
        // Works on a copy, so that an unknown word further on leaves the whole selection
        // unchanged.
        std::size_t chosen[3] = {mem_[0], mem_[1], mem_[2]};
        std::size_t at = 0;
        for (std::size_t mem = 0; mem < 3 && at <= words.size(); ++mem) {
            // Without a further comma the word runs to the end and at becomes size + 1, which ends
            // the loop. For "ME","SM" at goes 0, 5, 10 with a size of 9. After a trailing comma at
            // equals the size, so an empty word is looked up and refused.
            const std::size_t comma = std::min(words.find(',', at), words.size());
            const std::string word = words.substr(at, comma - at);
            bool known = false;
            for (std::size_t i = 0; i < stores_.size() && !known; ++i) {
                if (word == std::string("\"") + stores_[i].word + "\"") {
                    chosen[mem] = i;
                    known = true;
                }
            }
            if (!known)
                return replies::cmsError(kOperationNotAllowed);
            at = comma + 1;
        }
        if (at <= words.size())
            return replies::cmsError(kOperationNotAllowed);   // more than three
        std::copy(std::begin(chosen), std::end(chosen), mem_);
        return replies::line(counts());
    }

    // Only 0 and 1 are taken; anything else answers an error and leaves the flag as it was.
    static std::string setFlag(const std::string& text, bool& flag)
    {
        const std::optional<int> n = Number(text);
        if (!n || *n > 1)
            return replies::error();
        flag = *n == 1;
        return replies::ok();
    }

    // The numbers come in the order fo, vp, pid, dcs. They are collected first and assigned
    // together, so a bad one changes no setting. With "49,167,0,0" fo becomes 49, which is 0x31
    // and contains the status report bit; the default 17, 0x11, does not.
    std::string setParameters(const std::string& args)
    {
        int values[4];
        std::size_t at = 0;
        for (int i = 0; i < 4; ++i) {
            // The fourth field runs to the end of the text, so a fifth number leaves a comma in it
            // and Number refuses it.
            const std::size_t comma = i < 3 ? args.find(',', at) : args.size();
            if (comma == std::string::npos)
                return replies::error();
            const std::optional<int> n = Number(args.substr(at, comma - at));
            if (!n)
                return replies::error();
            values[i] = *n;
            at = comma + 1;
        }
        fo_ = values[0];
        vp_ = values[1];
        pid_ = values[2];
        dcs_ = values[3];
        return replies::ok();
    }

    // Searches the store selected for reading and deleting. The pointer leads into the map and
    // holds until that message is erased; null stands for both a malformed and an unused index.
    Message* find(const std::string& text)
    {
        const std::optional<int> index = Number(text);
        if (!index)
            return nullptr;
        auto found = current().messages.find(*index);
        return found == current().messages.end() ? nullptr : &found->second;
    }

    std::string header(const Message& m) const
    {
        const std::string stat = std::string("\"") + kStatWords[m.stat] + "\"";
        // A report has a layout of its own, without a body and regardless of the detail-header
        // setting.
        if (m.report) {
            return "+CMGR: " + stat + "," + std::to_string(kStatusReportFo) + "," + std::to_string(m.messageRef) + ",\""
                + m.address + "\"," + std::to_string(m.addressType) + ",\"" + kReceivedAt + "\",\"" + kDeliveredAt
                + "\"," + std::to_string(m.reportStatus);
        }
        std::string text = "+CMGR: " + stat + ",\"" + m.address + "\",\"\"";
        // Received messages carry a time stamp, the others a validity period instead, and that
        // only among the details.
        const bool received = IsReceived(m.stat);
        if (received)
            text += std::string(",\"") + kReceivedAt + "\"";
        if (!detailHeader_)
            return text;
        text += "," + std::to_string(m.addressType) + "," + std::to_string(m.fo) + "," + std::to_string(m.pid) + ","
            + std::to_string(m.dcs);
        if (!received)
            text += "," + std::to_string(m.vp);
        return text + "," + kServiceCentre + "," + std::to_string(m.body.size());
    }

    // Reading leaves the status alone; an unread message stays unread until markRead changes it.
    std::string read(const std::string& index)
    {
        if (!textMode_)
            return replies::cmsError(kOperationNotAllowed);
        const Message* m = find(index);
        if (!m)
            return replies::cmsError(kInvalidIndex);
        if (m->report)
            return replies::line(header(*m));
        return replies::line(header(*m) + "\r\n" + m->body);
    }

    // Works without text mode, as markRead does. Once find has succeeded the index is known to
    // parse, so Number can be dereferenced.
    std::string erase(const std::string& index)
    {
        if (!find(index))
            return replies::cmsError(kInvalidIndex);
        current().messages.erase(*Number(index));
        return replies::ok();
    }

    // Turns 0 into 1 and 4 into 5. A message with another status is left as it is and still
    // answered with OK.
    std::string markRead(const std::string& index)
    {
        Message* m = find(index);
        if (!m)
            return replies::cmsError(kInvalidIndex);
        if (m->stat == 0 || m->stat == 4)
            ++m->stat;
        return replies::ok();
    }

    // The lowest free index of that store, or 0 when it is full.
    int freeIndex(Mem mem)
    {
        const Store& s = current(mem);
        // Gaps are filled first: with 1 and 3 taken the result is 2. Since indexes start at 1, 0
        // is free to mean full.
        for (int i = 1; i <= s.capacity; ++i) {
            if (!s.messages.count(i))
                return i;
        }
        return 0;
    }

    // Takes the "+CSMP" values as they are now, so later changes do not affect a message already
    // begun.
    Message fromSettings(const std::string& address, int type) const
    {
        Message m;
        m.address = address;
        m.addressType = type;
        m.fo = fo_;
        m.pid = pid_;
        m.dcs = dcs_;
        m.vp = vp_;
        return m;
    }

    // Wraps what is to happen with the finished text. The taken text arrives with its terminator
    // as the last character: ESC answers OK without calling then, Ctrl-Z is cut off and the rest
    // is passed on.
    static Body textBody(std::function<Reply(const std::string& text)> then)
    {
        Body body;
        body.terminators = std::string(1, kCtrlZ) + kEsc;
        body.echo = true;
        body.then = [then = std::move(then)](const std::string& taken, HandsetState&) {
            if (taken.back() == kEsc)
                return Reply{replies::ok(), {}};   // cancelled
            return then(taken.substr(0, taken.size() - 1));
        };
        return body;
    }

    std::optional<Reply> send(const std::string& args)
    {
        std::string address;
        int type = 0;
        if (!SplitAddress(args, address, type, nullptr))
            return Reply{replies::error(), {}};
        if (!textMode_)
            return Reply{replies::cmsError(kOperationNotAllowed), {}};
        Message sent = fromSettings(address, type);
        // The message is captured by value because the text arrives after this call has returned.
        // The text itself is not kept; only the reference and a possible report result from it.
        return Reply{"\r\n> ", textBody([this, sent](const std::string&) {
                         // Incremented before use, so the first message gets 1; after 255 comes 0.
                         const int reference = ++messageRef_ & 0xFF;
                         if (sent.fo & kStatusReportRequest) {
                             // When the receiving store is full the report is dropped, while the
                             // message is still answered as sent.
                             if (const int index = freeIndex(kReceive)) {
                                 // The copy keeps address and type, and its stat of 0 makes the
                                 // report appear as unread. Its reportStatus stays 0.
                                 Message report = sent;
                                 report.report = true;
                                 report.messageRef = reference;
                                 current(kReceive).messages[index] = report;
                             }
                         }
                         return Reply{replies::line("+CMGS: " + std::to_string(reference)), {}};
                     })};
    }

    std::optional<Reply> store(const std::string& args)
    {
        std::string address, word;
        int type = 0;
        if (!SplitAddress(args, address, type, &word))
            return Reply{replies::error(), {}};
        if (!textMode_)
            return Reply{replies::cmsError(kOperationNotAllowed), {}};
        // The word must match a status exactly, case included; -1 marks no match.
        int stat = -1;
        for (int i = 0; i < 8; ++i) {
            if (word == kStatWords[i])
                stat = i;
        }
        if (stat < 0)
            return Reply{replies::error(), {}};
        // A full store is refused before the prompt, so that no text is asked for in vain.
        if (!freeIndex(kWrite))
            return Reply{replies::cmsError(kMemoryFull), {}};
        Message m = fromSettings(address, type);
        m.stat = stat;
        // Withholding the prompt changes only the reply: the text body is still set up, and a
        // message that arrives is stored as usual.
        const bool withheld = switches_ && switches_->savePromptWithheld;
        return Reply{withheld ? "" : "\r\n> ", textBody([this, m](const std::string& text) mutable {
                         // The index is looked for again here, since the one found before the
                         // prompt was not reserved and the store may have changed. The lambda is
                         // mutable because it puts the body into its own copy of the message.
                         const int index = freeIndex(kWrite);
                         if (!index)
                             return Reply{replies::cmsError(kMemoryFull), {}};
                         m.body = text;
                         current(kWrite).messages[index] = m;
                         return Reply{replies::line("+CMGW: " + std::to_string(index)), {}};
                     })};
    }

    std::vector<Store> stores_;
    std::shared_ptr<SmsSwitches> switches_;   // none for the handset's own family
    // Indexes into stores_, one for each Mem value; all three begin at "ME".
    std::size_t mem_[3] = {0, 0, 0};
    bool textMode_ = false;
    bool detailHeader_ = false;
    int fo_ = 17;
    int vp_ = 167;
    int pid_ = 0;
    int dcs_ = 0;
    int messageRef_ = 0;
};

} // namespace

std::unique_ptr<CommandFamily> makeSmsFamily()
{
    // Null switches mean that the prompt is never withheld.
    return std::make_unique<Sms>(nullptr);
}

std::unique_ptr<CommandFamily> makeSmsFamily(std::shared_ptr<SmsSwitches> switches)
{
    return std::make_unique<Sms>(std::move(switches));
}

} // namespace handset
