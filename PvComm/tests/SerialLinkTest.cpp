// The COM-port link against the simulated handset on a real pseudo-terminal.
#include "PvComm/PvComm.h"
#include "PvComm/TransportTesting.h"
#include "PvComm/tests/ReplyPatterns.h"

#include "Platform/Serial/PortMap.h"
#include "Platform/Win/MessageBox.h"
#include "Platform/Win/Window.h"
#include "tests/support/HandsetFixture.h"
#include "tests/support/HandsetSerial.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A generous limit for exchanges that should complete at once.
constexpr DWORD kReplyWaitMs = 10000;

struct Post {
    WPARAM wParam;
    LPARAM lParam;
};

class SerialLink : public test::HandsetFixture {
protected:
    void SetUp() override
    {
        HandsetFixture::SetUp();
        pvcomm_test::RegisterStaticPatterns();
        pvcomm_testing::SetWaits({});
        lines_ = std::make_unique<test::HandsetSerial>(handset(), dir_.path());
        status_ = std::make_unique<CFunctionTarget>([this](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (message == WM_COMMSTATUS)
                posts_.push_back({wParam, lParam});
            return 0;
        });
        COMM_GlobalInit();
        COMM_SetStatusCallback(status_->GetSafeHwnd(), WM_COMMSTATUS);
        ASSERT_TRUE(COMM_SetPortNum(static_cast<BYTE>(lines_->comNumber())));
    }

    void TearDown() override
    {
        COMM_PortClose();
        COMM_SetStatusCallback(NULL_HWND, 0);
        COMM_SetCommEvents(EV_CTS, '\n');
        COMM_SetSettings(115200, NOPARITY, 8, ONESTOPBIT);
        COMM_SetCommTimeouts({1, 0, 0, 0, 0});
        COMM_GlobalClean();
        status_.reset();
        lines_.reset();
        HandsetFixture::TearDown();
    }

    void open()
    {
        ASSERT_TRUE(COMM_PortOpen(false));
        ASSERT_TRUE(test::pumpUntil([] { return !pvcomm_testing::LinkDown(); }, test::kHandsetWait));
    }

    // Pumps until a wParam 0 post with these bits has come.
    bool waitForModemPost(LPARAM bits)
    {
        return test::pumpUntil([&] {
            for (const Post& p : posts_) {
                if (p.wParam == COMMSTATUS_MODEM && p.lParam == bits)
                    return true;
            }
            return false;
        }, test::kHandsetWait);
    }

    bool posted(WPARAM wParam) const
    {
        for (const Post& p : posts_) {
            if (p.wParam == wParam)
                return true;
        }
        return false;
    }

    std::unique_ptr<test::HandsetSerial> lines_;
    std::unique_ptr<CFunctionTarget> status_;
    std::vector<Post> posts_;
};

TEST_F(SerialLink, ExchangesARequestWithTheHandset)
{
    open();
    CCommParam param("AT+CGMM\r");
    ASSERT_EQ(COMM_Communicate(param, kReplyWaitMs), COMM_OK);
    EXPECT_STREQ(param.response, "AT+CGMM\r\r\nVELMORA VRN-A100\r\n\r\nOK\r\n");
    EXPECT_STREQ(param.GetTCPPosition(), "OK\r\n");
    EXPECT_TRUE(COMM_IsConnected());
}

TEST_F(SerialLink, OkInTwoPiecesCompletesWithTheWholeReply)
{
    open();
    // "AT\r\r\nO" then "K\r\n", 30 ms apart: far more than the read's silence.
    handset().setSplit(handset::Split::AtOffset, 6);
    handset().setSplitGap(30ms);
    CCommParam param("AT\r");
    ASSERT_EQ(COMM_Communicate(param, kReplyWaitMs), COMM_OK);
    EXPECT_STREQ(param.response, "AT\r\r\nOK\r\n");
    EXPECT_EQ(param.GetTCPPosition(), param.response + 5);
}

