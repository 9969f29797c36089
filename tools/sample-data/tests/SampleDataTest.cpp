// The sample data: what the handset holds after the seeding, read back raw
// from its device; the PC store seeded once and a user's store left alone; the
// settings that take the program to the handset; and `quillon-handset
// --sample` as ./run starts it, a process of its own.
#include "tools/sample-data/SampleData.h"

#include "Platform/Serial/PortMap.h"
#include "Platform/Win/Settings.h"
#include "PvMain/AppSettings.h"
#include "tests/support/HandsetFixture.h"

#include <QDateTime>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using test::TempDir;

// Adds line parsing to the shared fixture. Tests seed through devicePath() or handset(), then read
// back over a terminal port with raw AT requests, so that the expected values do not pass through
// the seeding code.
class SampleHandset : public test::HandsetFixture {
protected:
    // The answer's information line to a request, without echo and result.
    std::string ask(handset::TerminalPort& port, const std::string& request)
    {
        // The carriage return ends the AT command. What comes back is cut between its first two
        // line breaks: "\r\n+TOXR: 2,50,100\r\n\r\nOK\r\n" gives "+TOXR: 2,50,100".
        const std::string bytes = exchange(port, request + "\r");
        const size_t start = bytes.find("\r\n");
        const size_t end = bytes.find("\r\n", start + 2);
        // With fewer than two line breaks the raw bytes are returned, so a failed comparison shows
        // what really arrived. A search that starts from npos + 2 merely wraps round, and its
        // result is dropped here.
        return start == std::string::npos || end == std::string::npos ? bytes : bytes.substr(start + 2, end - start - 2);
    }
};

TEST_F(SampleHandset, EveryStoreAndListHoldsItsEntries)
{
    ASSERT_EQ(sample::SeedHandset(devicePath()), "");

    handset::TerminalPort port = openPort();
    const std::string phone = std::to_string(sample::PhoneContacts().size());
    const std::string sim = std::to_string(sample::SimContacts().size());
    // `select` is sent first where the request reports on the currently selected phonebook memory;
    // it stays empty where the request needs no such choice. The message request names its three
    // stores itself, which is why the figures of "ME", 5 and 50, come twice.
    struct Case {
        const char* what;
        std::string select;
        std::string request;
        std::string answer;
    } cases[] = {
        {"phone memory", "AT+CPBS=\"ME\"", "AT+CPBS?", "+CPBS: \"ME\"," + phone + ",500"},
        {"SIM", "AT+CPBS=\"SM\"", "AT+CPBS?", "+CPBS: \"SM\"," + sim + ",250"},
        {"messages: five in the phone, two on the SIM", "", "AT+CPMS=\"ME\",\"SM\",\"ME\"", "+CPMS: 5,50,2,30,5,50"},
        {"schedule", "", "AT+SCXR?", "+SCXR: 3,100,100"},
        {"anniversaries", "", "AT+ANXR?", "+ANXR: 2,50,100"},
        {"reserved call", "", "AT+RCXR?", "+RCXR: 1,20,40,20,100"},
        {"to-do", "", "AT+TOXR?", "+TOXR: 2,50,100"},
    };
    for (const Case& c : cases) {
        if (!c.select.empty())
            exchange(port, c.select + "\r");
        EXPECT_EQ(ask(port, c.request), c.answer) << c.what;
    }

    // The loop left the SIM selected, so the phone memory has to be chosen again before entry 2 is
    // read.
    exchange(port, "AT+CPBS=\"ME\"\r");
    EXPECT_NE(ask(port, "AT+CPBR=2").find("\"Jörg Groß\""), std::string::npos) << "names as UTF-8, as the program writes them";
    // Text mode makes the handset answer with the status word and readable text instead of an
    // encoded PDU.
    exchange(port, "AT+CMGF=1\r");
    exchange(port, "AT+CPMS=\"ME\"\r");
    // The whole exchange is kept because the message text stands on the line after the header,
    // which ask() would cut off. Handset slots count from 1 and the vector from 0, so slot 2 is
    // compared with Messages()[1].
    const std::string received = exchange(port, "AT+CMGR=2\r");
    EXPECT_NE(received.find("REC UNREAD"), std::string::npos) << received;
    EXPECT_NE(received.find(sample::Messages()[1].text), std::string::npos) << received;
    EXPECT_NE(ask(port, "AT+SCXR=1").find("\"" + sample::ScheduleSubjects()[0] + "\""), std::string::npos);
}

