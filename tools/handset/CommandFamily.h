#pragma once
// What a command family of the simulated handset sees and answers.
//
// The handset reads a request line up to its carriage return (a line feed right
// behind it belongs to the same request), echoes it and hands the text from its
// "AT" on to the families in their order; the first family that answers wins,
// and a request no family knows is answered "ERROR". A line without "AT" (the
// "#END>" of a transfer that has already ended) goes to the families as well,
// but one that no family takes is only echoed. A family that expects a
// body after its answer (an SMS text ended by Ctrl-Z, the raw bytes of a block)
// returns a Body: the handset then hands the following bytes to the family
// instead of reading request lines, and sends what the family answers to them.
//
// Families run on the handset's own thread with the handset's lock held; the
// state a family keeps for itself lives in the family object.
#include "tools/handset/HandsetApi.h"

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace handset {

// A call record as the "+LOXR" answer carries it: `head` is the list (1 missed,
// 2 received, 3 dialled), day, month, year (two or four digits), second, minute
// and hour; `tail` the duration's seconds, minutes and hours and the last value.
struct CallRecord {
    std::string head;     // "<list>,<d>,<m>,<y>,<s>,<mi>,<h>"
    std::string number;
    std::string tail;     // "<durS>,<durM>,<durH>,<last>"
};

// The three call lists, 20 records each at most; the newest record first.
using CallLists = std::array<std::vector<CallRecord>, 3>;
constexpr std::size_t kCallListCapacity = 20;

// The few records a handset starts with, odd dates among them (1999, 1969).
inline CallLists DefaultCallLists()
{
    return {{{{"1,24,12,05,30,15,9", "+4930123456", "12,3,0,1"},
              {"1,1,1,1999,0,0,0", "", "0,0,0,0"},
              {"1,31,12,99,59,59,23", "0301234567", "5,0,1,2"}},
             {{"2,2,3,2024,10,20,8", "+4930123456", "40,10,0,0"}, {"2,15,6,69,0,30,12", "112", "0,1,0,0"}},
             {{"3,5,7,70,1,2,3", "+8613800138000", "0,0,0,0"}}}};
}

// What every family may read and change: the handset's identity, its lock and
// the call lists.
struct HandsetState {
    std::string model;
    // The handset lock: the message lock and the call-log lock ("+LOCK: 0,0")
    // and the password that the lock asks for.
    bool messageLock = false;
    bool callLogLock = false;
    std::string lockPassword = "0000";
    // The maker's information record, the text behind "+INFO: ". Date order 2
    // (day, month, year) in the high nibble of the sixth number, image width 128
    // in bits 8 to 15 of the eighth.
    std::string information = "17,3,0,0,17,33,0,32894,20,\"VRN\",\"1.00\"";

    // Answers of the data families that real phones give, switched per test.
    struct DataVariants {
        // A phone-memory entry ends behind the first field of its model's tail.
        bool entryTailBreaksOff = false;
        // Organizer and call-record answers leave a number that is 0 empty.
        bool emptyNumbers = false;
        // When not 0, every phonebook read answers the entry of this slot.
        int phonebookAnswerFor = 0;
    } data;

    // The call lists the phone has made; tests and the sample data fill them.
    CallLists callLists = DefaultCallLists();
};

struct Request {
    // From "AT" (any case) on, without the line ending and trailing blanks:
    // "AT+CGMM" for "AT+CGMM \r\n". A line without "AT" stands whole: "#END>".
    std::string text;
    // The bytes as they came, line ending included.
    std::string raw;
    // Whether the line holds an "AT" command.
    bool command = true;

    // Whether the command text is exactly this, letters in any case.
    HANDSET_API bool is(std::string_view command) const;
    // Whether the command text begins with the prefix, letters in any case.
    HANDSET_API bool startsWith(std::string_view prefix) const;
    // The text behind the prefix, or nothing when it does not begin with it.
    HANDSET_API std::optional<std::string> argumentsAfter(std::string_view prefix) const;
};

struct Reply;

// Bytes that follow an answer and belong to the same command.
struct Body {
    // Taken until this many bytes have come (when not 0) ...
    std::size_t count = 0;
    // ... or until one of these bytes has come (it ends the body and is kept).
    std::string terminators;
    // Whether the phone echoes the body as it comes.
    bool echo = false;
    // Gets the body (and the handset state) and answers it.
    std::function<Reply(const std::string& body, HandsetState& state)> then;
    // Lines the sender may send in place of a counted body ("#END>\r\n" in place
    // of a block). The count comes first: such a line is taken only when it came
    // alone (the bytes so far are the line and the sender falls silent behind
    // it) or ran past a shorter body; data that go on behind it are data, and a
    // body of the line's own length is data too.
    std::vector<std::string> controlLines;
    // Answers a control line taken in place of the body.
    std::function<Reply(const std::string& line, HandsetState& state)> control;
};

struct Reply {
    std::string bytes;
    std::optional<Body> body;
};

// The replies of the AT dialect, each framed as the phone frames it.
namespace replies {
HANDSET_API std::string ok();                      // "\r\nOK\r\n"
HANDSET_API std::string error();                   // "\r\nERROR\r\n"
HANDSET_API std::string cmeError(int code);        // "\r\n+CME ERROR: 10\r\n"
HANDSET_API std::string cmsError(int code);        // "\r\n+CMS ERROR: 500\r\n"
// An information line followed by OK: "\r\nVELMORA VRN-A100\r\n\r\nOK\r\n".
HANDSET_API std::string line(std::string_view text);
} // namespace replies

class CommandFamily {
public:
    virtual ~CommandFamily() = default;
    // The reply to the request, or nothing when the request is not of this family.
    virtual std::optional<Reply> answer(const Request& request, HandsetState& state) = 0;
};

} // namespace handset