TEST_F(SerialLink, EverySplitPointOfARealReplyGivesTheSameResult)
{
    open();
    struct Case {
        const char* request;
        handset::Rule rule;
        const char* reply;
        std::size_t position;
    };
    const Case cases[] = {
        {"AT\r", handset::Rule::error("AT+NONE"), "AT\r\r\nOK\r\n", 5},
        {"AT+CPBR=3\r", handset::Rule::cmeError("AT+CPBR", 123), "AT+CPBR=3\r\r\n+CME ERROR: 123\r\n", 12},
        {"AT+CGMM\r", handset::Rule::error("AT+NONE"), "AT+CGMM\r\r\nVELMORA VRN-A100\r\n\r\nOK\r\n", 30},
    };
    handset().setSplitGap(20ms);
    for (const Case& c : cases) {
        const std::size_t length = std::strlen(c.reply);
        for (std::size_t offset = 1; offset < length; ++offset) {
            handset::Rule rule = c.rule;
            handset().addRule(rule);
            handset().setSplit(handset::Split::AtOffset, offset);
            CCommParam param(c.request);
            ASSERT_EQ(COMM_Communicate(param, kReplyWaitMs), COMM_OK) << c.reply << " split at " << offset;
            EXPECT_STREQ(param.response, std::string(c.reply).substr(0, std::strlen(param.response)).c_str());
            ASSERT_NE(param.GetTCPPosition(), nullptr);
            EXPECT_EQ(static_cast<std::size_t>(param.GetTCPPosition() - param.response), c.position) << c.reply << " split at " << offset;
            // What the phone command library classifies: the matched line whole.
            const std::string line = std::string(c.reply + c.position, std::strcspn(c.reply + c.position, "\r"));
            EXPECT_EQ(std::string(param.GetTCPPosition()).substr(0, line.size()), line) << " split at " << offset;
        }
    }
}

TEST_F(SerialLink, SilentPhoneTimesOutAndItsLateReplyReachesNoLaterExchange)
{
    open();
    // The reply comes 2 s after the echo; the exchange waits 600 ms, time enough
    // for the echo even on a loaded machine.
    handset().setReplyDelay(2000ms);
    CCommParam slow("AT+CGMM\r");
    EXPECT_EQ(COMM_Communicate(slow, 600), COMM_TIMEOUT);
    EXPECT_EQ(slow.GetTCPPosition(), nullptr);
    EXPECT_STREQ(slow.response, "AT+CGMM\r"); // the echo came, nothing matched

    // The late reply arrives while no request is published and is dropped.
    std::this_thread::sleep_for(2000ms);
    handset().setReplyDelay(0ms);
    CCommParam next("AT\r");
    ASSERT_EQ(COMM_Communicate(next, kReplyWaitMs), COMM_OK);
    EXPECT_STREQ(next.response, "AT\r\r\nOK\r\n");
    EXPECT_STREQ(slow.response, "AT+CGMM\r");
}

TEST_F(SerialLink, LateBytesNeverCompleteTheNextExchange)
{
    open();
    // Replies that land just around the deadline, many times over: each next
    // exchange sees only its own reply.
    for (int round = 0; round < 20; ++round) {
        handset().setReplyDelay(std::chrono::milliseconds(20 + round % 5));
        CCommParam racing("AT\r");
        const DWORD result = COMM_Communicate(racing, 22);
        ASSERT_TRUE(result == COMM_OK || result == COMM_TIMEOUT) << result;
        handset().setReplyDelay(0ms);
        // Long enough for the racing reply to have landed, also on a loaded machine.
        std::this_thread::sleep_for(200ms);
        CCommParam next("AT+CGMM\r");
        ASSERT_EQ(COMM_Communicate(next, kReplyWaitMs), COMM_OK) << "round " << round;
        EXPECT_STREQ(next.response, "AT+CGMM\r\r\nVELMORA VRN-A100\r\n\r\nOK\r\n") << "round " << round;
    }
}

// Numbered lines "L0001\r\n" ..., as a phone streams a long answer.
std::string NumberedLines(int count)
{
    std::string out;
    char line[16];
    for (int i = 1; i <= count; ++i) {
        std::snprintf(line, sizeof line, "L%04d\r\n", i);
        out += line;
    }
    return out;
}

// The numbers of the whole lines "Lnnnn" in a response.
std::vector<int> LineNumbers(const std::string& response)
{
    std::vector<int> numbers;
    for (std::size_t at = response.find("\nL"); at != std::string::npos; at = response.find("\nL", at + 1)) {
        if (at + 7 <= response.size() && response.compare(at + 6, 2, "\r\n") == 0)
            numbers.push_back(std::stoi(response.substr(at + 2, 4)));
    }
    return numbers;
}

