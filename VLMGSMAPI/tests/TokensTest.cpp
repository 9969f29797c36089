// Reply classification, tokens, dates, the quoted-field check and the text
// conversions of the command base.
#include "VLMGSMAPI/GsmBase.h"

#include "Platform/Win/CodePage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The protected helpers of the base, as the command classes see them.
struct Base : _CGSMBase {
    using _CGSMBase::AnsiToUtf8;
    using _CGSMBase::FormatRequest;
    using _CGSMBase::GetToken;
    using _CGSMBase::GetTokenQuota;
    using _CGSMBase::GSMError;
    using _CGSMBase::IsQuotableField;
    using _CGSMBase::QuotedField;
    using _CGSMBase::ReplyAt;
    using _CGSMBase::TrimLeft;
    using _CGSMBase::Utf8ToAnsi;
};

// A reply that arrives in pieces, each checked as the transport checks it; the
// code is the classification of whatever completed the exchange first.
GSM_ERROR ClassifyPieces(const std::string& request, const std::vector<std::string>& pieces)
{
    // The pieces gather in one CCommParam, so a final text cut in two, such as "O" and then "K"
    // with its CR LF, is found once its second half has been appended.
    CCommParam param(request.c_str());
    for (const std::string& piece : pieces) {
        param.AppendResponse(piece.data(), static_cast<DWORD>(piece.size()));
        if (param.CompleteCheck())
            return Base::GSMError(param.GetTCPPosition());
    }
    // Reached when no piece completed the exchange, as with a lone "> " prompt. The null position
    // stands for "no final text" and classifies as GSM_E_UNEXPECTED.
    return Base::GSMError(nullptr);
}

// One exchange: the pieces in their order of arrival and the code they must give. There must be at
// least one piece, because the failure message reads pieces.front().
struct ReplyCase {
    std::vector<std::string> pieces;
    GSM_ERROR expected;
};

TEST(Classification, EveryFinalTextGivesItsCode)
{
    const std::string request = "AT+CPBR=1\r\n";
    // The phone's number sits in the low bits of the code, over 0x80040000 for CME and 0x80041000
    // for CMS. So 500, which is 0x1F4, gives 0x800411F4, and 22 gives 0x80040016. 4099 is 0x1003,
    // of which the low 12 bits leave 3. 2020 is expected under its named code.
    const ReplyCase cases[] = {
        {{"AT+CPBR=1\r\n\r\nOK\r\n"}, GSM_OK},
        {{"AT+CPBR=1\r\n\r\nOK\r\n\n"}, GSM_OK},
        {{"AT+CPBR=1\r\n\r\nERROR\r\n"}, GSM_PLAIN_ERROR},
        {{"AT+CPBR=1\r\n\r\n+CME ERROR: 3\r\n"}, GSMCode(0x80040003u)},
        {{"AT+CPBR=1\r\n\r\n+CMS ERROR: 500\r\n"}, GSMCode(0x800411F4u)},
        {{"AT+CPBR=1\r\n\r\n+CME ERROR: 2020\r\n"}, GSM_E_WRONG_PASSWORD},
        {{"AT+CPBR=1\r\n\r\n+CME ERROR: 4099\r\n"}, GSMCode(0x80040003u)},   // low 12 bits only
        {{"AT+CPBR=1\r\n#OK#\r\n"}, GSM_E_CONTINUE},
        // An earlier error line and the final OK in one piece: OK is tested first.
        {{"AT+CPBR=1\r\n\r\n+CME ERROR: 5\r\n\r\nOK\r\n"}, GSM_OK},
        // The error line in a piece of its own ends the exchange there.
        {{"AT+CPBR=1\r\n\r\n+CME ERROR: 5\r\n", "\r\nOK\r\n"}, GSMCode(0x80040005u)},
        // Split inside the number: the whole number counts.
        {{"AT+CPBR=1\r\n\r\n+CME ERROR: 2", "2\r\n"}, GSMCode(0x80040016u)},
        {{"AT+CPBR=1\r\n\r\nO", "K\r\n"}, GSM_OK},
        {{"AT+CPBR=1\r\n\r\n> "}, GSM_E_UNEXPECTED},   // no terminal text at all
    };
    for (const ReplyCase& c : cases)
        EXPECT_EQ(ClassifyPieces(request, c.pieces), c.expected) << c.pieces.front();
}

