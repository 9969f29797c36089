// The background version monitor against a test server on 127.0.0.1: it
// repeats one request until stopped, ends by itself when the server is silent,
// and its thread is always joined.
#include "PvLiveUpdate/LiveUpdate.h"
#include "PvLiveUpdate/tests/UpdateServer.h"

#include <gtest/gtest.h>

#include <chrono>

using test::MakeReply;
using test::ScriptedReply;

namespace {

constexpr UpdateMonitorTiming kQuick{300, 20};

UpdateSettings At(const test::UpdateServer& server)
{
    UpdateSettings settings;
    settings.host = "127.0.0.1";
    settings.port = server.port();
    return settings;
}

// Waits, up to a bound, until the server has seen this many connections.
bool SeenConnections(const test::UpdateServer& server, int count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (server.Connections() < count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(LiveUpdateMonitorTest, RepeatsOneRequestUntilStopped)
{
    test::UpdateServer server;
    server.SetStanding(ScriptedReply::Whole(MakeReply("2001", "000", 82, {{60, "1XEH1"}})));
    CLiveUpdate update;
    update.SetMonitorEndpoint(At(server), {"VLMUSR    ", "SECRET    "}, kQuick);
    update.StartMonitorServerLive();
    update.StartMonitorServerLive(); // a second start while it runs does nothing
    ASSERT_TRUE(SeenConnections(server, 3));
    update.StopMonitorServerLive();
    update.JoinMonitor();
    EXPECT_EQ(update.MonitorExitCode(), 0);
    const auto requests = server.Requests();
    for (const std::string& request : requests) {
        EXPECT_EQ(request, requests.front()); // the same bytes, the time of the start included
        EXPECT_EQ(request.size(), 82u);
    }
    EXPECT_EQ(requests.front().substr(0, 8), "00821001");
    EXPECT_EQ(requests.front().substr(61, 15), "TRV10" + std::string(5, '\0') + "1XEH1");
}

TEST(LiveUpdateMonitorTest, EndsByItselfWhenTheServerIsSilent)
{
    test::UpdateServer server;
    server.SetStanding({{}, true});
    CLiveUpdate update;
    update.SetMonitorEndpoint(At(server), {}, kQuick);
    update.StartMonitorServerLive();
    update.JoinMonitor(); // no stop: the time-out ends it
    EXPECT_EQ(update.MonitorExitCode(), 0);
    EXPECT_EQ(server.Connections(), 1);
}

TEST(LiveUpdateMonitorTest, NoServerEndsWithASocketError)
{
    const UpdateSettings gone = At(test::UpdateServer());
    CLiveUpdate update;
    update.SetMonitorEndpoint(gone, {}, kQuick);
    update.StartMonitorServerLive();
    update.JoinMonitor();
    EXPECT_EQ(update.MonitorExitCode(), 1);
}

TEST(LiveUpdateMonitorTest, ARunningMonitorIsStoppedAndJoinedWithItsObject)
{
    test::UpdateServer server;
    server.SetStanding(ScriptedReply::Whole(MakeReply("2001", "000", 82)));
    test::UpdateServer silent;
    silent.SetStanding({{}, true});
    // Stopped in its pause and while it waits for a reply: both waits are
    // far longer than the test, so only the stop can end them.
    for (const test::UpdateServer* at : {&server, &silent}) {
        CLiveUpdate update;
        update.SetMonitorEndpoint(At(*at), {}, {600000, 600000});
        update.StartMonitorServerLive();
        ASSERT_TRUE(SeenConnections(*at, 1));
        // The copy takes the version texts, not the thread.
        const CLiveUpdate copy = update;
        EXPECT_EQ(copy.VersionManager().GetLiveVersion(), "1XEH1");
        EXPECT_EQ(copy.MonitorExitCode(), -1);
    }
    EXPECT_EQ(server.Connections(), 1);
    EXPECT_EQ(silent.Connections(), 1);
}

} // namespace