TEST_F(SerialLink, ReplyStreamingAcrossTheDeadlineStaysWithTheExchangeItCameIn)
{
    open();
    // 300 lines, a byte every 80 us (about 115200 baud), take about 170 ms; the
    // exchange waits 60.
    handset::ReplyVariants streaming;
    streaming.streamGap = std::chrono::microseconds(80);
    handset().setReplyVariants(streaming);
    handset().addRule(handset::Rule::garbage("AT+STREAM", "\r\n" + NumberedLines(300)));
    CCommParam stream("AT+STREAM\r");
    ASSERT_EQ(COMM_Communicate(stream, 60), COMM_TIMEOUT);
    // What came before the deadline was handed on as it came.
    const std::vector<int> early = LineNumbers(std::string(stream.response, stream.responseLen));
    ASSERT_FALSE(early.empty()) << stream.responseLen << " bytes: " << stream.response;

    handset().setReplyVariants({});
    CCommParam next("AT\r");
    ASSERT_EQ(COMM_Communicate(next, kReplyWaitMs), COMM_OK);
    const std::string response(next.response, next.responseLen);
    EXPECT_EQ(response.substr(response.size() - 9), "AT\r\r\nOK\r\n");
    // None of what the timed-out exchange had received reaches the next one.
    for (int n : LineNumbers(response))
        EXPECT_GT(n, early.back()) << response;
}

TEST_F(SerialLink, ErrorTextInAQuotedFieldDoesNotEndTheExchangeOnItsEcho)
{
    open();
    // A phone that stores the entry; its OK comes well after the echo.
    struct Stores : handset::CommandFamily {
        std::optional<handset::Reply> answer(const handset::Request& request, handset::HandsetState&) override
        {
            if (!request.startsWith("AT+CPBW="))
                return std::nullopt;
            return handset::Reply{handset::replies::ok(), {}};
        }
    };
    handset().addFamily(std::make_unique<Stores>());
    handset().setReplyDelay(50ms);
    const char* request = "AT+CPBW=1,\"123\",129,\"Call +CME ERROR: 5 back\"\r\n";
    CCommParam param(request);
    ASSERT_EQ(COMM_Communicate(param, kReplyWaitMs), COMM_OK);
    EXPECT_EQ(std::string(param.response), std::string(request) + "\r\nOK\r\n");
    EXPECT_STREQ(param.GetTCPPosition(), "OK\r\n");
}

TEST_F(SerialLink, UnsolicitedLinesAroundAReplyAreTakenOff)
{
    open();
    const handset::ReplyVariants variants[] = {
        {"\r\n", "\r\nRING\r\n", ""},
        {"\r\n", "", "\r\nRING\r\n"},
        {"\r\n", "\r\n+CLIP: \"+4917012345\",145\r\n", "\r\n+CMTI: \"SM\",3\r\n\r\nNO CARRIER\r\n"},
    };
    for (const handset::ReplyVariants& v : variants) {
        handset().setReplyVariants(v);
        // The lines behind the result come a little later, as a call would.
        handset().setSplit(handset::Split::AtOffset, std::strlen("AT+CGMM\r\r\nVELMORA VRN-A100\r\n\r\nOK\r\n") + v.beforeReply.size());
        handset().setSplitGap(20ms);
        CCommParam param("AT+CGMM\r");
        ASSERT_EQ(COMM_Communicate(param, kReplyWaitMs), COMM_OK) << v.beforeReply << v.afterResult;
        // The tail comes after the match: give it time to arrive and be dropped.
        EXPECT_STREQ(param.response, "AT+CGMM\r\r\nVELMORA VRN-A100\r\n\r\nOK\r\n") << v.beforeReply << v.afterResult;
        std::this_thread::sleep_for(60ms);
    }
    // A ring that comes behind the OK before the exchange has seen it.
    handset().setSplit(handset::Split::None);
    handset().setReplyVariants({"\r\n", "", "\r\nRING\r\n"});
    for (int round = 0; round < 20; ++round) {
        CCommParam param("AT\r");
        ASSERT_EQ(COMM_Communicate(param, kReplyWaitMs), COMM_OK) << round;
        EXPECT_STREQ(param.response, "AT\r\r\nOK\r\n") << round;
    }
}