TEST(Classification, MatchedTextsAsTheRuleReadsThem)
{
    // These texts go to GSMError directly, without a CCommParam, so each begins where the final
    // text itself begins.
    EXPECT_EQ(Base::GSMError("##>\r\n"), GSM_E_CONTINUE);
    EXPECT_EQ(Base::GSMError("#OK#\r\n"), GSM_E_CONTINUE);
    // The blank after the colon may be missing: 321 is 0x141 and lands in the CMS range as
    // 0x80041141. On the next line an error without digits counts as number 0.
    EXPECT_EQ(Base::GSMError("+CMS ERROR:321\r\n"), GSMCode(0x80041141u));
    EXPECT_EQ(Base::GSMError("+CME ERROR: \r\n"), GSMCode(0x80040000u));
    EXPECT_EQ(Base::GSMError("OK"), GSM_E_UNEXPECTED);   // without its CR LF
    EXPECT_EQ(Base::GSMError(nullptr), GSM_E_UNEXPECTED);
    EXPECT_TRUE(GSMFailed(GSM_E_TIMEOUT));
    // A plain ERROR is not a failure to GSMFailed, so a caller that tests only GSMFailed lets that
    // reply pass. It has to compare with GSM_OK to notice it.
    EXPECT_FALSE(GSMFailed(GSM_PLAIN_ERROR));
}

TEST(Tokens, StringsEndAtTheirDelimiter)
{
    std::string out = "old";
    const char* text = "\"VELMORA\",\"VRN\"\r\n";
    // Starting one character in skips the opening quote. The delimiter is the three characters
    // quote, comma, quote, so a single call also takes the opening quote of the next field and
    // returns a pointer straight to VRN.
    const char* p = Base::GetToken(text + 1, "\",\"", out);
    EXPECT_EQ(out, "VELMORA");
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "VRN\"\r\n");

    EXPECT_EQ(Base::GetToken(p, "#", out), nullptr);
    EXPECT_EQ(out, "");   // a missing delimiter empties a string
    // A null text gives null again, so a chain of calls can run on after a missing delimiter and
    // be checked once at its end.
    EXPECT_EQ(Base::GetToken(nullptr, ",", out), nullptr);

    std::u16string wide;
    // The wide overload decodes UTF-8: the six bytes before the comma become four UTF-16 units.
    ASSERT_NE(Base::GetToken("Gr\xC3\xBC\xC3\x9F,", ",", wide), nullptr);
    EXPECT_EQ(wide, u"Grüß");
}

struct NumberCase {
    const char* text;
    bool found;
    int asInt;
    unsigned int asUnsigned;
};

TEST(Tokens, NumbersReadAsThePhoneWritesThem)
{
    // The unsigned column is the same 32 bits read without a sign: -12 becomes 4294967296 - 12 =
    // 4294967284. 99999999999 less 23 times 4294967296 leaves 1215752191, which fits both columns.
    const NumberCase cases[] = {
        {"12,", true, 12, 12u},
        {" -12x,", true, -12, 4294967284u},   // white space, a sign, stop at the first non-digit
        {"+7,", true, 7, 7u},
        {",", true, 0, 0u},                   // no digits give 0
        {"abc,", true, 0, 0u},
        {"4294967295,", true, -1, 4294967295u},
        {"4294967296,", true, 0, 0u},          // beyond 32 bits: the low 32 bits
        {"99999999999,", true, 1215752191, 1215752191u},
        {"12", false, 77, 77u},                // no delimiter: the output stays
    };
    for (const NumberCase& c : cases) {
        // 77 appears in none of the texts, so an output left alone can be told from one that was
        // set to 0.
        int asInt = 77;
        unsigned int asUnsigned = 77;
        long asLong = 77;
        unsigned long asUnsignedLong = 77;
        EXPECT_EQ(Base::GetToken(c.text, ",", &asInt) != nullptr, c.found) << c.text;
        Base::GetToken(c.text, ",", &asUnsigned);
        Base::GetToken(c.text, ",", &asLong);
        Base::GetToken(c.text, ",", &asUnsignedLong);
        EXPECT_EQ(asInt, c.asInt) << c.text;
        EXPECT_EQ(asUnsigned, c.asUnsigned) << c.text;
        // The long overloads must give the 32-bit result widened, even where long has 64 bits:
        // "4294967295" reads as -1 into a long, and " -12x" as 4294967284 into an unsigned long.
        EXPECT_EQ(asLong, static_cast<long>(c.asInt)) << c.text;
        EXPECT_EQ(asUnsignedLong, static_cast<unsigned long>(c.asUnsigned)) << c.text;
    }
    // A null output skips the number: the return value still moves past the delimiter.
    EXPECT_NE(Base::GetToken("5,", ",", static_cast<int*>(nullptr)), nullptr);
}

