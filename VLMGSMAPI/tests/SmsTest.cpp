// Message replies in text mode, and messages stored, sent, read back and deleted
// on the handset.
#include "VLMGSMAPI/Sms.h"

#include "VLMGSMAPI/StoreCounts.h"

#include "PhoneFixture.h"
#include "ThrownCode.h"
#include "tools/handset/Sms.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using handset::Rule;

// Checks how message replies are parsed, first on literal strings and then through whole commands
// on a simulated phone. The table cases start from a prefilled record, run the parser and compare
// the result field by field; the tuple built here refers into the record, which must outlive it,
// and leaves out the time, which has a test of its own. The phone tests go through online(), which
// connects, selects text mode and clears the log, and then save, send, read and delete messages.
// They compare the records read back, the cached counts and the exact requests sent.
auto Fields(const GSM_SMS_ITEM& m)
{
    return std::tie(m.kind, m.foFlags, m.stat, m.address, m.addressType, m.alpha, m.firstOctet, m.messageRef,
                    m.reportStatus, m.body, m.emsRef, m.emsPart, m.emsTotal);
}

COleDateTime At(int y, int mo, int d, int h, int mi, int s)
{
    COleDateTime t;
    t.SetDateTime(y, mo, d, h, mi, s);
    return t;
}

// A record as a caller hands it in: the fields a layout does not carry keep these.
GSM_SMS_ITEM Start()
{
    GSM_SMS_ITEM m;
    // These three values differ from what the replies below carry, so a field that was kept can be
    // told from one that was parsed.
    m.addressType = 77;
    m.firstOctet = 1;
    m.emsRef = 9;
    return m;
}

// One reply and what the parser should make of it. The detailHeader flag has to be told to the
// parser, since the same reply can be valid under one layout and refused under the other. For a
// refused reply the expect function is empty, and the record must still equal Start().
struct MessageCase {
    const char* what;
    std::string response;
    bool detailHeader;
    bool parsed;
    std::function<void(GSM_SMS_ITEM&)> expect;   // applied to Start(); none when not parsed
};

// Has no line end, so that cases can add a text, cut the reply short or use it as it is.
const std::string kReceived = "AT+CMGR=3\r\n\r\n+CMGR: \"REC READ\",\"+4917012345\",\"Anna\",\"24/05/17,09:30:15+08\"";
const std::string kReceivedDetail =
    "AT+CMGR=3\r\n\r\n+CMGR: \"REC UNREAD\",\"+4917012345\",\"\",\"24/05/17,09:30:15+08\",145,68,0,0,\"+49171\",145,9";
const std::string kReport =
    "AT+CMGR=3\r\n\r\n+CMGR: \"REC READ\",6,12,\"+4917012345\",145,\"24/05/17,09:30:15+08\",\"24/05/17,09:30:21+08\",0";
// The end of a complete reply: the text's line end, an empty line and the final OK.
const std::string kEnd = "\r\n\r\nOK\r\n";