TEST_F(SerialLink, LineRuleFollowsCtsAndDsr)
{
    open();
    ASSERT_TRUE(waitForModemPost(MS_CTS_ON | MS_DSR_ON));
    // The reader's first reports: the lines, then the queue record (posted
    // right after, so it may still be on its way).
    EXPECT_TRUE(test::pumpUntil([&] { return posted(COMMSTATUS_QUEUE); }, test::kHandsetWait));
    // The default event mask watches CTS; DSR alone is read at the next CTS event.
    COMM_SetCommEvents(EV_CTS | EV_DSR, '\n');

    posts_.clear();
    handset().setDsr(false);
    ASSERT_TRUE(waitForModemPost(MS_CTS_ON));
    EXPECT_TRUE(pvcomm_testing::LinkDown());
    CCommParam param("AT\r");
    EXPECT_EQ(COMM_Communicate(param, kReplyWaitMs), COMM_LINK_DOWN);

    posts_.clear();
    handset().setDsr(true);
    ASSERT_TRUE(waitForModemPost(MS_CTS_ON | MS_DSR_ON));
    EXPECT_FALSE(pvcomm_testing::LinkDown());
    EXPECT_EQ(COMM_Communicate(param, kReplyWaitMs), COMM_OK);

    posts_.clear();
    handset().setCts(false);
    ASSERT_TRUE(waitForModemPost(MS_DSR_ON));
    EXPECT_TRUE(pvcomm_testing::LinkDown());
    posts_.clear();
    handset().setCts(true);
    ASSERT_TRUE(waitForModemPost(MS_CTS_ON | MS_DSR_ON));
    EXPECT_FALSE(pvcomm_testing::LinkDown());
}

TEST_F(SerialLink, CtsWithoutDsrKeepsTheLinkDownFromTheStart)
{
    handset().setDsr(false);
    ASSERT_TRUE(COMM_PortOpen(false));
    ASSERT_TRUE(waitForModemPost(MS_CTS_ON));
    EXPECT_TRUE(pvcomm_testing::LinkDown());
}

TEST_F(SerialLink, CtsOnlyRuleIgnoresDsr)
{
    handset().setDsr(false);
    ASSERT_TRUE(COMM_PortOpen(true));
    ASSERT_TRUE(waitForModemPost(MS_CTS_ON));
    EXPECT_TRUE(test::pumpUntil([] { return !pvcomm_testing::LinkDown(); }, test::kHandsetWait));
}

TEST_F(SerialLink, LineErrorEventPostsTheStatusRecordEvenWhenUnchanged)
{
    COMM_SetCommEvents(EV_CTS | EV_ERR, '\n');
    open();
    ASSERT_TRUE(test::pumpUntil([&] { return posted(COMMSTATUS_QUEUE); }, test::kHandsetWait));
    test::pumpFor(50ms);
    posts_.clear();
    lines_->injectLineError(CE_FRAME);
    ASSERT_TRUE(test::pumpUntil([&] { return posted(COMMSTATUS_QUEUE); }, test::kHandsetWait));
    const Post& post = posts_.back();
    const auto* record = reinterpret_cast<const COMM_STATUS_RECORD*>(post.lParam);
    EXPECT_EQ(record->flags.load(), 0u);
    EXPECT_FALSE(pvcomm_testing::LinkDown());

    // The same error again changes neither the error word nor the queues: the
    // event still posts the record.
    test::pumpFor(50ms);
    posts_.clear();
    lines_->injectLineError(CE_FRAME);
    EXPECT_TRUE(test::pumpUntil([&] { return posted(COMMSTATUS_QUEUE); }, test::kHandsetWait));
}

TEST_F(SerialLink, CloseWhileAnExchangeWaitsEndsItWithLinkDownFirst)
{
    open();
    handset().setSilent(true);
    std::atomic<bool> returned {false};
    auto waiting = std::async(std::launch::async, [&] {
        CCommParam param("AT\r");
        const DWORD result = COMM_Communicate(param, 60000);
        returned = true;
        return result;
    });
    ASSERT_TRUE(handset().waitForRequests(1, test::kHandsetWait));
    COMM_PortClose();
    EXPECT_TRUE(returned.load()); // it had to let go of the lock for the close
    EXPECT_EQ(waiting.get(), COMM_LINK_DOWN);
    EXPECT_FALSE(COMM_IsConnected());
    COMM_PortClose(); // a second close does nothing
}

