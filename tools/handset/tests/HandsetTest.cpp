// The simulated handset over a real pseudo-terminal, seen from the program's
// side of the link.
#include "tests/support/HandsetFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <dirent.h>
#include <filesystem>
#include <thread>

namespace {

using namespace std::chrono_literals;
using handset::Rule;
using handset::Split;
using Clock = std::chrono::steady_clock;

// Long enough to notice a reply that should not come.
constexpr auto kQuietWait = 200ms;

std::string join(const std::vector<std::string>& pieces)
{
    std::string all;
    for (const auto& piece : pieces)
        all += piece;
    return all;
}

// Gives the tests below their suite name on the shared fixture. The HandsetLifetime tests at the
// end do without it, because they must create and destroy the handset themselves.
class HandsetTest : public test::HandsetFixture {};

TEST_F(HandsetTest, EchoesEachRequestInFullBeforeItsReply)
{
    struct Case {
        const char* request;
        const char* response;
    };
    const Case cases[] = {
        {"ATZ\r", "ATZ\r\r\nOK\r\n"},
        {"AT\r", "AT\r\r\nOK\r\n"},
        {"atz\r", "atz\r\r\nOK\r\n"},
        {"AT+CGMM \r\n", "AT+CGMM \r\n\r\nVELMORA VRN-A100\r\n\r\nOK\r\n"},
        {"AT+NOSUCH\r", "AT+NOSUCH\r\r\nERROR\r\n"},
    };
    auto port = openPort();
    for (const auto& c : cases) {
        // The last four characters serve as the end mark, so one loop can wait for both outcomes:
        // "OK\r\n" for a good reply and "OR\r\n" for "ERROR\r\n".
        std::string end = std::string(c.response).substr(std::string(c.response).size() - 4);
        EXPECT_EQ(handset::printable(exchange(port, c.request, end)), handset::printable(c.response))
            << handset::printable(c.request);
    }
}

TEST_F(HandsetTest, AnswersTheCharacterWiseWakeUpAfterTheCarriageReturn)
{
    auto port = openPort();
    for (const char* ch : {"A", "T", "Z"})
        EXPECT_EQ(exchange(port, ch, ch), ch) << "each character is echoed on its own";
    EXPECT_EQ(handset::printable(exchange(port, "\r")), handset::printable("\r\r\nOK\r\n"));
    // The four separate writes must add up to one logged request, with its carriage return.
    EXPECT_EQ(handset().requests(), std::vector<std::string>{"ATZ\r"});
}

TEST_F(HandsetTest, WakeUpCharactersLeftFromASilentSpellDoNotSpoilTheNextRequest)
{
    auto port = openPort();
    handset().setSilent(true);
    // Together with the "TZ\r" sent further down, the phone receives "AAATZ\r". The test wants
    // that answered like a plain ATZ, with only the part sent after the silence echoed.
    ASSERT_TRUE(port.write("AAA"));
    EXPECT_EQ(port.readOnce(kQuietWait), "") << "a silent phone echoes nothing";
    handset().setSilent(false);
    EXPECT_EQ(handset::printable(exchange(port, "TZ\r")), handset::printable("TZ\r\r\nOK\r\n"));
}

TEST_F(HandsetTest, AnswersTheModelNameItIsGiven)
{
    handset().setModel("VELMORA VRN-X7 Nouveau");
    auto port = openPort();
    EXPECT_EQ(handset::printable(exchange(port, "AT+CGMM \r\n")),
              handset::printable("AT+CGMM \r\n\r\nVELMORA VRN-X7 Nouveau\r\n\r\nOK\r\n"));
}

TEST_F(HandsetTest, AnswersTheLockAndInformationItsStateHolds)
{
    auto port = openPort();
    struct Case {
        const char* request;
        const char* reply;
    };
    const Case unchanged[] = {
        {"AT+LOCK=?\r\n", "\r\n+LOCK: 0,0\r\n\r\nOK\r\n"},
        {"AT+INFO \r\n", "\r\n+INFO: 17,3,0,0,17,33,0,32894,20,\"VRN\",\"1.00\"\r\n\r\nOK\r\n"},
        {"AT+FSSL=,,,,\"0000\"\r\n", "\r\nOK\r\n"},
    };
    for (const Case& c : unchanged)
        EXPECT_EQ(handset::printable(exchange(port, c.request)), handset::printable(std::string(c.request) + c.reply));

    // Changes the state while the port stays open; the next requests must already answer from it.
    // With the lock on, "0000", which was accepted above, is refused, and only the new password
    // gets OK.
    handset().withState([](handset::HandsetState& state) {
        state.messageLock = true;
        state.lockPassword = "4321";
        state.information = "1,2,3,4,5,6,7,8,9,\"X\",\"2.0\"";
    });
    const Case changed[] = {
        {"AT+LOCK=?\r\n", "\r\n+LOCK: 1,0\r\n\r\nOK\r\n"},
        {"AT+INFO \r\n", "\r\n+INFO: 1,2,3,4,5,6,7,8,9,\"X\",\"2.0\"\r\n\r\nOK\r\n"},
        {"AT+FSSL=,,,,\"0000\"\r\n", "\r\n+CME ERROR: 2020\r\n"},
        {"AT+FSSL=,,,,\"4321\"\r\n", "\r\nOK\r\n"},
    };
    for (const Case& c : changed) {
        // One of these replies is an error, so waiting for OK would run into the time limit. Its
        // last four characters, "20\r\n", mark the end instead.
        const std::string reply = c.reply;
        EXPECT_EQ(handset::printable(exchange(port, c.request, reply.substr(reply.size() - 4))),
                  handset::printable(std::string(c.request) + c.reply));
    }
}

TEST_F(HandsetTest, SilentPhoneTakesRequestsWithoutEchoOrAnswer)
{
    auto port = openPort();
    handset().setSilent(true);
    ASSERT_TRUE(port.write("ATZ\r"));
    // The request log is the only sign that a silent phone has taken the request, so the test
    // waits on it before checking that nothing came back.
    ASSERT_TRUE(handset().waitForRequests(1, test::kHandsetWait));
    EXPECT_EQ(port.readOnce(kQuietWait), "");

    handset().setSilent(false);
    // An exact match, so a late answer to the first ATZ would show up here as extra bytes.
    EXPECT_EQ(handset::printable(exchange(port, "ATZ\r")), handset::printable("ATZ\r\r\nOK\r\n"));
}

TEST_F(HandsetTest, SendsGarbageAtOnceWithoutARequest)
{
    auto port = openPort();
    // The length is passed because the first byte is zero, where a plain C string would end. The
    // seven bytes are 00, FF, "#" and "junk".
    handset().sendGarbage(std::string("\x00\xff#junk", 7));
    EXPECT_EQ(port.readUntil("junk", test::kHandsetWait), std::string("\x00\xff#junk", 7));
}

TEST_F(HandsetTest, SplitsAtEveryByteIntoSeparateWrites)
{
    handset().setSplit(Split::EveryByte);
    // The gap gives the reader time to fetch one byte before the next is written; without it
    // several bytes could come in a single read.
    handset().setSplitGap(20ms);
    auto port = openPort();
    ASSERT_TRUE(port.write("ATZ\r"));
    auto pieces = port.readPiecesUntil("OK\r\n", test::kHandsetWait);
    EXPECT_EQ(handset::printable(join(pieces)), handset::printable("ATZ\r\r\nOK\r\n"));
    // A loaded machine may let the reader fall behind now and then; most pieces still come alone.
    std::size_t single = 0;
    // Adds 1 for each one-byte piece. The full response is ten bytes long, so at least six of the
    // ten must arrive alone.
    for (const auto& piece : pieces)
        single += piece.size() == 1;
    EXPECT_GE(single, 6u) << pieces.size() << " pieces";
}

TEST_F(HandsetTest, SplitsAnErrorReplyBeforeItsNumber)
{
    const std::string echo = "AT+CPBR=1\r\n";
    const std::string head = "\r\n+CME ERROR:";
    handset().addRule(Rule::cmeError("AT+CPBR", 22));
    // The offset counts from the start of the echo: 11 bytes of echo and 13 of head put the cut at
    // 24, just before " 22\r\n".
    handset().setSplit(Split::AtOffset, echo.size() + head.size());
    handset().setSplitGap(100ms);
    auto port = openPort();
    ASSERT_TRUE(port.write(echo));
    auto pieces = port.readPiecesUntil(" 22\r\n", test::kHandsetWait);
    // Exactly two pieces shows both that the cut was made and that nothing else was split. It has
    // to stop the test on failure, as the next lines index both pieces.
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(handset::printable(pieces[0]), handset::printable(echo + head));
    EXPECT_EQ(handset::printable(pieces[1]), handset::printable(" 22\r\n"));
}

TEST_F(HandsetTest, DelaysTheReplyBehindTheEcho)
{
    constexpr auto kDelay = 150ms;
    handset().setReplyDelay(kDelay);
    auto port = openPort();
    ASSERT_TRUE(port.write("ATZ\r"));
    // A read returns all bytes that are there, so getting exactly the echo also proves that the
    // reply was not sent along with it.
    EXPECT_EQ(handset::printable(port.readUntil("\r", test::kHandsetWait)), "ATZ\\r");
    auto echoed = Clock::now();
    EXPECT_EQ(handset::printable(port.readUntil("OK\r\n", test::kHandsetWait)), handset::printable("\r\nOK\r\n"));
    // The clock starts when the reader has seen the echo, which may be a little after the handset
    // began its delay; the 20 ms allow for that.
    EXPECT_GE(Clock::now() - echoed, kDelay - 20ms);
}

TEST_F(HandsetTest, PacesRequestAndReplyAtTheBaudRate)
{
    constexpr unsigned kBaud = 9600;
    const std::string request = "AT+CGMM\r";
    handset().setModel("VELMORA VRN-A100 PACED");  // a 40-byte reply with its echo
    const std::string response = request + "\r\nVELMORA VRN-A100 PACED\r\n\r\nOK\r\n";
    // Guards the arithmetic below: 8 bytes of request, 2 of line end, 22 of model name, 4 of line
    // ends and 4 of "OK\r\n". A different model name would change the expected time.
    ASSERT_EQ(response.size(), 40u);
    handset().setBaudRate(kBaud);
    auto port = openPort();

    auto start = Clock::now();
    ASSERT_TRUE(port.write(request));
    EXPECT_EQ(port.readUntil("OK\r\n", test::kHandsetWait), response);
    // The echo overlaps the request, as a phone echoes while it receives; the
    // reply can still come no faster than its own wire time.
    auto wire = std::chrono::microseconds(1'000'000LL * 10 * response.size() / kBaud);
    EXPECT_GE(Clock::now() - start, wire);
}

TEST_F(HandsetTest, HangUpFailsTheReaderAndPlugInComesBackBehindTheSamePath)
{
    std::vector<uint32_t> reported;
    // The callback writes to a local vector, which is compared at the end without a lock. The test
    // thus relies on each report having been made by the time hangUp or plugIn returns.
    handset().onModemStatusChanged([&](uint32_t status) { reported.push_back(status); });
    const std::string path = devicePath();
    auto port = openPort();
    ASSERT_EQ(exchange(port, "ATZ\r"), "ATZ\r\r\nOK\r\n");

    handset().hangUp();
    // The empty read alone could be a time-out; the hung-up flag checked next tells the two apart.
    EXPECT_EQ(port.readOnce(test::kHandsetWait), "");
    EXPECT_TRUE(port.hungUp());
    EXPECT_FALSE(port.write("ATZ\r"));
    EXPECT_FALSE(handset().pluggedIn());
    EXPECT_EQ(handset().slavePath(), "");
    EXPECT_EQ(handset().modemStatus(), 0u);
    // A fresh port, because the old one still holds the descriptor that was hung up. Nothing may
    // be left to open behind the path while the phone is unplugged.
    handset::TerminalPort gone;
    EXPECT_FALSE(gone.open(path));

    handset().plugIn();
    EXPECT_EQ(devicePath(), path);
    // The path is a symbolic link. Its name stays the same over the plug-in, while its target must
    // be the terminal the handset serves now.
    EXPECT_EQ(std::filesystem::read_symlink(path), handset().slavePath());
    EXPECT_EQ(handset().modemStatus(), handset::kCtsOn | handset::kDsrOn);
    // The first port stays hung up even after the plug-in; a program has to open the path again.
    auto again = openPort();
    EXPECT_EQ(exchange(again, "ATZ\r"), "ATZ\r\r\nOK\r\n");
    // One report with all lines off for the hang-up, and one with both on for the plug-in, not one
    // for each line.
    EXPECT_EQ(reported, (std::vector<uint32_t>{0u, handset::kCtsOn | handset::kDsrOn}));
}

TEST_F(HandsetTest, ClosingAndReopeningThePortIsNoHangUp)
{
    {
        auto port = openPort();
        EXPECT_EQ(exchange(port, "ATZ\r"), "ATZ\r\r\nOK\r\n");
    }
    // The first port was destroyed at the end of its block, so for a moment nobody held the device
    // open. The handset must neither take that for an unplugging nor stop serving.
    auto port = openPort();
    EXPECT_EQ(exchange(port, "ATZ\r"), "ATZ\r\r\nOK\r\n");
    EXPECT_TRUE(handset().pluggedIn());
}

TEST_F(HandsetTest, ModemLinesReportEachChange)
{
    std::vector<uint32_t> reported;
    handset().onModemStatusChanged([&](uint32_t status) { reported.push_back(status); });
    EXPECT_EQ(handset().modemStatus(), handset::kCtsOn | handset::kDsrOn);
    handset().setCts(false);
    // Setting a line to the value it already has must report nothing: four calls here, three
    // reports expected below.
    handset().setCts(false);
    handset().setDsr(false);
    handset().setCts(true);
    EXPECT_EQ(handset().modemStatus(), handset::kCtsOn);
    EXPECT_EQ(reported, (std::vector<uint32_t>{handset::kDsrOn, 0u, handset::kCtsOn}));
}

TEST_F(HandsetTest, RuleSpoilsTheNextMatchingRequestOnly)
{
    struct Case {
        Rule rule;
        const char* request;
        const char* spoilt;  // the response the rule gives
    };
    // The third rule is written in small letters and must still match "ATZ\r".
    const Case cases[] = {
        {Rule::error("AT+CGMM"), "AT+CGMM\r", "AT+CGMM\r\r\nERROR\r\n"},
        {Rule::cmeError("ATZ", 10), "ATZ\r", "ATZ\r\r\n+CME ERROR: 10\r\n"},
        {Rule::garbage("atz", "\r\n#?#\r\n"), "ATZ\r", "ATZ\r\r\n#?#\r\n"},
    };
    auto port = openPort();
    for (const auto& c : cases) {
        handset().addRule(c.rule);
        const std::string spoilt = c.spoilt;
        // "AT" is only the beginning of what each rule asks for, so it must neither match nor use
        // up the rule.
        EXPECT_EQ(handset::printable(exchange(port, "AT\r")), handset::printable("AT\r\r\nOK\r\n"))
            << "a request that does not match keeps its answer";
        // The end mark comes from the spoilt response itself, for example "10\r\n" for the +CME
        // error, since none of these replies ends with OK.
        EXPECT_EQ(handset::printable(exchange(port, c.request, spoilt.substr(spoilt.size() - 4))),
                  handset::printable(spoilt));
        // Only the ending is compared, because AT+CGMM puts the model name between its echo and
        // the OK.
        EXPECT_TRUE(exchange(port, c.request).ends_with("\r\nOK\r\n")) << "the rule is used up";
    }
}

TEST_F(HandsetTest, NoAnswerRuleLeavesTheRequestEchoedButUnanswered)
{
    handset().addRule(Rule::noAnswer("ATZ"));
    auto port = openPort();
    EXPECT_EQ(handset::printable(exchange(port, "ATZ\r", "\r")), "ATZ\\r");
    EXPECT_EQ(port.readOnce(kQuietWait), "");
    // The rule counted for one request. The exact match also shows that the withheld answer does
    // not turn up later.
    EXPECT_EQ(exchange(port, "ATZ\r"), "ATZ\r\r\nOK\r\n");
}

TEST_F(HandsetTest, RuleForEveryTimeStays)
{
    // An empty prefix matches every request. Without kEveryTime the rule would be spent on the
    // first one, and the second round of the loop would get an OK.
    Rule rule = Rule::noAnswer("");
    rule.times = Rule::kEveryTime;
    handset().addRule(rule);
    auto port = openPort();
    for (int i = 0; i < 3; ++i) {
        // Waiting for the carriage return reads just the echo; the quiet wait that follows would
        // catch an answer.
        EXPECT_EQ(exchange(port, "AT\r", "\r"), "AT\r");
        EXPECT_EQ(port.readOnce(kQuietWait / 2), "");
    }
}

TEST_F(HandsetTest, RequestLogKeepsTheOrderOfWholeRequests)
{
    auto port = openPort();
    // The two writes cut the second request in the middle, after "AT". The log must hold requests
    // as their line ends divide them, not as the writes came.
    ASSERT_TRUE(port.write("AT+A\rAT"));
    ASSERT_TRUE(port.write("+B\r\nAT+C\r"));
    ASSERT_TRUE(handset().waitForRequests(3, test::kHandsetWait));
    // Each entry keeps the line end it was sent with. The line feed in "AT+B\r\n" belongs to that
    // request and must not become the start of "AT+C\r".
    EXPECT_EQ(handset().requests(), (std::vector<std::string>{"AT+A\r", "AT+B\r\n", "AT+C\r"}));
    handset().clearRequests();
    EXPECT_TRUE(handset().requests().empty());
}

TEST_F(HandsetTest, RequestLogIsReadSafelyWhileRequestsArrive)
{
    constexpr int kRequests = 50;
    std::atomic<bool> done{false};
    // Reads the log over and over while the main thread adds to it. Each entry must be a whole
    // "AT\r", never a partly written one. The assertion returns from the lambda, so a failure ends
    // this thread only.
    std::thread reader([&] {
        while (!done)
            for (const auto& request : handset().requests())
                ASSERT_EQ(request, "AT\r");
    });
    auto port = openPort();
    for (int i = 0; i < kRequests; ++i)
        ASSERT_EQ(exchange(port, "AT\r"), "AT\r\r\nOK\r\n");
    done = true;
    // Joined before the last check, as the thread uses locals of this test by reference.
    reader.join();
    EXPECT_EQ(handset().requests().size(), static_cast<std::size_t>(kRequests));
}

// A family that takes a body ended by Ctrl-Z, as a message text is sent.
class BodyFamily : public handset::CommandFamily {
public:
    std::optional<handset::Reply> answer(const handset::Request& request, handset::HandsetState&) override
    {
        if (request.startsWith("AT+TEXT")) {
            // Reply text and body travel together: the handset sends the prompt, then collects raw
            // bytes until either terminator comes, and hands them to `then`, whose result is the
            // next reply.
            handset::Body body;
            body.terminators = "\x1a\x1b";
            body.echo = true;
            body.then = [](const std::string& text, handset::HandsetState&) {
                return handset::Reply{handset::replies::line("+TEXT: " + std::to_string(text.size())), {}};
            };
            return handset::Reply{"\r\n> ", body};
        }
        if (request.startsWith("AT+BLOCK")) {
            handset::Body body;
            // Ended by its length instead of a terminator: after four bytes `then` runs, whatever
            // they are. Echo is left unset here.
            body.count = 4;
            body.then = [](const std::string& bytes, handset::HandsetState&) {
                return handset::Reply{bytes == std::string("OK\r\n") ? "#OK#\r\n" : "ERROR\r\n", {}};
            };
            return handset::Reply{"\r\n##>\r\n", body};
        }
        // No value passes the request on, so commands such as ATZ still reach the handset's own
        // families.
        return std::nullopt;
    }
};

TEST_F(HandsetTest, FamilyTakesOverTheByteStreamForABody)
{
    handset().addFamily(std::make_unique<BodyFamily>());
    auto port = openPort();
    EXPECT_EQ(handset::printable(exchange(port, "AT+TEXT\r", "> ")), handset::printable("AT+TEXT\r\r\n> "));
    // The 9 in the reply is eight characters of text, the carriage return among them, plus the
    // Ctrl-Z: `then` gets the terminator too.
    EXPECT_EQ(handset::printable(exchange(port, "Hi\rthere\x1a")),
              handset::printable("Hi\rthere\x1a\r\n+TEXT: 9\r\n\r\nOK\r\n"))
        << "the body is echoed, and its carriage return ends no request";

    EXPECT_EQ(handset::printable(exchange(port, "AT+BLOCK\r", "##>\r\n")), handset::printable("AT+BLOCK\r\r\n##>\r\n"));
    // The exact match matters: an echo would put "OK\r\n" in front of the reply. The four bytes
    // also look like a final result, and must still be taken as data.
    EXPECT_EQ(handset::printable(exchange(port, "OK\r\n", "#OK#\r\n")), "#OK#\\r\\n")
        << "raw block bytes are not echoed and not read as a reply";
    // Bodies are logged like requests, each as one entry with its terminator, in the order they
    // came.
    EXPECT_EQ(handset().requests(),
              (std::vector<std::string>{"AT+TEXT\r", "Hi\rthere\x1a", "AT+BLOCK\r", "OK\r\n"}));
}

// A family that takes a counted block in place of which "#END>" may come, as an
// upload block is sent.
class CountedBlockFamily : public handset::CommandFamily {
public:
    std::optional<handset::Reply> answer(const handset::Request& request, handset::HandsetState&) override
    {
        auto count = request.argumentsAfter("AT+BLK=");
        if (!count)
            return std::nullopt;
        handset::Body body;
        // Sets how many bytes the block takes, from the digits the test puts in the header:
        // "AT+BLK=12\r" waits for 12.
        body.count = std::stoul(*count);
        body.then = [](const std::string& bytes, handset::HandsetState&) {
            return handset::Reply{"\r\nDATA " + std::to_string(bytes.size()) + "\r\n", {}};
        };
        // The line that may come in place of the block. It ends the body through `control`, so its
        // reply differs from the one `then` gives for data.
        body.controlLines = {"#END>\r\n"};
        body.control = [](const std::string&, handset::HandsetState&) { return handset::Reply{"\r\nEND\r\n", {}}; };
        return handset::Reply{"\r\n##>\r\n", body};
    }
};

TEST_F(HandsetTest, CountedBlockIsTakenByItsCountBeforeAControlLine)
{
    handset().addFamily(std::make_unique<CountedBlockFamily>());
    auto port = openPort();
    struct Case {
        const char* what;
        int count;
        std::string sent;
        const char* reply;
    } cases[] = {
        {"data that begin like the line", 12, "#END>\r\nabcde", "\r\nDATA 12\r\n"},
        {"the line alone in place of the block", 12, "#END>\r\n", "\r\nEND\r\n"},
        {"a block of the line's own length", 7, "#END>\r\n", "\r\nDATA 7\r\n"},
        {"the line in place of a shorter block", 3, "#END>\r\n", "\r\nEND\r\n"},
        {"a short block that begins like the line", 3, "#EN", "\r\nDATA 3\r\n"},
    };
    // "#END>\r\n" is seven bytes long, which decides the cases. With a count of 7 it fills the
    // block and is data; with 12 it falls short and is the control line. With a count of 3, "#EN"
    // alone is data, but the whole line is control and must not be cut after three bytes.
    for (const Case& c : cases) {
        // Clears the log for each case, so that the comparison below sees one header and one body,
        // logged whole in a single entry.
        handset().clearRequests();
        const std::string header = "AT+BLK=" + std::to_string(c.count) + "\r";
        ASSERT_EQ(handset::printable(exchange(port, header, "##>\r\n")), handset::printable(header + "\r\n##>\r\n"))
            << c.what;
        const std::string reply = c.reply;
        // The last four characters differ from case to case, for example "12\r\n" or "ND\r\n", so
        // a wrong kind of reply is not mistaken for the end.
        EXPECT_EQ(handset::printable(exchange(port, c.sent, reply.substr(reply.size() - 4))), handset::printable(reply))
            << c.what;
        EXPECT_EQ(handset().requests(), (std::vector<std::string>{header, c.sent})) << c.what;
    }
}

// A family that knows one line without "AT", as the file system knows the
// "#END>" that follows a finished transfer.
class EndLineFamily : public handset::CommandFamily {
public:
    std::optional<handset::Reply> answer(const handset::Request& request, handset::HandsetState&) override
    {
        // `command` is false for a line that does not begin with "AT". The text is compared
        // without its line end.
        if (!request.command && request.is("#END>"))
            return handset::Reply{handset::replies::ok(), {}};
        return std::nullopt;
    }
};

TEST_F(HandsetTest, LineWithoutAtGoesToTheFamiliesAndIsOnlyEchoedWhenNoneTakesIt)
{
    handset().addFamily(std::make_unique<EndLineFamily>());
    auto port = openPort();
    EXPECT_EQ(handset::printable(exchange(port, "#END>\r\n")), handset::printable("#END>\r\n\r\nOK\r\n"));
    ASSERT_TRUE(port.write("#OTHER>\r\n"));
    EXPECT_EQ(handset::printable(port.readUntil("\n", test::kHandsetWait)), handset::printable("#OTHER>\r\n"));
    EXPECT_EQ(port.readOnce(kQuietWait), "") << "a line no family knows is not answered";
    // Only the line a family took is logged; "#OTHER>" was echoed but leaves no entry.
    EXPECT_EQ(handset().requests(), std::vector<std::string>{"#END>\r\n"});
}

std::size_t openDescriptors()
{
    std::size_t count = 0;
    // Listing the folder takes a descriptor of its own, which is counted as well. It is there in
    // every count, so comparing two results is still exact.
    for (auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

TEST(HandsetLifetime, StopLeavesNoDescriptorOrLink)
{
    test::TempDir dir;
    // Counted after the folder is made and before the handset exists, so any difference at the end
    // comes from the handset or the port.
    auto before = openDescriptors();
    std::string path;
    {
        handset::Options options;
        options.folder = dir.path();
        handset::Handset phone(options);
        path = phone.devicePath();
        // Replaces the pseudo-terminal once, so that a descriptor left over from the first one
        // would show in the count.
        phone.hangUp();
        phone.plugIn();
        handset::TerminalPort port;
        ASSERT_TRUE(port.open(path));
        phone.stop();
        // A second stop must do no harm; the destructor follows at the end of the block as a
        // further one. The port is still open during both calls.
        phone.stop();
    }
    EXPECT_EQ(openDescriptors(), before);
    // symlink_status looks at the link itself. A plain exists() would follow it and report a
    // dangling link as gone.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path)));
}

TEST(HandsetLifetime, OwnTemporaryFolderGoesWithTheHandset)
{
    std::filesystem::path folder;
    {
        // No folder is given, so the handset makes one of its own. The path is copied out, because
        // the check has to run after the handset is destroyed.
        handset::Handset phone;
        folder = std::filesystem::path(phone.devicePath()).parent_path();
        EXPECT_TRUE(std::filesystem::is_directory(folder));
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
}

} // namespace
