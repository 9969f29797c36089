// The connect worker against the simulated handset on a pseudo-terminal
// through the real phone library: the three-try rule, a lost link, results
// that reach the GUI thread queued, and stale results dropped.
#include "PvMain/ConnectWorker.h"

#include "Platform/Ui/GuiThread.h"
#include "VLMGSMAPI/tests/OnlinePhone.h"

#include <gtest/gtest.h>

namespace {

// The handset connected with short waits of the retry rule.
class ConnectWorkerTest : public test::OnlinePhone {
protected:

    std::unique_ptr<CConnectWorker> makeWorker()
    {
        // The 10 ms pause and three tries keep the cases that use up their tries short. The
        // callback checks that it runs on the GUI thread before it stores the result, so a test
        // that gets a result also checks the queued delivery.
        return std::make_unique<CConnectWorker>(
            [this](const ConnectResult& r) {
                EXPECT_TRUE(ui::IsGuiThread());
                results.push_back(r);
            },
            CConnectWorker::Timing{std::chrono::milliseconds(10), 3});
    }

    int requestsStartingWith(const std::string& prefix)
    {
        // rfind with position 0 can match only at the start, so this counts the requests that
        // begin with the prefix.
        int n = 0;
        for (const std::string& r : handset().requests())
            n += r.rfind(prefix, 0) == 0;
        return n;
    }

    std::vector<ConnectResult> results;
};

TEST_F(ConnectWorkerTest, WakesThePhoneAndAsksItsModelInThreeTriesAPauseApart)
{
    // Without kEveryTime a refusal is used up by one request, as the case "ATZ refused once"
    // needs; these two last through the retries.
    handset::Rule everyCgmm = handset::Rule::error("AT+CGMM");
    everyCgmm.times = handset::Rule::kEveryTime;
    handset::Rule everyAtz = handset::Rule::error("ATZ");
    everyAtz.times = handset::Rule::kEveryTime;
    struct Case {
        const char* what;
        std::vector<handset::Rule> rules;
        ConnectResult::Kind kind;
        bool named;
        bool simNotReady;
    };
    const Case cases[] = {
        {"both at the first try", {}, ConnectResult::Online, true, false},
        {"ATZ refused once, then both", {handset::Rule::error("ATZ")}, ConnectResult::Online, true, false},
        {"no SIM: the link counts as lost", {handset::Rule::cmeError("ATZ", 10)}, ConnectResult::LinkLost, false,
         false},
        // The handset keeps lasting rules: these come last.
        {"the model name never comes: online without it", {everyCgmm}, ConnectResult::Online, false, true},
        {"ATZ refused every time: online without a name", {everyAtz}, ConnectResult::Online, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new connection: the identity is asked again.
        VLMGSM_ClosePort();
        connect();
        // Added once connected, so that nothing sent while connecting can use up a rule meant for
        // the worker.
        for (const handset::Rule& rule : c.rules)
            handset().addRule(rule);
        results.clear();
        auto worker = makeWorker();
        worker->LineUp();
        // Waits for the run to end as well as for the result, so the count of one below covers the
        // whole run.
        ASSERT_TRUE(test::pumpUntil([&] { return !results.empty() && !worker->Running(); }, test::kHandsetWait));
        ASSERT_EQ(results.size(), 1u);
        const ConnectResult& r = results.front();
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.generation, worker->Generation());
        EXPECT_EQ(!r.modelName.empty(), c.named) << r.modelName;
        EXPECT_EQ(r.simNotReady, c.simNotReady);
        if (c.simNotReady) {
            // The count covers this case alone, since the requests are cleared at the end of each.
            EXPECT_GE(requestsStartingWith("ATZ"), 3);
        }
        if (c.kind == ConnectResult::Online && c.named) {
            EXPECT_NE(r.modelId, MODELID_NONE);
        }
        // The worker goes before the requests are cleared, so it cannot add to the next case's
        // list.
        worker.reset();
        handset().clearRequests();
    }
}

TEST_F(ConnectWorkerTest, ALineDownBeforeTheResultIsHandledWins)
{
    auto worker = makeWorker();
    worker->LineUp();
    worker->LineDown();   // before the GUI thread saw anything of the run
    ASSERT_TRUE(test::pumpUntil([&] { return !worker->Running(); }, test::kHandsetWait));
    // A result already queued would arrive during this extra pumping; without it an empty list
    // would prove little.
    test::pumpFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(results.empty());
}

TEST_F(ConnectWorkerTest, ASecondLineUpSupersedesTheFirstAndOneWorkerRunsAtATime)
{
    // The slow replies keep the first run busy while the next two LineUp calls come in.
    handset().setReplyDelay(std::chrono::milliseconds(30));
    auto worker = makeWorker();
    worker->LineUp();
    worker->LineUp();
    worker->LineUp();
    ASSERT_TRUE(test::pumpUntil([&] { return !results.empty() && !worker->Running(); }, test::kHandsetWait));
    test::pumpFor(std::chrono::milliseconds(50));
    ASSERT_EQ(results.size(), 1u) << "only the newest run goes online";
    // The generation tells runs apart: the one result must carry the worker's current one, that of
    // the third LineUp.
    EXPECT_EQ(results.front().generation, worker->Generation());
    EXPECT_EQ(results.front().kind, ConnectResult::Online);
}

TEST_F(ConnectWorkerTest, TheModelPollAndThePhoneInfoAskOnTheWorkerAndAnswerQueued)
{
    auto worker = makeWorker();
    worker->LineUp();
    ASSERT_TRUE(test::pumpUntil([&] { return !results.empty() && !worker->Running(); }, test::kHandsetWait));
    // The phone library is online (the frame has switched it so).
    results.clear();
    // Each request starts with an empty list, so front() is the answer to it and not the connect's
    // result.
    worker->ReadPhoneInfo();
    ASSERT_TRUE(test::pumpUntil([&] { return !results.empty() && !worker->Running(); }, test::kHandsetWait));
    EXPECT_EQ(results.front().kind, ConnectResult::PhoneInfo);
    EXPECT_TRUE(results.front().phoneInfoRead);
    EXPECT_EQ(results.front().phoneInfo.imageWidth, 128u);
    results.clear();
    worker->PollModelName();
    ASSERT_TRUE(test::pumpUntil([&] { return !results.empty() && !worker->Running(); }, test::kHandsetWait));
    EXPECT_EQ(results.front().kind, ConnectResult::ModelName);
    EXPECT_FALSE(results.front().modelName.empty());
    // Offline, a poll does nothing.
    results.clear();
    worker->LineDown();
    worker->PollModelName();
    // Checked before pumping: the poll must not even start a run once the line is down.
    EXPECT_FALSE(worker->Running());
    test::pumpFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(results.empty());
}

} // namespace