TEST_F(SampleHandset, CallListsFullOfRecentCallsNewestFirst)
{
    // Works on the handset object itself, before the port is opened, as no command can write call
    // records.
    sample::FillCallRecords(handset());
    handset::TerminalPort port = openPort();
    EXPECT_EQ(ask(port, "AT+LOXR?"), "+LOXR: 20,20,20,20,20,20");
    // Numbers from both phonebooks count as known, since a call may be with a contact of either.
    std::set<std::string> known;
    for (const auto& c : sample::PhoneContacts())
        known.insert(c.mobile);
    for (const auto& c : sample::SimContacts())
        known.insert(c.mobile);
    // Taken after the filling, so that the newest record must already lie before it.
    const QDateTime now = QDateTime::currentDateTime();
    for (int list = 1; list <= 3; ++list) {
        QDateTime newer = now;
        int contacts = 0;
        for (int i = 1; i <= 20; ++i) {
            // "+LOXR: <list>,<d>,<m>,<yyyy>,<s>,<mi>,<h>,"<number>",<durS>,<durM>,<durH>,<last>"
            const QString answer = QString::fromStdString(ask(port, "AT+LOXR=" + std::to_string(list) + "," + std::to_string(i)));
            // Drops "+LOXR: " and splits the rest at the commas. The size check has to stop the
            // test before the fields are indexed.
            const QStringList f = answer.mid(answer.indexOf(' ') + 1).split(',');
            ASSERT_EQ(f.size(), 12) << answer.toStdString();
            EXPECT_EQ(f[0].toInt(), list);
            // The record gives day, month, year and then second, minute, hour, so both triples are
            // turned round: 5,3,2024,7,8,9 is 2024-03-05 09:08:07.
            const QDateTime at(QDate(f[3].toInt(), f[2].toInt(), f[1].toInt()), QTime(f[6].toInt(), f[5].toInt(), f[4].toInt()));
            // Strictly older than the record before it; two calls with the same time would fail.
            EXPECT_LT(at, newer) << answer.toStdString();
            EXPECT_GT(at, now.addDays(-30)) << answer.toStdString();
            newer = at;
            // Strips the quotes round the number before the lookup; the comparison adds 0 or 1.
            contacts += known.count(f[7].mid(1, f[7].size() - 2).toStdString()) > 0;
            // The fields are strings, joined rather than added: seconds "0" and minutes "0" make
            // "00".
            if (list == 1)
                EXPECT_EQ(f[8] + f[9], "00") << "a missed call lasted nothing";
        }
        // At least 16 of the 20, which leaves room for a few unknown callers.
        EXPECT_GT(contacts, 15) << "most calls are with contacts";
    }
}

TEST_F(SampleHandset, ContactsFollowTheLayoutOfTheModel)
{
    // The model must be set before the seeding, as it decides which entry layout the handset
    // accepts.
    handset().setModel("VELMORA VRN-C100");
    ASSERT_EQ(sample::SeedHandset(devicePath()), "") << "the longer entry of the model is taken";
    handset::TerminalPort port = openPort();
    exchange(port, "AT+CPBS=\"ME\"\r");
    EXPECT_EQ(ask(port, "AT+CPBS?"), "+CPBS: \"ME\"," + std::to_string(sample::PhoneContacts().size()) + ",500");
}

TEST_F(SampleHandset, ARefusedEntryIsNamedAndEndsTheSeeding)
{
    // The write to slot 3 is refused with error 20. The message returned must begin with the
    // refused command and also carry the handset's answer.
    handset().addRule(handset::Rule::cmeError("AT+CPBW=3", 20));
    const std::string failure = sample::SeedHandset(devicePath());
    EXPECT_EQ(failure.rfind("AT+CPBW=3,", 0), 0u) << failure;
    EXPECT_NE(failure.find("+CME ERROR: 20"), std::string::npos) << failure;

    handset().clearRequests();
    handset::TerminalPort port = openPort();
    // The schedule is written after the contacts, so its count of 0 shows that the seeding stopped
    // at the refusal.
    EXPECT_EQ(ask(port, "AT+SCXR?"), "+SCXR: 0,100,100") << "nothing behind the refused entry was written";
}

TEST(SampleDataNoHandset, AMissingDeviceIsNamed)
{
    TempDir dir;
    const std::string path = (dir / "none").string();
    // rfind with position 0 tests for a prefix, leaving the reason after the path open.
    EXPECT_EQ(sample::SeedHandset(path).rfind("cannot open " + path, 0), 0u);
}