std::vector<MessageCase> MessageCases()
{
    // The fields of kReceivedDetail, a part of a concatenated message.
    auto part = [](GSM_SMS_ITEM& m) {
        m.stat = GSM_SMS_REC_UNREAD;
        m.address = "+4917012345";
        m.addressType = 145;
        m.firstOctet = 68;
        // The flags keep bit 0x40 and the two lowest bits of the first octet: 68 is 0x44, which
        // gives 0x40.
        m.foFlags = 0x40;
        m.kind = GSM_SMS_KIND_EMS;
    };
    auto received = [](GSM_SMS_ITEM& m) {
        m.stat = GSM_SMS_REC_READ;
        m.address = "+4917012345";
        m.alpha = "Anna";
        // This layout carries no first octet, so the flags come from the 1 that Start() put there.
        m.foFlags = 1;
    };
    return {
        {"received, no detail header: type and first octet kept", kReceived + "\r\nHallo, \"du\"" + kEnd, false, true,
         [=](GSM_SMS_ITEM& m) { received(m); m.body = "Hallo, \"du\""; }},
        {"a text line reading OK stays in the text", kReceived + "\r\nerst\r\nOK\r\ndann" + kEnd, false, true,
         [=](GSM_SMS_ITEM& m) { received(m); m.body = "erst\r\nOK\r\ndann"; }},
        {"an empty line and OK inside the text", kReceived + "\r\na\r\n\r\nOK b" + kEnd, false, true,
         [=](GSM_SMS_ITEM& m) { received(m); m.body = "a\r\n\r\nOK b"; }},
        {"part of a concatenated message, 8-bit reference", kReceivedDetail + "\r\n050003A5020148616C6C6F" + kEnd, true,
         true,
         [=](GSM_SMS_ITEM& m) {
             part(m);
             m.body = "050003A5020148616C6C6F";
             // Byte by byte, 05 is the header length, 00 the element, 03 its length, and A5, 02,
             // 01 are reference, total and part. The body keeps the header in front of the text.
             m.emsRef = 0xA5;
             m.emsTotal = 2;
             m.emsPart = 1;
         }},
        {"part with a 16-bit reference behind another element", kReceivedDetail + "\r\n0A0502AAAA08041234030248" + kEnd,
         true, true,
         [=](GSM_SMS_ITEM& m) {
             part(m);
             m.body = "0A0502AAAA08041234030248";
             // 0A announces ten header bytes. Element 05 with its two data bytes takes four and is
             // stepped over; element 08 takes the other six: 08, 04, then 1234 as reference, 03 as
             // total and 02 as part.
             m.emsRef = 0x1234;
             m.emsTotal = 3;
             m.emsPart = 2;
         }},
        {"header length beyond the bytes: the index is the reference", kReceivedDetail + "\r\n0A0003A5" + kEnd, true,
         true,
         [=](GSM_SMS_ITEM& m) {
             part(m);
             m.body = "0A0003A5";
             // 0A announces ten bytes but three follow, so no element is read. The reference falls
             // back to 3, the index the test passes to ParseItem, and the message counts as part 1
             // of 1.
             m.emsRef = 3;
             m.emsTotal = 1;
             m.emsPart = 1;
         }},
        {"stored, detail header", "AT+CMGR=3\r\n\r\n+CMGR: \"STO UNSENT\",\"+4917\",\"Bob\",129,17,0,0,167,\"+49171\",145,3\r\nabc" + kEnd,
         true, true,
         [](GSM_SMS_ITEM& m) {
             m.stat = GSM_SMS_STO_UNSENT;
             m.address = "+4917";
             m.alpha = "Bob";
             m.addressType = 129;
             m.firstOctet = 17;
             // First octet 17 is 0x11; of its bits only the lowest passes into the flags.
             m.foFlags = 1;
             m.body = "abc";
         }},
        {"sent, no detail header, WAP-push text", "AT+CMGR=3\r\n\r\n+CMGR: \"PRO SENT\",\"+4917\",\"\"\r\n \t//PP more" + kEnd,
         false, true,
         [](GSM_SMS_ITEM& m) {
             m.stat = GSM_SMS_PRO_SENT;
             m.address = "+4917";
             m.foFlags = 1;
             // The blanks before the slashes do not hide the mark, and the body keeps them.
             m.kind = GSM_SMS_KIND_WAPPUSH;
             m.body = " \t//PP more";
         }},
        {"status report", kReport + kEnd, true, true,
         [](GSM_SMS_ITEM& m) {
             m.stat = GSM_SMS_REC_READ;
             m.firstOctet = 6;
             // First octet 6 is binary 110, whose two lowest bits give 2, the type of a status
             // report.
             m.foFlags = 2;
             m.messageRef = 12;
             m.address = "+4917012345";
             m.addressType = 145;
             m.reportStatus = 0;
         }},

        {"empty slot", "AT+CMGR=3\r\n\r\nOK\r\n", true, false, {}},
        {"unknown status word", "AT+CMGR=3\r\n\r\n+CMGR: \"REC LOST\",\"+49\",\"\",\"24/05/17,09:30:15\"\r\nx" + kEnd,
         false, false, {}},
        {"status report with an unknown word", "AT+CMGR=3\r\n\r\n+CMGR: \"GONE\",6,12,\"+49\",145,\"a\",\"b\",0" + kEnd,
         true, false, {}},
        {"status report cut before its status", kReport.substr(0, kReport.rfind(',')) + kEnd, true, false, {}},
        {"header cut in the address", "AT+CMGR=3\r\n\r\n+CMGR: \"REC READ\",\"+491", false, false, {}},
        {"header without its line end", kReceived, false, false, {}},
        {"text without the final OK", kReceived + "\r\nHallo\r\n", false, false, {}},
        {"detail header expected, plain one sent", kReceived + "\r\nHallo" + kEnd, true, false, {}},
        {"fields of the header looked for in the text", "AT+CMGR=3\r\n\r\n+CMGR: \"STO SENT\",\"+49\",\"x\r\n\",1,2,3" + kEnd,
         true, false, {}},
        {"overlong header never ended", "AT+CMGR=3\r\n\r\n+CMGR: \"REC READ\",\"" + std::string(3000, '9'), false, false, {}},
    };
}