TEST(Tokens, TrimLeftAndQuotedFields)
{
    // The prefix has to match from the first character. The result points behind it into the same
    // text, or is null when the text starts otherwise.
    EXPECT_STREQ(Base::TrimLeft("+LOCK: 1,0", "+LOCK: "), "1,0");
    EXPECT_EQ(Base::TrimLeft("+LOCK: 1,0", "+INFO"), nullptr);
    EXPECT_EQ(Base::TrimLeft(nullptr, "x"), nullptr);

    std::string out = "old";
    // The delimiter counts only after the closing quote, so the comma inside "a,b" stays in the
    // field, where plain GetToken would cut at it.
    EXPECT_STREQ(Base::GetTokenQuota("\"a,b\",3", ",", out), "3");
    EXPECT_EQ(out, "a,b");
    EXPECT_EQ(Base::GetTokenQuota("\"open,3", ",", out), nullptr);
    EXPECT_EQ(out, "");
    EXPECT_STREQ(Base::GetTokenQuota(",3", ",", out), "3");   // an empty field
    // A field that is neither quoted nor empty is refused, so number fields have to go through
    // GetToken.
    EXPECT_EQ(Base::GetTokenQuota("3,4", ",", out), nullptr);
}

TEST(Tokens, ReplyAtStaysInsideWhatArrived)
{
    // The request has ten characters and the reply adds CR LF, twelve in all. Offset 12 is
    // therefore the end of the text and gives an empty string, while 13 lies beyond it and gives
    // null.
    CCommParam param("AT+CGMI \r\n");
    const std::string reply = "AT+CGMI \r\n\r\n";
    param.AppendResponse(reply.data(), static_cast<DWORD>(reply.size()));
    EXPECT_STREQ(Base::ReplyAt(param, 12), "");
    EXPECT_EQ(Base::ReplyAt(param, 13), nullptr);
}

// One date text with the field order and time format to read it by. The six numbers are compared
// only when valid is true; the zeros in the other rows are never looked at.
struct DateCase {
    const char* text;
    GSM_DATEFMT order;
    GSM_TIMEFMT time;
    bool valid;
    int year, month, day, hour, minute, second;
};