TEST_F(SerialLink, HangUpEndsAWaitingExchangePromptly)
{
    open();
    handset().setSilent(true);
    auto waiting = std::async(std::launch::async, [] {
        CCommParam param("AT\r");
        const DWORD result = COMM_Communicate(param, 60000);
        return std::make_pair(result, Clock::now());
    });
    ASSERT_TRUE(handset().waitForRequests(1, test::kHandsetWait));
    const auto pulled = Clock::now();
    handset().hangUp();
    const auto [result, ended] = waiting.get();
    EXPECT_EQ(result, COMM_LINK_DOWN);
    // Promptly: the reader sees the hang-up at once. Generous for loaded machines;
    // an exchange left to its own time would take 60 s.
    EXPECT_LT(ended - pulled, 2s);
    ASSERT_TRUE(test::pumpUntil([&] { return posted(COMMSTATUS_PORTFAILED); }, test::kHandsetWait));
    EXPECT_TRUE(COMM_IsConnected()); // the port stays open until its owner closes it
    CCommParam later("AT\r");
    EXPECT_EQ(COMM_Communicate(later, kReplyWaitMs), COMM_LINK_DOWN);

    // Plugged back in behind the same path: closing and opening again works.
    COMM_PortClose();
    handset().plugIn();
    handset().setSilent(false);
    open();
    EXPECT_EQ(COMM_Communicate(later, kReplyWaitMs), COMM_OK);
}

TEST_F(SerialLink, SettingsReachTheOpenPortAtOnceAndAClosedOneAtTheNextOpen)
{
    COMM_SetSettings(57600, NOPARITY, 8, ONESTOPBIT);
    open();
    EXPECT_EQ(pvcomm_testing::OpenPortSpeed(), 57600u);
    COMM_SetSettings(256000, NOPARITY, 8, ONESTOPBIT); // outside the fixed table
    EXPECT_EQ(pvcomm_testing::OpenPortSpeed(), 256000u);
    COMM_SetSettings(14400, NOPARITY, 8, ONESTOPBIT);
    EXPECT_EQ(pvcomm_testing::OpenPortSpeed(), 14400u);
    CCommParam param("AT\r");
    EXPECT_EQ(COMM_Communicate(param, kReplyWaitMs), COMM_OK);
}

TEST_F(SerialLink, LongReadIntervalStillHandsTheReplyOnAndLetsThePortClose)
{
    // The reader waits for silence at most as long as it may go without looking
    // at the exit flag, whatever interval is set.
    for (DWORD interval : {DWORD {0x7FFFFFFF}, DWORD {0xFFFFFFFF}}) {
        COMM_SetCommTimeouts({interval, 0, 0, 0, 0});
        open();
        CCommParam param("AT\r");
        EXPECT_EQ(COMM_Communicate(param, kReplyWaitMs), COMM_OK) << interval;
        EXPECT_STREQ(param.response, "AT\r\r\nOK\r\n") << interval;
        COMM_PortClose();
    }
}

TEST_F(SerialLink, ReceiveFlagEventPutsTheEventCharacterIntoTheBlock)
{
    open();
    EXPECT_EQ(pvcomm_testing::AppliedEventChar(), '\0');
    COMM_SetCommEvents(EV_RXFLAG, '\n');
    EXPECT_EQ(pvcomm_testing::AppliedEventChar(), '\n');
    COMM_SetCommEvents(EV_CTS, '\n');
    EXPECT_EQ(pvcomm_testing::AppliedEventChar(), '\0');
}

TEST_F(SerialLink, PortThatDoesNotExistFailsToOpen)
{
    ASSERT_TRUE(COMM_SetPortNum(201)); // no device behind COM201
    EXPECT_FALSE(COMM_PortOpen(false));
    EXPECT_FALSE(COMM_IsConnected());
    EXPECT_TRUE(pvcomm_testing::LinkDown());
    CCommParam param("AT\r");
    EXPECT_EQ(COMM_Communicate(param, kReplyWaitMs), COMM_LINK_DOWN);
}

TEST_F(SerialLink, PortNumberIsKeptWhileConnected)
{
    open();
    EXPECT_FALSE(COMM_SetPortNum(3));
    EXPECT_EQ(COMM_GetPortNum(), lines_->comNumber());
}

TEST_F(SerialLink, ThreadsThatDoNotEndInTimeAreReportedAndTheCloseGoesOn)
{
    std::vector<std::string> boxes;
    std::thread::id boxThread;
    auto previous = SetMessageBoxHandler([&](HWND, const std::string& text, const std::string& caption, UINT type) {
        boxes.push_back(text + "|" + caption + "|" + std::to_string(type));
        boxThread = std::this_thread::get_id();
        return IDOK;
    });
    pvcomm_testing::SetWaits({20, 10000, 10, 200});
    open();
    COMM_PortClose();
    SetMessageBoxHandler(previous);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Error closing port.|PVCOMM|" + std::to_string(MB_OK | MB_ICONERROR));
    EXPECT_EQ(boxThread, std::this_thread::get_id()); // the closing thread, not a port thread
    EXPECT_FALSE(COMM_IsConnected());
}

} // namespace