TEST(SmsReplies, MessageLinesGiveTheirRecordOrNone)
{
    for (const MessageCase& c : MessageCases()) {
        GSM_SMS_ITEM item = Start();
        // The index 3 shows up in the result only where a part's own header cannot be read.
        EXPECT_EQ(CGSMSMS::ParseItem(c.response, 3, c.detailHeader, item), c.parsed) << c.what;
        GSM_SMS_ITEM expected = Start();
        if (c.expect)
            c.expect(expected);
        // Also run for refused replies, where it proves that a failed parse leaves no half-filled
        // record behind.
        EXPECT_EQ(Fields(item), Fields(expected)) << c.what;
    }
}

TEST(SmsReplies, TimeStampsByLayout)
{
    GSM_SMS_ITEM item;
    ASSERT_TRUE(CGSMSMS::ParseItem(kReceived + "\r\nx" + kEnd, 1, false, item));
    // The clock time is taken as written; the "+08" zone behind it shifts nothing.
    EXPECT_EQ(item.time, At(2024, 5, 17, 9, 30, 15));
    ASSERT_TRUE(CGSMSMS::ParseItem(kReport + kEnd, 1, true, item));
    EXPECT_EQ(item.time, At(2024, 5, 17, 9, 30, 21));   // the second stamp
}

TEST(SmsReplies, CountsAndSavedIndex)
{
    unsigned used = 0, total = 0;
    // The reply holds three pairs of used and total; the first pair, 4 of 30, is the one returned.
    EXPECT_TRUE(CGSMSMS::ParseStorageInfo("AT+CPMS=\"SM\"\r\n\r\n+CPMS: 4,30,5,31,6,32\r\n\r\nOK\r\n", used, total));
    EXPECT_EQ(std::make_pair(used, total), std::make_pair(4u, 30u));
    // A used count without its total is refused rather than half accepted.
    EXPECT_FALSE(CGSMSMS::ParseStorageInfo("AT+CPMS=\"SM\"\r\n\r\n+CPMS: 4\r\n\r\nOK\r\n", used, total));
    EXPECT_FALSE(CGSMSMS::ParseStorageInfo("AT+CPMS=\"SM\"\r\n\r\nOK\r\n", used, total));

    int index = -1;
    // The echoed text may itself read like an answer; the phone's comes last.
    EXPECT_TRUE(CGSMSMS::ParseSavedIndex("+CMGW: 99\r\n\x1A\r\n+CMGW: 7\r\n\r\nOK\r\n", index));
    EXPECT_EQ(index, 7);
    // Here the text is followed by OK but no index, and in the next case by an index but no final
    // OK; both are refused.
    EXPECT_FALSE(CGSMSMS::ParseSavedIndex("text\x1A\r\nOK\r\n", index));
    EXPECT_FALSE(CGSMSMS::ParseSavedIndex("text\x1A\r\n+CMGW: 7", index));
}

// ---- against the handset ------------------------------------------------------