TEST(DateToken, OrdersTwoDigitYearsAndMalformedFields)
{
    // The century turns between 78 and 79: 78 reads as 2078 and 79 as 1979, while a four-digit
    // year is taken as it stands. Date and time may be parted by a comma or a blank. A missing
    // time gives midnight, and so does a time format of 0 although the text holds a time.
    const DateCase cases[] = {
        {"05/12/31,23:59:58\"", GSM_DATEFMT_YMD, GSM_TIMEFMT_HMS, true, 2005, 12, 31, 23, 59, 58},
        {"99/01/01,00:00:00\"", GSM_DATEFMT_YMD, GSM_TIMEFMT_HMS, true, 1999, 1, 1, 0, 0, 0},
        {"31/12/05,08:30:00\"", GSM_DATEFMT_DMY, GSM_TIMEFMT_HMS, true, 2005, 12, 31, 8, 30, 0},
        {"12/31/05 08:30:00\"", GSM_DATEFMT_MDY, GSM_TIMEFMT_HMS, true, 2005, 12, 31, 8, 30, 0},
        {"2007/02/03,01:02:03\"", GSM_DATEFMT_YMD, GSM_TIMEFMT_HMS, true, 2007, 2, 3, 1, 2, 3},
        {"79/06/15\"", GSM_DATEFMT_YMD, GSM_TIMEFMT_HMS, true, 1979, 6, 15, 0, 0, 0},
        {"80/06/15\"", GSM_DATEFMT_YMD, GSM_TIMEFMT_HMS, true, 1980, 6, 15, 0, 0, 0},
        {"78/06/15\"", GSM_DATEFMT_YMD, GSM_TIMEFMT_HMS, true, 2078, 6, 15, 0, 0, 0},
        {"81/06/15\"", GSM_DATEFMT_YMD, GSM_TIMEFMT_HMS, true, 1981, 6, 15, 0, 0, 0},
        {"05/12/31,23:59:58\"", GSM_DATEFMT_YMD, static_cast<GSM_TIMEFMT>(0), true, 2005, 12, 31, 0, 0, 0},
        // Malformed fields: an impossible day, an impossible hour, another date
        // order, an empty piece that stops the numbers, nothing at all.
        {"05/02/30,00:00:00\"", GSM_DATEFMT_YMD, GSM_TIMEFMT_HMS, false, 0, 0, 0, 0, 0, 0},
        {"05/12/31,24:00:00\"", GSM_DATEFMT_YMD, GSM_TIMEFMT_HMS, false, 0, 0, 0, 0, 0, 0},
        {"05/12/31,23:59:58\"", static_cast<GSM_DATEFMT>(7), GSM_TIMEFMT_HMS, false, 0, 0, 0, 0, 0, 0},
        {"05//31,23:59:58\"", GSM_DATEFMT_YMD, GSM_TIMEFMT_HMS, false, 0, 0, 0, 0, 0, 0},
        {"\"", GSM_DATEFMT_YMD, GSM_TIMEFMT_HMS, false, 0, 0, 0, 0, 0, 0},
        {"ab/cd/ef\"", GSM_DATEFMT_YMD, GSM_TIMEFMT_HMS, false, 0, 0, 0, 0, 0, 0},
        {"-5/12/31\"", GSM_DATEFMT_YMD, GSM_TIMEFMT_HMS, false, 0, 0, 0, 0, 0, 0},
    };
    for (const DateCase& c : cases) {
        COleDateTime date;
        const char* p = Base::GetToken(c.text, "\"", date, c.order, c.time);
        // A malformed date still uses up its token: the pointer moves past the quote, so the
        // fields behind it can be read. Only the date's status tells that the value is bad.
        ASSERT_NE(p, nullptr) << c.text;
        EXPECT_EQ(*p, '\0') << c.text;
        ASSERT_EQ(date.GetStatus() == COleDateTime::valid, c.valid) << c.text;
        if (!c.valid)
            continue;
        EXPECT_EQ(date.GetYear(), c.year) << c.text;
        EXPECT_EQ(date.GetMonth(), c.month) << c.text;
        EXPECT_EQ(date.GetDay(), c.day) << c.text;
        EXPECT_EQ(date.GetHour(), c.hour) << c.text;
        EXPECT_EQ(date.GetMinute(), c.minute) << c.text;
        EXPECT_EQ(date.GetSecond(), c.second) << c.text;
    }
}

TEST(DateToken, MissingDelimiterLeavesTheDate)
{
    // Without the closing quote the date keeps its old value and its valid status. A caller must
    // check the returned pointer too, or it takes the earlier date for the new one.
    COleDateTime date(2001, 2, 3, 4, 5, 6);
    EXPECT_EQ(Base::GetToken("05/12/31", "\"", date, GSM_DATEFMT_YMD, GSM_TIMEFMT_HMS), nullptr);
    EXPECT_EQ(date.GetYear(), 2001);
    EXPECT_EQ(date.GetStatus(), COleDateTime::valid);
}

