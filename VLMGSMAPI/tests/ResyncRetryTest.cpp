// Resynchronisation and the retry rule against the handset.
#include "VLMGSMAPI/Basic.h"

#include "PhoneFixture.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using handset::Rule;
using Clock = std::chrono::steady_clock;

// Runs phone commands against a simulated handset and compares the outcome with the exact request
// lines the handset took. A test connects, adds rules that make the handset silent or faulty for a
// given command, runs the command and reads the log. After a time-out or a reply that does not
// parse, the command is followed by an ATZ reset and tried again, up to ten times, while a
// numbered phone error or a lost link ends it at once. The short waits set by the fixture keep the
// repeated tries quick.
constexpr DWORD kEchoWaitMs = 200;
constexpr DWORD kResetWaitMs = 300;
// timing() does not pass this one on; it enters only the lower time bound of the silent-phone
// test.
constexpr DWORD kComWakeDelayMs = 100;

// Answers every lock query at its second try only.
class SecondTryLock : public handset::CommandFamily {
public:
    // Answers by turns: the first lock query gets an error, the second "+LOCK: 0,0", the third an
    // error again. A caller must therefore use up exactly two queries, or the next caller would
    // start at the wrong turn.
    std::optional<handset::Reply> answer(const handset::Request& request, handset::HandsetState&) override
    {
        if (!request.is("AT+LOCK=?"))
            return std::nullopt;
        const bool answer = secondTry_;
        secondTry_ = !secondTry_;
        return handset::Reply{answer ? handset::replies::line("+LOCK: 0,0") : handset::replies::error(), {}};
    }

private:
    bool secondTry_ = false;
};

class ResyncRetry : public test::PhoneFixture {
protected:
    VLMGSM_TIMING timing() const override
    {
        VLMGSM_TIMING t;
        t.retryPauseMs = 20;
        t.echoWaitMs = kEchoWaitMs;
        t.resetWaitMs = kResetWaitMs;
        // Ten timed-out tries then wait about four seconds in total. The unplug test sets the cap
        // to 0 so that no time-out ends its wait.
        t.commandTimeoutCapMs = 400;
        return t;
    }

    // A pattern of two requests repeated ten times gives twenty entries, in the order the handset
    // should have taken them.
    static std::vector<std::string> repeated(std::vector<std::string> pattern, int times)
    {
        std::vector<std::string> out;
        for (int i = 0; i < times; ++i)
            out.insert(out.end(), pattern.begin(), pattern.end());
        return out;
    }
};

TEST_F(ResyncRetry, AnsweredResetNeedsNoWakeUp)
{
    connect();
    EXPECT_EQ(_CGSMBase::Atz(), GSM_OK);
    EXPECT_EQ(handset().requests(), std::vector<std::string>{"ATZ\r"});
}

TEST_F(ResyncRetry, NoSimAnswerCountsAsLinkLostWithoutWakeUp)
{
    connect();
    handset().addRule(Rule::cmeError("ATZ", 10));
    // The phone did answer, but its number 10 does not reach the caller, who sees a lost link
    // instead.
    EXPECT_EQ(_CGSMBase::Atz(), GSM_E_LINK_LOST);
    EXPECT_EQ(handset().requests(), std::vector<std::string>{"ATZ\r"});
}

TEST_F(ResyncRetry, SilentPhoneGetsFiveWakeUpCharactersThenFails)
{
    connect();
    handset().setSilent(true);
    const auto start = Clock::now();
    EXPECT_EQ(_CGSMBase::Atz(), GSM_E_FAIL);
    // The bound checked below comes to 300 + 5 * 200 + 4 * 100 = 1700 ms. There is no upper bound,
    // since a busy machine may take longer.
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    // "ATZ\r" is taken; the single "A"s never end a line.
    EXPECT_EQ(handset().requests(), std::vector<std::string>{"ATZ\r"});
    // The reset wait, then five unanswered "A"s with the wake delay between them.
    EXPECT_GE(took, kResetWaitMs + 5 * kEchoWaitMs + 4 * kComWakeDelayMs);
    // The phone wakes; the next command line shows the "A"s it took before it.
    handset().setSilent(false);
    CGSMBasic().Ath();
    // Five waiting "A"s stand before "ATH0", whose own "A" makes six in a row.
    EXPECT_EQ(handset().requests(), (std::vector<std::string>{"ATZ\r", "AAAAAATH0\r\n"}));
}

TEST_F(ResyncRetry, EchoedWakeUpWhoseReturnNeverCompletesFailsAfterFiveRounds)
{
    connect();
    Rule rule = Rule::noAnswer("ATZ");
    // Without this the rule would serve one request only, and the first wake-up round would
    // succeed.
    rule.times = Rule::kEveryTime;
    handset().addRule(rule);
    EXPECT_EQ(_CGSMBase::Atz(), GSM_E_FAIL);
    // The reset, then five rounds of "A", "T", "Z" and the return, each ending
    // in an unanswered ATZ.
    EXPECT_EQ(handset().requests(), std::vector<std::string>(6, "ATZ\r"));
}

TEST_F(ResyncRetry, WakeUpThatIsAnsweredSucceeds)
{
    connect();
    handset().addRule(Rule::noAnswer("ATZ"));   // the first "ATZ\r" only
    EXPECT_EQ(_CGSMBase::Atz(), GSM_OK);
    EXPECT_EQ(handset().requests(), std::vector<std::string>(2, "ATZ\r"));
}

