// Terminal patterns, the request object's completion check and an exchange with
// no port open.
#include "PvComm/PvComm.h"
#include "PvComm/tests/ReplyPatterns.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

namespace {

// Checks reply completion in memory, without a phone: single terminal patterns first, then whole
// request objects that are handed a reply in pieces. The fixture registers the static patterns and
// unsolicited lines, and its feed helper appends a piece, asks for completion and stops at the
// first success, so a result is the completing piece's index plus the match offset. Most cases cut
// one reply at many places, because the result must not depend on how the bytes were grouped on
// arrival. The last test runs a real exchange with no port open, between global init and clean.
struct PatternCase {
    std::string buffer;
    const char* text;
    bool atEnd;
    int position; // -1: no match
};

TEST(TerminalPattern, MatchesAtTheEndOrAnywhere)
{
    // Positions are byte offsets into the buffer: in "AT\r\r\nOK\r\n" the echo and its line ends
    // take bytes 0 to 4, so the O is at 5. Buffers with a NUL inside need the counted string
    // constructor, or they would end at the NUL.
    const PatternCase cases[] = {
        {"OK", "OK\r\n", true, -1},                      // shorter than the pattern
        {"OK\r\n", "OK\r\n", true, 0},                   // exactly the pattern
        {"AT\r\r\nOK\r\n", "OK\r\n", true, 5},
        {"OK\r\nX", "OK\r\n", true, -1},                 // more bytes follow it
        {"OK\r\nX", "OK\r\n", false, 0},
        {"+CME ERROR: 3\r\n", "+CME ERROR:", false, 0},
        {std::string("ab\0+CME ERROR: 3", 16), "+CME ERROR:", false, -1}, // behind a NUL
        {std::string("ab\0OK\r\n", 7), "OK\r\n", true, 3},                // at the end still
        {"OKOK\r\n", "OK", false, 0},                    // the first occurrence
    };
    for (const auto& c : cases) {
        const CTCPattern pattern(c.text, c.atEnd);
        const char* hit = pattern.CompleteCheck(c.buffer.data(), static_cast<DWORD>(c.buffer.size()));
        const int position = hit ? static_cast<int>(hit - c.buffer.data()) : -1;
        EXPECT_EQ(position, c.position) << testing::PrintToString(c.buffer) << " / " << testing::PrintToString(c.text);
    }
}

TEST(TerminalPattern, CopiesKeepTextLengthAndPlace)
{
    // The default-constructed copy starts with no text and length 0; assignment must then carry
    // over text, length and the at-end flag. The text check compares pointers, so both objects
    // refer to the same literal.
    const CTCPattern pattern("> ", true);
    CTCPattern copy;
    EXPECT_EQ(copy.text, nullptr);
    EXPECT_EQ(copy.len, 0u);
    copy = pattern;
    EXPECT_EQ(copy.text, pattern.text);
    EXPECT_EQ(copy.len, 2u);
    EXPECT_TRUE(copy.atEnd);
    EXPECT_EQ(copy.CompleteCheck("x", 1), nullptr);
}

class CompletionCheck : public ::testing::Test {
protected:
    void SetUp() override { pvcomm_test::RegisterStaticPatterns(); }