TEST(SamplePcStore, SeededOnceAndAUsersStoreLeftAlone)
{
    TempDir dir;
    const std::string path = (dir / "PIM.db").string();
    ASSERT_TRUE(sample::SeedPcStore(path));
    long contacts = 0, presets = 0;
    {
        CPimStore store;
        ASSERT_TRUE(store.Open(path));
        ASSERT_TRUE(store.Count(PimTable::Phonebook, contacts));
        ASSERT_TRUE(store.Count(PimTable::PresetMsg, presets));
        EXPECT_GT(contacts, 0);
        EXPECT_GT(presets, 0);
    }
    ASSERT_TRUE(sample::SeedPcStore(path)) << "a second start";
    {
        CPimStore store;
        ASSERT_TRUE(store.Open(path));
        long again = 0;
        ASSERT_TRUE(store.Count(PimTable::Phonebook, again));
        EXPECT_EQ(again, contacts) << "nothing added twice";
    }

    const std::string users = (dir / "users.db").string();
    {
        CPimStore store;
        ASSERT_TRUE(store.Open(users));
        // One preset message and no contact: the phonebook alone being empty must not make the
        // store count as unused.
        PimPresetMsgRecord own;
        own.subject = "Mine";
        own.message = "My own text";
        ASSERT_TRUE(store.Add(own));
    }
    ASSERT_TRUE(sample::SeedPcStore(users));
    // Stays open to the end of the test, which the Busy check below depends on.
    CPimStore store;
    ASSERT_TRUE(store.Open(users));
    long rows = 0;
    ASSERT_TRUE(store.Count(PimTable::Phonebook, rows));
    EXPECT_EQ(rows, 0) << "a store with the user's own entries gets no sample";

    EXPECT_EQ(sample::SeedPcStore(users).status, PimStatus::Busy) << "the program has it open";
}

TEST(SampleSettings, ThePortMapsToTheHandsetAndIsTheProgramsPort)
{
    TempDir dir;
    // The settings instance is shared by the whole process, so it is pointed at temporary files
    // before UsePort writes, and reloaded at the end.
    CSettings::Instance().Reload((dir / "user.conf").string(), (dir / "machine.conf").string());
    ASSERT_TRUE(sample::UsePort(9, "/run/handset/link"));
    EXPECT_EQ(serial::PortMap::DevicePath(9), "/run/handset/link");
    EXPECT_EQ(CSettings::Instance().GetInt(appsettings::kSettingsSection, appsettings::kCommPort, 0), 9);
    // Read from disk, as the checks above could be met from memory alone.
    const std::string file = TempDir::readFile(dir / "user.conf");
    EXPECT_NE(file.find("COM9=text:\"/run/handset/link\""), std::string::npos) << file;
    CSettings::Instance().Reload();
}

// The handset program as ./run starts it: the sample in, the settings and the
// store in the folders the environment names, the device path printed, and
// the handset served until "quit".
TEST(SampleHandsetProgram, ServesTheSampleUntilQuit)
{
    TempDir dir;
    QProcess program;
    // Keeps the inherited environment and replaces only the two folders, so the user's own
    // settings and store stay untouched.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((dir / "config").string()));
    env.insert("XDG_DATA_HOME", QString::fromStdString((dir / "data").string()));
    program.setProcessEnvironment(env);
    // Port 12 returns below as COM12 and CommPort, and the folder as the parent of the device
    // link.
    program.start(QStringLiteral(QUILLON_HANDSET_PATH),
                  {"--sample", "12", QString::fromStdString((dir / "handset").string())});
    ASSERT_TRUE(program.waitForStarted());
    // Output may arrive in pieces, so this waits for a complete line. The 30 seconds apply to each
    // wait; a timeout or an early exit fails with the program's error output.
    while (!program.canReadLine())
        ASSERT_TRUE(program.waitForReadyRead(30000)) << program.readAllStandardError().toStdString();
    const std::string device = program.readLine().trimmed().toStdString();
    EXPECT_EQ(device, (dir / "handset" / "handset").string());

    handset::TerminalPort port;
    ASSERT_TRUE(port.open(device));
    port.write("AT+CPBS=\"SM\"\r");
    // Reads the first answer to its end, or the next read would stop at this OK.
    port.readUntil("OK\r\n", test::kHandsetWait);
    port.write("AT+CPBS?\r");
    EXPECT_NE(port.readUntil("OK\r\n", test::kHandsetWait).find("+CPBS: \"SM\"," + std::to_string(sample::SimContacts().size())),
              std::string::npos);
    port.write("AT+LOXR?\r");
    EXPECT_NE(port.readUntil("OK\r\n", test::kHandsetWait).find("+LOXR: 20,20,20,20,20,20"), std::string::npos)
        << "each call list full";
    port.close();

    const std::string settings = TempDir::readFile(dir / "config" / "Velmora" / "Velmora Quillon.conf");
    EXPECT_NE(settings.find("COM12=text:\"" + device + "\""), std::string::npos) << settings;
    EXPECT_NE(settings.find("CommPort=int:12"), std::string::npos) << settings;
    EXPECT_TRUE(std::filesystem::exists(dir / "data" / "Velmora" / "Quillon" / "PIM.db"));

    // The newline completes the command; the program must then end by itself within ten seconds,
    // with exit code 0.
    program.write("quit\n");
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(std::filesystem::exists(device)) << "the link goes with the handset";
}

} // namespace