class SmsPhone : public test::PhoneFixture {
protected:
    VLMGSM_TIMING timing() const override
    {
        VLMGSM_TIMING t = PhoneFixture::timing();
        // Replaces only the command cap; the other waits stay as the base fixture sets them.
        t.commandTimeoutCapMs = 1500;
        return t;
    }

    // Makes the phone ready for message commands. The online flag comes before the setup commands
    // because an offline phone is refused, and the log is cleared last so that tests see only
    // their own requests. The detail setting decides which header layout the replies use.
    void online(bool detailHeader = true)
    {
        connect();
        _CGSMBase::SetOnlineFlag(true);
        sms_.SetMsgFormat(1);
        sms_.ShowDetailHeaderInfo(detailHeader);
        handset().clearRequests();
    }

    CGSMSMS sms_;
};

// Commas, quotes, a line break and a line that reads "OK", in three scripts.
const std::string kTrickyBody = "Hallo, \"Jörg\"!\r\nOK\r\nПривет, 你好";

TEST_F(SmsPhone, EveryStatusWordStoresAndReadsBackWithAndWithoutDetailHeaders)
{
    for (bool detail : {true, false}) {
        online(detail);
        // Runs over the status values as consecutive numbers, with the first and last of the
        // enumeration as limits.
        for (int stat = GSM_SMS_REC_UNREAD; stat <= GSM_SMS_PRO_SENT; ++stat) {
            SCOPED_TRACE(std::string(SmsStatWord(static_cast<GSM_SMS_STAT>(stat))) + (detail ? " detailed" : ""));
            int index = 0;
            sms_.SaveMessage(GSM_STORAGE_ME, "+4917012345", 145, static_cast<GSM_SMS_STAT>(stat), kTrickyBody, &index,
                             true);
            GSM_SMS_ITEM back;
            sms_.ReadItem(GSM_STORAGE_ME, index, &back, false);
            EXPECT_EQ(back.stat, stat);
            EXPECT_EQ(back.address, "+4917012345");
            EXPECT_EQ(back.body, kTrickyBody);
            EXPECT_EQ(back.kind, GSM_SMS_KIND_PLAIN);
            // Only the detailed header carries the address type, so there is nothing to compare
            // without it.
            if (detail) {
                EXPECT_EQ(back.addressType, 145);
            }
            sms_.DeleteItem(GSM_STORAGE_ME, index, false);
        }
        // The second pass calls online() again, which opens the port anew with the other header
        // layout.
        VLMGSM_ClosePort();
    }
}

TEST_F(SmsPhone, TextLineReadingOkDoesNotEndTheReplyWhenItArrivesByteByByte)
{
    online();
    int index = 0;
    sms_.SaveMessage(GSM_STORAGE_SM, "+4917012345", 145, GSM_SMS_REC_READ, kTrickyBody, &index, true);
    // Set after the save, so only the read is slowed down. At some point the received bytes end
    // exactly in the text's own "OK" line, and the read must go on waiting. With 3 ms gaps, the
    // 1500 ms cap leaves room for about 500 bytes.
    handset().setSplit(handset::Split::EveryByte);
    handset().setSplitGap(std::chrono::milliseconds(3));
    GSM_SMS_ITEM back;
    sms_.ReadItem(GSM_STORAGE_SM, index, &back, false);
    EXPECT_EQ(back.body, kTrickyBody);
}

TEST_F(SmsPhone, ConcatenatedPartReadsBackItsHeader)
{
    online();
    sms_.SetTextModeParam(0x51, 167, 0, 0);   // user-data header present
    int index = 0;
    // Six header bytes follow the 06: element 08, length 04, reference 1234, total 03 and part 02.
    // The literal is split where the header ends and the text begins.
    sms_.SaveMessage(GSM_STORAGE_ME, "+4917012345", 145, GSM_SMS_REC_UNREAD, "06080412340302" "48616C6C6F", &index,
                     true);
    GSM_SMS_ITEM back;
    sms_.ReadItem(GSM_STORAGE_ME, index, &back, false);
    EXPECT_EQ(back.kind, GSM_SMS_KIND_EMS);
    // Of the 0x51 set above, bit 0x40 and the lowest bit remain; 0x10 is dropped.
    EXPECT_EQ(back.foFlags, 0x41u);
    EXPECT_EQ(back.emsRef, 0x1234);
    EXPECT_EQ(back.emsTotal, 3);
    EXPECT_EQ(back.emsPart, 2);
}