TEST_F(ResyncRetry, EveryTryTimingOutGivesTimeOutAfterTenTriesAndTenResyncs)
{
    connect();
    Rule rule = Rule::noAnswer("AT+CGMM");
    rule.times = Rule::kEveryTime;
    handset().addRule(rule);
    std::string name;
    EXPECT_EQ(test::ThrownCode([&] { CGSMBasic().GetModelName(name); }), GSM_E_TIMEOUT);
    // The last try is followed by a reset too, so ten tries leave twenty requests.
    EXPECT_EQ(handset().requests(), repeated({"AT+CGMM \r\n", "ATZ\r"}, 10));
}

TEST_F(ResyncRetry, UnparsedReplyIsTriedAgain)
{
    connect();
    handset().addRule(Rule::error("AT+LOCK"));   // the first query only
    // Both start as true, so the false values below must come from the parsed reply.
    bool messages = true, callLog = true;
    CGSMBasic().GetLockState(messages, callLog);
    EXPECT_FALSE(messages);
    EXPECT_FALSE(callLog);
    EXPECT_EQ(handset().requests(), (std::vector<std::string>{"AT+LOCK=?\r\n", "ATZ\r", "AT+LOCK=?\r\n"}));
}

TEST_F(ResyncRetry, ReplyThatNeverParsesGivesUnexpected)
{
    connect();
    Rule rule = Rule::error("AT+LOCK");
    rule.times = Rule::kEveryTime;
    handset().addRule(rule);
    bool messages = false, callLog = false;
    EXPECT_EQ(test::ThrownCode([&] { CGSMBasic().GetLockState(messages, callLog); }), GSM_E_UNEXPECTED);
    EXPECT_EQ(handset().requests(), repeated({"AT+LOCK=?\r\n", "ATZ\r"}, 10));
}

TEST_F(ResyncRetry, PhoneErrorEndsTheCommandWithoutRetry)
{
    connect();
    _CGSMBase::SetOnlineFlag(true);
    handset().addRule(Rule::cmeError("AT+INFO", 3));
    GSM_PHONEINFO info{};
    // The rule serves one request, so a second try would have been answered and nothing thrown.
    EXPECT_EQ(test::ThrownCode([&] { CGSMBasic().GetPhoneInfo(&info); }), GSMCmeError(3));
    EXPECT_EQ(handset().requests(), std::vector<std::string>{"AT+INFO \r\n"});
}

TEST_F(ResyncRetry, NotOnlineOrNotConnectedRefusesWithoutSending)
{
    std::string text;
    // The port is not open yet.
    EXPECT_EQ(test::ThrownCode([&] { CGSMBasic().GetModelName(text); }), GSM_E_LINK_LOST);
    connect();
    _CGSMBase::SetOnlineFlag(false);
    EXPECT_EQ(test::ThrownCode([&] { CGSMBasic().GetManufacturer(text); }), GSM_E_LINK_LOST);
    EXPECT_TRUE(handset().requests().empty());
}

TEST_F(ResyncRetry, LinkLostDuringACommandIsNotRetried)
{
    VLMGSM_TIMING t = timing();
    t.commandTimeoutCapMs = 0;   // the unplug, not a time-out, must end the wait
    VLMGSM_SetTiming(t);
    connect();
    handset().setSilent(true);
    std::thread unplug([this] {
        // Waiting for the request first puts the hang-up inside the wait for the answer, not
        // before the command is sent.
        handset().waitForRequests(1, test::kHandsetWait);
        handset().hangUp();
    });
    std::string text;
    EXPECT_EQ(test::ThrownCode([&] { CGSMBasic().GetModelName(text); }), GSM_E_LINK_LOST);
    unplug.join();
    EXPECT_EQ(handset().requests(), std::vector<std::string>{"AT+CGMM \r\n"});
}

TEST_F(ResyncRetry, CommandsOfTwoThreadsNeverInterleave)
{
    connect();
    constexpr int kRounds = 8;
    handset().addFamily(std::make_unique<SecondTryLock>());

    std::thread locks([] {
        for (int i = 0; i < kRounds; ++i) {
            bool messages = false, callLog = false;
            CGSMBasic().GetLockState(messages, callLog);
        }
    });
    std::thread models([] {
        for (int i = 0; i < 3 * kRounds; ++i) {
            std::string name;
            CGSMBasic().GetModelName(name);
        }
    });
    locks.join();
    models.join();

    // Each lock query, its resynchronisation and its second try stay together.
    const std::vector<std::string> log = handset().requests();
    // Eight lock rounds leave three entries each (query, reset, query) and the 24 model queries
    // one each, 48 in all.
    ASSERT_EQ(log.size(), static_cast<size_t>(3 * kRounds + 3 * kRounds));
    int lockRuns = 0;
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i] == "AT+CGMM \r\n")
            continue;
        ASSERT_EQ(log[i], "AT+LOCK=?\r\n") << i;
        ASSERT_LT(i + 2, log.size());
        EXPECT_EQ(log[i + 1], "ATZ\r") << i;
        EXPECT_EQ(log[i + 2], "AT+LOCK=?\r\n") << i;
        // Together with the loop's own step this moves past the whole run of three.
        i += 2;
        ++lockRuns;
    }
    EXPECT_EQ(lockRuns, kRounds);
}

} // namespace
