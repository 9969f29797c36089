// The update server's messages: the request bytes, the replies as they
// arrive, the result codes, version and progress texts, installer names.
#include "PvLiveUpdate/UpdateProtocol.h"
#include "PvLiveUpdate/tests/UpdateServer.h"
#include "PvMain/VersionManager.h"
#include "Resources/TextIds.h"

#include <gtest/gtest.h>

namespace {

// The count constructor is needed here: a literal made of zero bytes, taken as a C string, would
// end at the first one and add nothing.
std::string Zeros(std::size_t n) { return std::string(n, '\0'); }

std::tm At(int year, int month, int day, int hour, int minute, int second)
{
    // tm counts years from 1900 and months from 0, so 2005-12-31 is stored as 105, 11, 31. Fields
    // not set here, such as the weekday, stay zero.
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

// Both values are blank-padded to exactly ten characters, so they fill their fields and no zero
// padding appears in the expected bytes.
const UpdateCredentials kWho{"VLMUSR    ", "SECRET    "};
// User id, password, "000" and fifteen blanks make 38 bytes. After the 22 bytes of length, code,
// date and time they end the common part at byte 60.
const std::string kCommonTail = "VLMUSR    SECRET    000" + std::string(15, ' ');

TEST(UpdateRequestTest, RequestsCarryTheirFieldsByteForByte)
{
    const CVersionManager version;
    const std::tm lastDay = At(2005, 12, 31, 14, 5, 9);
    const std::tm newYear = At(2026, 1, 2, 0, 0, 1);
    struct Case {
        const char* what;
        std::string built;
        std::string expected;
    };
    // The first four digits are the length of the whole request, newline included. A version
    // request has 60 common bytes, "1", two fields of ten and the newline, which gives 82 and
    // "0082". A download request has 60, "1", a name field of 40, "1", eleven zero bytes and the
    // newline, which gives 114 and "0114". Short values are filled with zero bytes, not blanks,
    // and long ones are cut at the field's width.
    const Case cases[] = {
        {"version request", BuildVersionRequest(version, kWho, lastDay),
         "00821001" "20051231" "140509" + kCommonTail + "1" "TRV10" + Zeros(5) + "1XEH1" + Zeros(5) + "\n"},
        {"date and time fields with leading zeros", BuildVersionRequest(version, kWho, newYear),
         "00821001" "20260102" "000001" + kCommonTail + "1" "TRV10" + Zeros(5) + "1XEH1" + Zeros(5) + "\n"},
        {"file-information request", BuildFileInfoRequest(version, "1XEH2", kWho, lastDay),
         "00821011" "20051231" "140509" + kCommonTail + "1" "TRV10" + Zeros(5) + "1XEH2" + Zeros(5) + "\n"},
        {"server code of more than ten characters cut", BuildFileInfoRequest(version, "1XEH2ABCDEFG", kWho, lastDay),
         "00821011" "20051231" "140509" + kCommonTail + "1" "TRV10" + Zeros(5) + "1XEH2ABCDE" "\n"},
        {"download request", BuildDownloadRequest("setup.bin", kWho, lastDay),
         "01141012" "20051231" "140509" + kCommonTail + "1" "setup.bin" + Zeros(31) + "1" + Zeros(11) + "\n"},
        {"user id and password cut to ten", BuildVersionRequest(version, {"ABCDEFGHIJKL", "MNOPQRSTUVWX"}, lastDay),
         "00821001" "20051231" "140509" "ABCDEFGHIJ" "MNOPQRSTUV" "000" + std::string(15, ' ') + "1" "TRV10" +
             Zeros(5) + "1XEH1" + Zeros(5) + "\n"},
        {"short user id and no password padded with zeros", BuildVersionRequest(version, {"AB", ""}, lastDay),
         "00821001" "20051231" "140509" "AB" + Zeros(18) + "000" + std::string(15, ' ') + "1" "TRV10" + Zeros(5) +
             "1XEH1" + Zeros(5) + "\n"},
    };
    for (const Case& c : cases) {
        // The sizes are compared on their own because a missing or extra zero byte is hard to spot
        // in the printed strings.
        EXPECT_EQ(c.built.size(), c.expected.size()) << c.what;
        EXPECT_EQ(c.built, c.expected) << c.what;
    }
}

TEST(UpdateRequestTest, NameOfTwentyFiveCharactersTravelsAsItsFirstTwenty)
{
    // The 25 characters fill offsets 60 to 84 of the reply and stay clear of the size at 100, so
    // it is the reader that shortens the name to 20.
    const std::string name(25, 'n');
    const UpdateReply reply = ParseReply(test::MakeReply("2011", "000", 120, {{60, name}, {100, "1000"}}));
    EXPECT_EQ(reply.fileName, std::string(20, 'n'));
    const std::string request = BuildDownloadRequest(reply.fileName, kWho, At(2026, 1, 1, 0, 0, 0));
    // The name field starts at 61, after the 60 common bytes and the "1", and is 40 bytes wide:
    // the 20 characters kept, then 20 zero bytes.
    EXPECT_EQ(request.substr(61, 40), std::string(20, 'n') + Zeros(20));
}

TEST(UpdateRequestTest, DateAndTimeComeFromOneReading)
{
    // Both fields are of the moment the clock was read, whatever follows.
    const std::tm now = UpdateRequestTime();
    // The same tm goes into the request and into the expected text, so the test cannot fail when
    // the second changes between two clock readings.
    const std::string request = BuildVersionRequest(CVersionManager(), kWho, now);
    char expected[32];
    std::strftime(expected, sizeof expected, "%Y%m%d%H%M%S", &now);
    // Eight digits of date and six of time follow the four of the length and the four of the code,
    // hence 14 bytes from offset 8.
    EXPECT_EQ(request.substr(8, 14), expected);
}

TEST(UpdateReplyTest, FieldsAreReadAsTheClientReadsThem)
{
    struct Case {
        const char* what;
        std::string reply;
        int code, result;
        std::string version, name;
        // Empty when the reply gives no acceptable size, which keeps that case apart from a real
        // size of 0.
        std::optional<std::int64_t> size;
        std::size_t header;
    };
    using test::MakeReply;
    // MakeReply fills whatever a case leaves out with zero bytes, and these must read as an empty
    // text or no size. The size bound is inclusive: 268435456 (256 * 1024 * 1024) is kept, while
    // one more gives no size at all rather than a clipped one. A header length of 64 is taken as
    // sent, but "9999" exceeds the bytes present and falls back to 60. The name with a zero byte
    // is built with an explicit length of 8, or the bytes after the zero would never reach the
    // reader.
    const Case cases[] = {
        {"version reply", MakeReply("2001", "000", 82, {{60, "1XEH2"}}), 2001, 0, "1XEH2", "", {}, 82},
        {"blank result counts as 0", MakeReply("2001", "   ", 82, {{60, "1XEH2"}}), 2001, 0, "1XEH2", "", {}, 82},
        {"result 907", MakeReply("2001", "907", 82), 2001, 907, "", "", {}, 82},
        {"result with a leading blank", MakeReply("2011", " 05", 120), 2011, 5, "", "", {}, 120},
        {"version of ten characters ends at the field", MakeReply("2001", "000", 82, {{60, "ABCDEFGHIJKL"}}), 2001,
         0, "ABCDEFGHIJ", "", {}, 82},
        {"file information", MakeReply("2011", "000", 120, {{60, "setup.bin"}, {100, "3145728"}}), 2011, 0, "",
         "setup.bin", 3145728, 120},
        {"size with leading blanks", MakeReply("2011", "000", 120, {{60, "a"}, {100, "  42"}}), 2011, 0, "", "a", 42,
         120},
        {"size 0", MakeReply("2011", "000", 120, {{60, "a"}, {100, "0"}}), 2011, 0, "", "a", 0, 120},
        {"size at the bound", MakeReply("2011", "000", 120, {{60, "a"}, {100, "268435456"}}), 2011, 0, "", "a",
         268435456, 120},
        {"size beyond the bound", MakeReply("2011", "000", 120, {{60, "a"}, {100, "268435457"}}), 2011, 0, "", "a",
         {}, 120},
        {"size beyond 32 bits", MakeReply("2011", "000", 120, {{60, "a"}, {100, "9999999999"}}), 2011, 0, "", "a",
         {}, 120},
        {"negative size", MakeReply("2011", "000", 120, {{60, "a"}, {100, "-1"}}), 2011, 0, "", "a", {}, 120},
        {"no size", MakeReply("2011", "000", 120, {{60, "a"}}), 2011, 0, "", "a", {}, 120},
        {"name ends at its first zero byte", MakeReply("2011", "000", 120, {{60, std::string("ab\0/../x", 8)}}), 2011,
         0, "", "ab", {}, 120},
        {"download header", MakeReply("2012", "000", 60), 2012, 0, "", "", {}, 60},
        {"download header of its own length", MakeReply("2012", "000", 64), 2012, 0, "", "", {}, 64},
        {"length field without digits: the common part", MakeReply("2012", "000", 60, {}, "    "), 2012, 0, "", "",
         {}, 60},
        {"length field beyond the block: the common part", MakeReply("2012", "000", 60, {}, "9999"), 2012, 0, "", "",
         {}, 60},
        {"unknown code", MakeReply("2999", "000", 60), 2999, 0, "", "", {}, 60},
    };
    for (const Case& c : cases) {
        const UpdateReply r = ParseReply(c.reply);
        EXPECT_EQ(r.messageCode, c.code) << c.what;
        EXPECT_EQ(r.result, c.result) << c.what;
        EXPECT_EQ(r.serverVersion, c.version) << c.what;
        EXPECT_EQ(r.fileName, c.name) << c.what;
        EXPECT_EQ(r.size, c.size) << c.what;
        EXPECT_EQ(r.headerLength, c.header) << c.what;
    }
}

TEST(UpdateReplyTest, AReplyIsCompleteOnlyWhenItsBytesHaveArrived)
{
    using test::MakeReply;
    struct Case {
        const char* what;
        std::string reply;
        std::size_t needed;
    };
    // Without a usable length the need follows from the message code: 70 is the common 60 plus the
    // ten-byte version, and 110 reaches ten bytes past the size's offset of 100. A length of
    // "0010" is a number but is smaller than the common part, so it is treated like no length.
    const Case cases[] = {
        {"version reply by its length", MakeReply("2001", "000", 82), 82},
        {"file information by its length", MakeReply("2011", "000", 120), 120},
        {"download header by its length", MakeReply("2012", "000", 60), 60},
        {"version reply without a length: its handler's bytes", MakeReply("2001", "000", 82, {}, "xxxx"), 70},
        {"file information without a length", MakeReply("2011", "000", 120, {}, "    "), 110},
        {"length below the common part", MakeReply("2001", "000", 82, {}, "0010"), 70},
    };
    for (const Case& c : cases) {
        // Split at every byte: nothing is complete before its last needed byte.
        for (std::size_t k = 0; k <= c.reply.size(); ++k) {
            const std::string_view prefix(c.reply.data(), k);
            const std::size_t needed = ReplyBytesNeeded(prefix);
            // Length and message code take the first eight bytes. Until both are there the answer
            // is 0, meaning not yet known; from then on it must stay the same however much more
            // arrives.
            if (k < 8)
                EXPECT_EQ(needed, 0u) << c.what << " at " << k;
            else
                EXPECT_EQ(needed, c.needed) << c.what << " at " << k;
        }
    }
}

TEST(UpdateTextTest, ResultCodesShowTheirTexts)
{
    // An id of 0 means there is no text to show. The codes 900 and 910 pin both ends of the range
    // 901 to 909, and 5 stands for a small code outside it.
    const std::pair<int, unsigned> cases[] = {
        {0, 0},
        {901, textid::IDS_UPDATE_REFUSED},
        {902, textid::IDS_UPDATE_REFUSED},
        {903, textid::IDS_UPDATE_REFUSED},
        {904, textid::IDS_UPDATE_REFUSED},
        {905, textid::IDS_UPDATE_NOT_REGISTERED},
        {906, textid::IDS_UPDATE_NO_VERSION},
        {907, textid::IDS_UPDATE_CONNECTION_FAILED}, // the same text as a failed connection
        {908, textid::IDS_UPDATE_REFUSED},
        {909, textid::IDS_UPDATE_REFUSED},
        {900, 0},
        {910, 0},
        {5, 0},
    };
    for (const auto& [result, text] : cases)
        EXPECT_EQ(ResultMessageId(result), text) << result;
    // The table above compares by name and would still pass if a constant changed its value, so
    // the numbers themselves are pinned here.
    EXPECT_EQ(textid::IDS_UPDATE_REFUSED, 28840u);
    EXPECT_EQ(textid::IDS_UPDATE_NOT_REGISTERED, 28841u);
    EXPECT_EQ(textid::IDS_UPDATE_NO_VERSION, 28842u);
    EXPECT_EQ(textid::IDS_UPDATE_CONNECTION_FAILED, 28836u);
}

TEST(UpdateTextTest, VersionTexts)
{
    const CVersionManager current;
    // The live version takes only the part of "2.3" before the dot, then "X" and the build, which
    // gives "2XEH1".
    const CVersionManager next("Velmora Quillon Tarvell 1.0", "Tarvell", "2.3", "EH1", "TRV10");
    EXPECT_EQ(current.GetLiveVersion(), "1XEH1");
    EXPECT_EQ(next.GetLiveVersion(), "2XEH1");
    EXPECT_EQ(current.GetFullVersionName(), "Velmora Quillon Tarvell 1.0 1.0EH1");
    EXPECT_EQ(current.GetPureName(), "Velmora Quillon Tarvell 1.0");
    EXPECT_EQ(current.GetFixedVersion(), "1.0");
    EXPECT_EQ(current.GetBuildVersion(), "EH1");
    EXPECT_EQ(current.GetLiveUpdateName(), "TRV10");
    const CVersionManager copy = next;
    EXPECT_EQ(copy.GetLiveVersion(), "2XEH1");

    struct Case {
        std::string server;
        unsigned status;
        std::string shown;
    };
    // The shown text is rebuilt from the server's code: its first character, ".0", then what
    // follows the "X", so "2XEH1" shows as "2.0EH1". The trailing B of "1XEH1B" changes neither
    // status nor text. The comparison is case-sensitive, so "1xeh1" counts as new. An empty code
    // also counts as new and leaves just ".0" after the name.
    const Case cases[] = {
        {"1XEH1", textid::IDS_UPDATE_SAME_VERSION, "Velmora Quillon Tarvell 1.0 1.0EH1"},
        {"1XEH1B", textid::IDS_UPDATE_SAME_VERSION, "Velmora Quillon Tarvell 1.0 1.0EH1"},
        {"1XEH2", textid::IDS_UPDATE_NEW_VERSION, "Velmora Quillon Tarvell 1.0 1.0EH2"},
        {"2XEH1", textid::IDS_UPDATE_NEW_VERSION, "Velmora Quillon Tarvell 1.0 2.0EH1"},
        {"1xeh1", textid::IDS_UPDATE_NEW_VERSION, "Velmora Quillon Tarvell 1.0 1.0eh1"},
        {"", textid::IDS_UPDATE_NEW_VERSION, "Velmora Quillon Tarvell 1.0 .0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VersionStatusTextId(current, c.server), c.status) << c.server;
        EXPECT_EQ(ServerVersionText(current, c.server), c.shown) << c.server;
    }
}

TEST(UpdateTextTest, ProgressTexts)
{
    struct Case {
        std::uint64_t received;
        std::int64_t expected;
        const char* text;
    };
    // Bytes are divided by 1024 and rounded down, so 102400 gives 100 and 1023 still gives 0.
    // Numbers are right-aligned to four places, and a longer one such as 262144 widens the text
    // instead of being cut. An expected size of 0 is valid input.
    const Case cases[] = {
        {102400, 3145728, "( 100 KByte / 3072 KByte)"},
        {0, 0, "(   0 KByte /    0 KByte)"},
        {1023, 1024, "(   0 KByte /    1 KByte)"},
        {3145728, 3145728, "(3072 KByte / 3072 KByte)"},
        {268435456, 268435456, "(262144 KByte / 262144 KByte)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressText(c.received, c.expected), c.text) << c.received;
}

TEST(UpdateTextTest, OnlyPlainNamesAreInstallerNames)
{
    // The longest name allowed is 20 characters, the same limit at which the reply reader cuts. A
    // dot is fine inside a name but not at its start, which rules out ".." and hidden files;
    // either kind of slash, a blank, a control character or a byte outside ASCII also disqualifies
    // it. The name "a\0b" is given its length of 3 so that the check sees the bytes beyond the
    // zero.
    const std::pair<std::string, bool> cases[] = {
        {"QuillonSetup-1.0.bin", true},
        {"setup_2.run", true},
        {std::string(20, 'a'), true},
        {std::string(21, 'a'), false},
        {"", false},
        {"../../x", false},
        {"/etc/x", false},
        {".bashrc", false},
        {"..", false},
        {"a/b", false},
        {"a\\b", false},
        {"a b", false},
        {"se\xc3\xa4tup", false},
        {std::string("a\0b", 3), false},
        {"x\n", false},
    };
    for (const auto& [name, plain] : cases)
        EXPECT_EQ(IsPlainInstallerName(name), plain) << name;
}

} // namespace