TEST_F(SmsPhone, SendingPutsTheTextBehindThePromptAndItsReportArrives)
{
    online();
    sms_.SelectStorage(GSM_STORAGE_SM);
    handset().clearRequests();
    // 0x31 appears as the decimal 49 in the AT+CSMP line. The text goes out unchanged, including
    // its own "OK" line, and the closing 0x1A ends it.
    EXPECT_EQ(sms_.SendMessageA("+4917012345", 145, kTrickyBody, 0x31, 167, 0), GSM_OK);
    EXPECT_EQ(handset().requests(), (std::vector<std::string>{"AT+CMGF=1\r\n", "AT+CSMP=49,167,0,0\r\n",
                                                              "AT+CMGS=\"+4917012345\",145\r\n", kTrickyBody + "\x1A"}));

    // The report of the message, with status report requested, in the store
    // received messages go to (the selection above names reading and writing).
    GSM_SMS_ITEM report;
    sms_.ReadItem(GSM_STORAGE_ME, 1, &report, true);
    EXPECT_EQ(report.stat, GSM_SMS_REC_UNREAD);
    EXPECT_EQ(report.messageRef, 1);
    EXPECT_EQ(report.address, "+4917012345");
    EXPECT_TRUE(report.body.empty());
}

TEST_F(SmsPhone, CtrlZOrEscInTheTextIsRefusedUnsent)
{
    online();
    int index = 0;
    // A 0x1A inside the text would end the entry early, and the rest would reach the phone as a
    // command line; an Esc would drop the entry. The first literal is split because the A of "AT"
    // would otherwise be read as part of the hex escape.
    for (const std::string& body : {std::string("stop\x1A" "AT+CMGD=1"), std::string("esc\x1B")}) {
        EXPECT_EQ(test::ThrownCode([&] { sms_.SendMessageA("+4917", 145, body, 17, 167, 0); }), GSM_E_INVALIDARG);
        EXPECT_EQ(test::ThrownCode([&] { sms_.SaveMessage(GSM_STORAGE_ME, "+4917", 145, GSM_SMS_STO_UNSENT, body, &index, true); }),
                  GSM_E_INVALIDARG);
    }
    // A quote in the number would close the quoted field of the command line too early.
    EXPECT_EQ(test::ThrownCode([&] { sms_.SendMessageA("+49\"17", 145, "x", 17, 167, 0); }), GSM_E_INVALIDARG);
    EXPECT_EQ(test::ThrownCode([&] { sms_.SendMessageA("+4917", 145, std::string(1023, 'x'), 17, 167, 0); }), GSM_E_INVALIDARG);
    EXPECT_TRUE(handset().requests().empty());
}

TEST_F(SmsPhone, CachedUsedCountFollowsSavesAndDeletes)
{
    online();
    STORAGE_INFO info{};
    // The last argument true asks the phone and fills the cache; false answers from the cache, as
    // the empty log below confirms.
    ASSERT_TRUE(VLMGSM_GetSmsStorageInfo(GSM_STORAGE_SM, info, true));
    EXPECT_EQ(info.used, 0u);
    int first = 0, second = 0;
    sms_.SaveMessage(GSM_STORAGE_SM, "+4917", 145, GSM_SMS_STO_UNSENT, "a", &first, true);
    sms_.SaveMessage(GSM_STORAGE_SM, "+4917", 145, GSM_SMS_STO_UNSENT, "b", &second, false);
    EXPECT_EQ(std::make_pair(first, second), std::make_pair(1, 2));
    sms_.DeleteItem(GSM_STORAGE_SM, first, false);
    handset().clearRequests();
    ASSERT_TRUE(VLMGSM_GetSmsStorageInfo(GSM_STORAGE_SM, info, false));
    // Counted from 0: two saves and one delete leave 1.
    EXPECT_EQ(info.used, 1u);
    EXPECT_TRUE(handset().requests().empty());
    ASSERT_TRUE(VLMGSM_GetSmsStorageInfo(GSM_STORAGE_SM, info, true));
    EXPECT_EQ(info.used, 1u);   // what the phone says as well
}