TEST(QuotedField, RefusesWhatWouldEndTheFieldOrTheCommand)
{
    EXPECT_TRUE(Base::IsQuotableField(""));
    EXPECT_TRUE(Base::IsQuotableField("Anna M\xC3\xBCller, Bonn"));
    EXPECT_TRUE(Base::IsQuotableField("/Pictures/a'b.jpg"));
    // The lengths are given because a string built from a plain literal would end at its first
    // NUL: 4 + 10 characters make 14, and 6 + 1 + 6 make 13. The number's literal is split in two
    // since "\017" would read as one octal escape.
    const std::string refused[] = {"a\"b", "a\rb", "a\nb", "a\x1A", "\x1B", "1234\"\r\nAT+CPBW=1",
                                   std::string("+49\0" "1701234567", 14), std::string("/Other\0/Music", 13),
                                   std::string(1, '\0')};
    for (const std::string& bad : refused) {
        EXPECT_FALSE(Base::IsQuotableField(bad)) << bad;
        try {
            Base::QuotedField(bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const _gsm_error& e) {
            EXPECT_EQ(e.GetErrorCode(), GSM_E_INVALIDARG);
            EXPECT_EQ(e.GetErrorMsg(), "");
        }
    }
    const std::string name = "Home";
    // The quotes come from the format string; QuotedField checks the text and adds none of its
    // own.
    EXPECT_EQ(Base::FormatRequest("AT+CPBS=\"%s\"\r\n", Base::QuotedField(name)), "AT+CPBS=\"Home\"\r\n");
    EXPECT_EQ(Base::FormatRequest("AT+CPBR=%d\r\n", 123456), "AT+CPBR=123456\r\n");
}

TEST(TextConversion, Utf8AndAnsiInALegacyLocale)
{
    codepage::SetAnsiCodeSetForTesting("ISO-8859-1");
    // The letter ü is the two bytes C3 BC in UTF-8 and the single byte FC in ISO-8859-1.
    EXPECT_EQ(Base::Utf8ToAnsi("M\xC3\xBCller"), "M\xFCller");
    EXPECT_EQ(Base::AnsiToUtf8("M\xFCller"), "M\xC3\xBCller");
    // A text beyond 259 characters stays as the phone sent it.
    const std::string longText = std::string(259, 'a') + "\xC3\xBC";
    // 259 letters and one ü make 260 characters, just over the limit. The result is still UTF-8,
    // so a long text from Utf8ToAnsi cannot be assumed to be ANSI.
    EXPECT_EQ(Base::Utf8ToAnsi(longText), longText);
    std::string converted;
    // The last argument makes GetToken convert the token to the ANSI code set as it copies it.
    Base::GetToken("\xC3\xA9t\xC3\xA9,", ",", converted, true);
    EXPECT_EQ(converted, "\xE9t\xE9");
    // The checks above are EXPECT and not ASSERT, so this line runs even after one of them fails
    // and ISO-8859-1 does not stay set for later tests.
    codepage::SetAnsiCodeSetForTesting("");
}

TEST(GsmError, CarriesCodeAndMessage)
{
    const _gsm_error plain(GSM_E_TIMEOUT, nullptr);
    EXPECT_EQ(plain.GetErrorCode(), GSM_E_TIMEOUT);
    EXPECT_EQ(plain.GetErrorMsg(), "");
    _gsm_error copy(GSM_OK, "x");
    // Assignment must replace the code and the message together, and what() must return the new
    // text.
    copy = _gsm_error(GSM_E_ABORT, "cancelled");
    EXPECT_EQ(copy.GetErrorCode(), GSM_E_ABORT);
    EXPECT_STREQ(copy.what(), "cancelled");
    // No resource library is loaded: the message is empty.
    EXPECT_EQ(_gsm_error(GSM_E_FAIL, 12345u).GetErrorMsg(), "");
}

} // namespace