    // Feeds the reply in the pieces given; returns the piece index that completed
    // it (-1 none) and the match offset.
    static std::pair<int, int> feed(CCommParam& param, const std::string& reply, const std::vector<std::size_t>& cuts)
    {
        // Starting from Init lets a test feed several replies to one object without bytes of the
        // last one in front.
        param.Init();
        std::size_t from = 0;
        std::vector<std::size_t> ends = cuts;
        // The reply's end is the last cut, so an empty list of cuts means one piece. Cuts must
        // ascend and stay within the reply: the piece length is an unsigned difference and would
        // wrap to a huge value.
        ends.push_back(reply.size());
        for (std::size_t i = 0; i < ends.size(); ++i) {
            param.AppendResponse(reply.data() + from, static_cast<DWORD>(ends[i] - from));
            from = ends[i];
            // Pieces behind the completing one are not appended, so the response then holds only
            // what had arrived by the match.
            if (param.CompleteCheck())
                return {static_cast<int>(i), static_cast<int>(param.GetTCPPosition() - param.response)};
        }
        return {-1, -1};
    }
};

TEST_F(CompletionCheck, OkInTwoPiecesCompletesOnTheSecondAtTheO)
{
    // A cut at 6 gives "AT\r\r\nO" and "K\r\n": the match is found in the second piece but starts
    // in the first, so the check has to look at the joined response.
    CCommParam param("AT\r");
    const std::string reply = "AT\r\r\nOK\r\n";
    EXPECT_EQ(feed(param, reply, {6}), std::make_pair(1, 5));
}

TEST_F(CompletionCheck, OwnPatternIsTestedBeforeTheStaticOnes)
{
    // "+CME ERROR: 4\r\n" is 15 bytes long, so offset 15 means the OK won although the error text
    // stands earlier. Pattern order decides, not the place in the reply.
    CTCPattern prompt("OK", false);
    CCommParam param("AT+X\r", prompt);
    const std::string reply = "+CME ERROR: 4\r\nOK\r\n";
    EXPECT_EQ(feed(param, reply, {}), std::make_pair(0, 15));
    CCommParam plain("AT+X\r");
    EXPECT_EQ(feed(plain, reply, {}), std::make_pair(0, 15)); // "OK\r\n" is registered first
    EXPECT_EQ(feed(plain, "+CME ERROR: 4\r\n", {}), std::make_pair(0, 0));
}

TEST_F(CompletionCheck, ErrorReplyCompletesOnlyOnceItsLineHasEnded)
{
    CCommParam param("AT+CPBR=1\r");
    // "+CME ERROR: 12" then "3\r\n": the whole number is in when it completes.
    EXPECT_EQ(feed(param, "+CME ERROR: 123\r\n", {14}), std::make_pair(1, 0));
    // The pieces are "+CMS ERROR:", a space, "50" and "0\r\n". The pattern's text is complete
    // after the first one, but stopping there would lose the number.
    EXPECT_EQ(feed(param, "+CMS ERROR: 500\r\n", {11, 12, 14}), std::make_pair(3, 0));
    EXPECT_STREQ(param.response, "+CMS ERROR: 500\r\n");
}

TEST_F(CompletionCheck, EverySplitOfRealRepliesGivesTheSameResult)
{
    const std::pair<std::string, int> replies[] = {
        {"AT\r\r\nOK\r\n", 5},
        {"AT+CGMM\r\r\nVELMORA VRN-A100\r\n\r\nOK\r\n", 30},
        {"AT+CPBR=7\r\r\n+CME ERROR: 123\r\n", 12},
        {"AT+CMGR=2\r\r\n+CMS ERROR: 321\r\n", 12},
        {"AT+X\r\r\nERROR\r\n", 7},
    };
    for (const auto& [reply, position] : replies) {
        // What classification reads: the matched line up to its end.
        const std::string line = reply.substr(position, reply.find('\r', position) - position);
        // Each cut runs first as two pieces, with second equal to cut, then as three pieces with
        // the second cut moving on by 7 bytes to limit the number of runs.
        for (std::size_t cut = 1; cut < reply.size(); ++cut) {
            for (std::size_t second = cut; second < reply.size(); second += 7) {
                CCommParam param("AT\r");
                std::vector<std::size_t> cuts {cut};
                if (second != cut)
                    cuts.push_back(second);
                const auto [piece, at] = feed(param, reply, cuts);
                EXPECT_EQ(at, position) << testing::PrintToString(reply) << " cut at " << cut << ", " << second;
                // Without a match the offset is -1, and response + at would point before the
                // buffer.
                if (at == position) {
                    EXPECT_EQ(std::string(param.response + at).substr(0, line.size()), line);
                }
            }
        }
    }
}

TEST_F(CompletionCheck, ErrorTextInsideTheEchoedRequestNeverEndsTheExchange)
{
    struct Case {
        const char* what;
        std::string request;
        std::string answer;   // behind the echo
    };
    // Cuts inside the echo are the hard ones. In the third case a cut at 11 leaves
    // "first\r\nOK\r\n", which ends exactly like a finished reply though it is only the sent text
    // coming back.
    const Case cases[] = {
        {"a name that reads like an error", "AT+CPBW=1,\"123\",129,\"Call +CME ERROR: 5 back\"\r", "\r\nOK\r\n"},
        {"an SMS address that reads like one", "AT+CMGW=\"+CMS ERROR: 1\",129,\"STO UNSENT\"\r", "\r\n> "},
        {"a message text with an OK line", "first\r\nOK\r\n\x1A", "\r\n+CMGS: 3\r\n\r\nOK\r\n"},
        {"a message text whose Ctrl-Z is not echoed", "text\r\nERROR\r\n\x1A", "\r\n+CMGW: 4\r\n\r\nOK\r\n"},
    };
    CTCPattern prompt("> ", true);
    for (const Case& c : cases) {
        const std::string echo = c.what == std::string("a message text whose Ctrl-Z is not echoed")
            ? c.request.substr(0, c.request.size() - 1) : c.request;
        const std::string reply = echo + c.answer;
        // The match starts 2 bytes before the end for the prompt "> " and 4 for "OK\r\n"; the
        // answer's last character tells which. Expecting piece 1 also proves that the first piece
        // never completed the exchange.
        const int end = static_cast<int>(reply.size() - (c.answer.back() == ' ' ? 2 : 4));
        for (std::size_t cut = 1; cut < reply.size(); ++cut) {
            CCommParam param(c.request.data(), static_cast<DWORD>(c.request.size()), prompt);
            EXPECT_EQ(feed(param, reply, {cut}), std::make_pair(1, end)) << c.what << ", cut at " << cut;
        }
    }
}

TEST_F(CompletionCheck, UnsolicitedLinesAreTakenOffWhereverTheyFall)
{
    struct Case {
        const char* what;
        std::string reply;      // as it arrives
        std::string response;   // what the exchange keeps
        // A compact line cut right behind it cannot yet tell its frame: only whole.
        bool everySplit = true;
    };
    const Case cases[] = {
        {"a ring behind the OK", "AT\r\r\nOK\r\n\r\nRING\r\n", "AT\r\r\nOK\r\n"},
        {"a ring before the answer", "AT+CGMM\r\r\nRING\r\n\r\nVELMORA\r\n\r\nOK\r\n", "AT+CGMM\r\r\nVELMORA\r\n\r\nOK\r\n"},
        {"a new-message notice inside", "AT+CPBR=1\r\r\n+CPBR: 1,\"1\",129,\"A\"\r\n\r\n+CMTI: \"SM\",3\r\n\r\nOK\r\n",
         "AT+CPBR=1\r\r\n+CPBR: 1,\"1\",129,\"A\"\r\n\r\nOK\r\n"},
        {"a caller line without its empty line", "AT\r\r\n+CLIP: \"+4912\",145\r\nOK\r\n", "AT\r\r\nOK\r\n", false},
        {"several of them", "AT\r\r\nRING\r\n\r\nOK\r\n\r\nNO CARRIER\r\n\r\nRING\r\n", "AT\r\r\nOK\r\n"},
        {"a name that is no such line stays", "AT+CPBR=2\r\r\n+CPBR: 2,\"1\",129,\"RING\"\r\n\r\nOK\r\n",
         "AT+CPBR=2\r\r\n+CPBR: 2,\"1\",129,\"RING\"\r\n\r\nOK\r\n"},
        {"a line that only begins like one stays", "AT\r\r\nRINGS\r\n\r\nOK\r\n", "AT\r\r\nRINGS\r\n\r\nOK\r\n"},
    };
    for (const Case& c : cases) {
        const std::string request = c.reply.substr(0, c.reply.find('\r') + 1);
        // Where everySplit is false the loop runs once, with only the last byte held back.
        for (std::size_t cut = c.everySplit ? 1 : c.reply.size() - 1; cut < c.reply.size(); ++cut) {
            CCommParam param(request.c_str());
            param.Init();
            param.AppendResponse(c.reply.data(), static_cast<DWORD>(cut));
            // The result is ignored on purpose, as this piece may already complete: with the first
            // reply cut at 9, the OK is in and the ring still to come. The second check must
            // succeed all the same and take the ring off.
            param.CompleteCheck();
            param.AppendResponse(c.reply.data() + cut, static_cast<DWORD>(c.reply.size() - cut));
            ASSERT_TRUE(param.CompleteCheck()) << c.what << ", cut at " << cut;
            EXPECT_EQ(std::string(param.response, param.responseLen), c.response) << c.what << ", cut at " << cut;
            EXPECT_EQ(param.GetTCPPosition(), param.response + c.response.size() - 4) << c.what << ", cut at " << cut;
        }
        // This call gets the raw reply and returns a length, so only lines behind the final OK go.
        // For the first case it is 9 of 17 bytes; a ring before the answer still counts.
        EXPECT_EQ(CCommParam::WithoutTrailingUnsolicited(c.reply.data(), static_cast<DWORD>(c.reply.size())),
                  c.reply.rfind("OK\r\n") + 4) << c.what;
    }
}

TEST_F(CompletionCheck, NoMatchLeavesNullAndNoPatternsKeepThePosition)
{
    CCommParam param("AT\r");
    EXPECT_EQ(feed(param, "AT\r\r\nO", {}), std::make_pair(-1, -1));
    EXPECT_EQ(param.GetTCPPosition(), nullptr);
}

TEST_F(CompletionCheck, ResponseKeepsAtMostItsBoundAndTakesTheLongestBlock)
{
    CCommParam param("AT\r");
    const std::string flood(CCommParam::kMaxResponseLen + 500, 'x');
    param.AppendResponse(flood.data(), static_cast<DWORD>(flood.size()));
    // The buffer is already full, so this OK is dropped too, and the check below finds nothing to
    // complete on.
    param.AppendResponse("OK\r\n", 4);
    DWORD length = 0;
    EXPECT_EQ(std::strlen(param.GetResponse(&length)), CCommParam::kMaxResponseLen);
    EXPECT_EQ(length, CCommParam::kMaxResponseLen);
    EXPECT_FALSE(param.CompleteCheck());
    // A counted block of the largest size the library takes fits with its frame.
    EXPECT_GE(CCommParam::kMaxResponseLen, CCommParam::kMaxCountedBlock + 1024);
}

TEST_F(CompletionCheck, FramingCheckTakesACountedBlockWhole)
{
    // A block reply "+FSFR: <count>,<block>," then count data bytes and "#OK#\r\n";
    // the data hold "OK\r\n" and "+CME ERROR:" by chance.
    const std::string data = "ab\r\nOK\r\n+CME ERROR: 1\r\nz";
    // The data are 24 bytes, so the header "+FSFR: 24,0," takes 12 and the data end at 36. The
    // reply is 42 bytes long, which puts "#OK#\r\n" at 42 - 6 = 36.
    const std::string reply = "+FSFR: " + std::to_string(data.size()) + ",0," + data + "#OK#\r\n";
    const auto framing = [](const char* response, DWORD length, DWORD* offset, void*) -> TCPFraming {
        const char* prefix = std::strstr(response, "+FSFR: ");
        // Each search is limited to the bytes left behind its start. A missing prefix or comma
        // passes on as null and ends as partial, so the count is parsed only when both commas are
        // in, never from half a number.
        const char* comma = prefix ? static_cast<const char*>(std::memchr(prefix + 7, ',', length - (prefix + 7 - response))) : nullptr;
        const char* second = comma ? static_cast<const char*>(std::memchr(comma + 1, ',', length - (comma + 1 - response))) : nullptr;
        if (!second)
            return TCP_FRAMING_PARTIAL;
        const DWORD count = static_cast<DWORD>(std::strtoul(prefix + 7, nullptr, 10));
        const DWORD dataEnd = static_cast<DWORD>(second + 1 - response) + count;
        // Until the counted data are in, the answer stays partial. Otherwise a cut at 20 would
        // complete on the "OK\r\n" inside the data. The offset set afterwards is the first byte
        // behind them.
        if (length < dataEnd)
            return TCP_FRAMING_PARTIAL;
        *offset = dataEnd;
        return TCP_FRAMING_BEHIND;
    };
    for (std::size_t cut = 1; cut < reply.size(); ++cut) {
        CCommParam param("##>\r\n");
        param.SetFramingCheck(framing, nullptr);
        EXPECT_EQ(feed(param, reply, {cut}), std::make_pair(1, static_cast<int>(reply.size() - 6))) << "cut at " << cut;
    }
}

TEST_F(CompletionCheck, CopyKeepsResponsePatternsAndItsOwnPosition)
{
    CTCPattern echo("A", true);
    CCommParam param("A", echo);
    feed(param, "xA", {});
    const CCommParam copy(param);
    DWORD length = 0;
    EXPECT_STREQ(copy.GetResponse(&length), "xA");
    EXPECT_EQ(copy.patternCount, 1u);
    // The position must point into the copy's own response. A pointer taken over unchanged would
    // still refer to the source object's bytes.
    EXPECT_EQ(copy.GetTCPPosition(), copy.response + 1);
}

TEST(Exchange, NoPortOpenEndsAtOnceWithTheLinkDown)
{
    COMM_GlobalInit();
    CCommParam param("AT\r");
    // These bytes show that an exchange empties the response even when it ends with the link down,
    // so a caller cannot take an old reply for a new one.
    param.AppendResponse("stale", 5);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(COMM_Communicate(param, 60000), COMM_LINK_DOWN);
    // The exchange may wait 60 s; ending within 5 s proves that it did not wait for a reply.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(param.responseLen, 0u);
    EXPECT_EQ(param.response[0], '\0');
    COMM_GlobalClean();
}

} // namespace