TEST_F(SmsPhone, SaveWhosePromptTimesOutRemovesTheStoredTextAndReportsTheTimeOut)
{
    auto switches = std::make_shared<handset::SmsSwitches>();
    // Added before online(), with the switches shared, so the test can turn the prompt off and on
    // while connected.
    handset().addFamily(handset::makeSmsFamily(switches));
    online();
    STORAGE_INFO info{};
    // Fills the cache with 0, the value the count must return to after the failed save.
    ASSERT_TRUE(VLMGSM_GetSmsStorageInfo(GSM_STORAGE_SM, info, true));
    ASSERT_EQ(info.used, 0u);

    // The phone never shows "> " but takes the text sent behind the time-out and stores it.
    switches->savePromptWithheld = true;
    handset().clearRequests();
    int index = 0;
    EXPECT_EQ(test::ThrownCode([&] {
                  sms_.SaveMessage(GSM_STORAGE_SM, "+4917", 145, GSM_SMS_STO_UNSENT, "typed blind", &index, false);
              }),
              GSM_E_TIMEOUT);
    // The text still goes out after the missing prompt, closed by 0x1A, so the phone is not left
    // waiting for input. Since the phone stored it, the delete of index 1 follows, and only then
    // does the caller see the time-out.
    EXPECT_EQ(handset().requests(), (std::vector<std::string>{"AT+CMGF=1\r\n", "AT+CMGW=\"+4917\",145,\"STO UNSENT\"\r\n",
                                                              "typed blind\x1A", "AT+CMGD=1\r\n"}));

    // What the user sees: no message stored, and the count as it was.
    switches->savePromptWithheld = false;
    GSM_SMS_ITEM item;
    EXPECT_EQ(test::ThrownCode([&] { sms_.ReadItem(GSM_STORAGE_SM, 1, &item, false); }), GSMCmsError(321));
    // First the cached count, then the phone's own. A delete counted without its save would have
    // put the two apart.
    ASSERT_TRUE(VLMGSM_GetSmsStorageInfo(GSM_STORAGE_SM, info, false));
    EXPECT_EQ(info.used, 0u);
    ASSERT_TRUE(VLMGSM_GetSmsStorageInfo(GSM_STORAGE_SM, info, true));
    EXPECT_EQ(info.used, 0u);
}

TEST_F(SmsPhone, PhoneErrorsReachTheCaller)
{
    online();
    GSM_SMS_ITEM item;
    EXPECT_EQ(test::ThrownCode([&] { sms_.ReadItem(GSM_STORAGE_SM, 5, &item, true); }), GSMCmsError(321));
    int index = 0;
    handset().addRule(Rule::error("AT+CMGW"));
    // The rule serves one request, so a second try would have stored the message; the plain error
    // must end the save at the first.
    EXPECT_EQ(test::ThrownCode([&] { sms_.SaveMessage(GSM_STORAGE_SM, "+4917", 145, GSM_SMS_STO_UNSENT, "a", &index, false); }),
              GSM_PLAIN_ERROR);

    // A status word this system does not know is no message, whatever else it holds.
    handset().addRule(Rule::garbage("AT+CMGR=1", "\r\n+CMGR: \"REC LOST\",\"+49\",\"\",\"24/05/17,09:30:15\"\r\nx\r\n\r\nOK\r\n"));
    // The refused save above stored nothing, so this message lands in slot 1, the slot that both
    // the rule and the read name.
    sms_.SaveMessage(GSM_STORAGE_SM, "+4917", 145, GSM_SMS_REC_READ, "real", &index, false);
    // Emptied so that "real" can only come from the read that follows.
    item = GSM_SMS_ITEM{};
    sms_.ReadItem(GSM_STORAGE_SM, 1, &item, false);   // the rule takes one request, the retry reads the message
    EXPECT_EQ(item.body, "real");
}

} // namespace
