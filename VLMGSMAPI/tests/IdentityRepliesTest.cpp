// The identity answers as the phone frames them, and the model table.
#include "VLMGSMAPI/Basic.h"
#include "VLMGSMAPI/Models.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The request and its reply as they arrive: echo first.
CCommParam Reply(const char* request, const std::string& reply)
{
    CCommParam param(request);
    // The size goes along with the bytes, so the parser gets the reply exactly as long as the
    // string is, even where it breaks off before the closing OK.
    param.AppendResponse(reply.data(), static_cast<DWORD>(reply.size()));
    return param;
}

TEST(IdentityReplies, ManufacturerAndModelName)
{
    std::string text;
    // The name is what lies between the echo and the closing OK, without the line ends around it.
    // Both must be there: the cases below take away one or the other, and the parser then returns
    // false.
    EXPECT_TRUE(CGSMBasic::ParseManufacturer(Reply("AT+CGMI \r\n", "AT+CGMI \r\n\r\nVELMORA\r\n\r\nOK\r\n"), text));
    EXPECT_EQ(text, "VELMORA");
    EXPECT_FALSE(CGSMBasic::ParseManufacturer(Reply("AT+CGMI \r\n", "AT+CGMI \r\n"), text));
    EXPECT_FALSE(CGSMBasic::ParseManufacturer(Reply("AT+CGMI \r\n", "\r\nOK\r\n"), text));   // no echo

    EXPECT_TRUE(CGSMBasic::ParseModelName(Reply("AT+CGMM \r\n", "AT+CGMM \r\n\r\nVELMORA VRN-C150\r\n\r\nOK\r\n"), text));
    EXPECT_EQ(text, "VELMORA VRN-C150");
    EXPECT_FALSE(CGSMBasic::ParseModelName(Reply("AT+CGMM \r\n", "AT+CGMM \r\n\r\nVRN-A100"), text));
    EXPECT_FALSE(CGSMBasic::ParseModelName(Reply("AT+CGMM \r\n", "\r\nVRN-A100\r\n\r\nOK\r\n"), text));
}

TEST(IdentityReplies, InformationRecordSplitsItsNumbers)
{
    GSM_PHONEINFO info{};
    // Nine numbers fill sixteen fields, because seven of them carry two values. Small ones are
    // split at four bits: 18 is 0x12 and gives 1 and 2, 33 is 0x21 and gives date format 2 and
    // then 1. The seventh and eighth are split at eight bits: 4660 is 0x1234, and 32894 is 0x807E,
    // which gives width 128 and 126. The 3 and the 7 are taken whole.
    ASSERT_TRUE(CGSMBasic::ParsePhoneInfo(
        Reply("AT+INFO \r\n",
              "AT+INFO \r\n\r\n+INFO: 18,3,52,7,86,33,4660,32894,20,\"first, text\",\"second\"\r\n\r\nOK\r\n"),
        info));
    EXPECT_EQ(info.info1High, 1u);
    EXPECT_EQ(info.info1Low, 2u);
    EXPECT_EQ(info.info2, 3u);
    EXPECT_EQ(info.info3High, 3u);
    EXPECT_EQ(info.info3Low, 4u);
    EXPECT_EQ(info.info4, 7u);
    EXPECT_EQ(info.info5High, 5u);
    EXPECT_EQ(info.info5Low, 6u);
    EXPECT_EQ(info.dateFormat, 2u);
    EXPECT_EQ(info.info6Low, 1u);
    EXPECT_EQ(info.info7High, 0x12u);
    EXPECT_EQ(info.info7Low, 0x34u);
    EXPECT_EQ(info.imageWidth, 128u);
    EXPECT_EQ(info.info8Low, 126u);
    EXPECT_EQ(info.info9High, 1u);
    EXPECT_EQ(info.info9Low, 4u);
    // A comma inside the quotes belongs to the text and does not end the field.
    EXPECT_EQ(info.text1, "first, text");
    EXPECT_EQ(info.text2, "second");
}

TEST(IdentityReplies, InformationRecordThatDoesNotParseLeavesTheRecord)
{
    const std::string replies[] = {
        "AT+INFO \r\n\r\n+INFO: 17,3,0,0,17,33,0,32894,20,\"a\",\"b\r\n\r\nOK\r\n",   // second text open
        "AT+INFO \r\n\r\n+INFO: 17,3,0,0,17,33,0,32894\r\n\r\nOK\r\n",             // numbers missing
        "AT+INFO \r\n\r\nERROR\r\n",
        "AT+INFO \r\n",
    };
    for (const std::string& reply : replies) {
        GSM_PHONEINFO info{};
        // The 99 shows whether a field was stored too early: the first reply has all its numbers,
        // and its 32894 would turn the width into 128 before the open text is noticed.
        info.imageWidth = 99;
        EXPECT_FALSE(CGSMBasic::ParsePhoneInfo(Reply("AT+INFO \r\n", reply), info)) << reply;
        EXPECT_EQ(info.imageWidth, 99u) << reply;
    }
}

TEST(IdentityReplies, DefaultInformationRecord)
{
    GSM_PHONEINFO info{};
    info.info7High = 9;
    info.text1 = "kept";
    SetDefaultPhoneInfo(info);
    // Same order as the array below, since the loop compares by position. The 9 in eleventh place
    // is no default but the value put in above, which must survive the call.
    const DWORD expected[16] = {1, 1, 3, 0, 0, 0, 1, 1, 2, 1, 9, 0, 128, 126, 1, 4};
    const DWORD actual[16] = {info.info1High, info.info1Low, info.info2, info.info3High, info.info3Low,
                              info.info4, info.info5High, info.info5Low, info.dateFormat, info.info6Low,
                              info.info7High, info.info7Low, info.imageWidth, info.info8Low,
                              info.info9High, info.info9Low};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(actual[i], expected[i]) << "field " << i + 1;
    EXPECT_EQ(info.text1, "kept");
}

// A lock reply with the parser's return value and the flags it leaves behind, which are checked
// after a failure too. The first number is the message lock, the second the call log lock, and a 2
// counts as set just like a 1.
struct LockCase {
    const char* reply;
    bool parsed;
    bool messages;
    bool callLog;
};

TEST(IdentityReplies, LockState)
{
    const LockCase cases[] = {
        {"AT+LOCK=?\r\n\r\n+LOCK: 1,0\r\n\r\nOK\r\n", true, true, false},
        {"AT+LOCK=?\r\n\r\n+LOCK: 0,1\r\n\r\nOK\r\n", true, false, true},
        {"AT+LOCK=?\r\n\r\n+LOCK: 2,0\r\n\r\nOK\r\n", true, true, false},
        // The message lock is taken as soon as it is read.
        {"AT+LOCK=?\r\n\r\n+LOCK: 1,", false, true, false},
        {"AT+LOCK=?\r\n\r\nERROR\r\n", false, false, false},
    };
    for (const LockCase& c : cases) {
        // Both flags start as false for each case, so a true can only come from the reply at hand.
        bool messages = false, callLog = false;
        EXPECT_EQ(CGSMBasic::ParseLockState(Reply("AT+LOCK=?\r\n", c.reply), messages, callLog), c.parsed) << c.reply;
        EXPECT_EQ(messages, c.messages) << c.reply;
        EXPECT_EQ(callLog, c.callLog) << c.reply;
    }
}

struct ModelCase {
    const char* reported;
    const char* normalised;
    MODELID id;
};

TEST(Models, NamesAreNormalisedAndLookedUpInTableOrder)
{
    // The maker's name is cut out wherever it stands and in either case, and letters become
    // capitals. In the third entry two names and the two blanks in front go, while the blank
    // before the second name stays at the end.
    const ModelCase cases[] = {
        {"VELMORA VRN-A100", "VRN-A100", MODELID_A100},
        {"Velmora vrn-c150", "VRN-C150", MODELID_C150},
        {"  velmoraVRN-B250 VELMORA", "VRN-B250 ", MODELID_B250},   // only leading blanks go
        {"\tVRN-E200", "VRN-E200", MODELID_E200},
        {"VELMORA VRN-Z999", "VRN-Z999", MODELID_UNKNOWN},
        {"", "", MODELID_UNKNOWN},
        // Two codes in one name: the earlier table entry wins (B250 stands before C100).
        {"VRN-C100/B250", "VRN-C100/B250", MODELID_B250},
    };
    for (const ModelCase& c : cases) {
        const std::string name = NormaliseModelName(c.reported);
        EXPECT_EQ(name, c.normalised) << c.reported;
        // The lookup finds a code inside a longer name, so a trailing blank does no harm.
        EXPECT_EQ(ModelIdForName(name), c.id) << c.reported;
    }
}

TEST(Models, TableHoldsEachIdentifierOnceInItsOrder)
{
    // Identifiers 18 to 21 stand before 16 and 17. The lookup by name takes the first entry that
    // matches, so the order is part of its behaviour and sorting the table could change a result.
    const MODELID order[] = {MODELID(1), MODELID(2), MODELID(3), MODELID(4), MODELID(5), MODELID(6),
                             MODELID(7), MODELID(8), MODELID(9), MODELID(10), MODELID(11), MODELID(12),
                             MODELID(13), MODELID(14), MODELID(15), MODELID(18), MODELID(19), MODELID(20),
                             MODELID(21), MODELID(16), MODELID(17), MODELID(22), MODELID(23), MODELID(24),
                             MODELID(25), MODELID(26), MODELID(27), MODELID(28), MODELID(29), MODELID(30),
                             MODELID(31), MODELID(32), MODELID(33), MODELID(34), MODELID(35), MODELID(36)};
    std::set<std::string> codes;
    for (size_t i = 0; i < 36; ++i) {
        const GSM_MODEL& model = kModelTable[i];
        EXPECT_EQ(model.id, order[i]) << i;
        // The set's insert reports false for a code it already holds, which catches a duplicate.
        EXPECT_TRUE(codes.insert(model.code).second) << model.code;
        // Every model's own name finds it again.
        EXPECT_EQ(ModelIdForName(NormaliseModelName(model.name)), model.id) << model.name;
        // A null result ends the test here, because the next line reads through the pointer.
        ASSERT_NE(FindModel(model.id), nullptr);
        // As the codes differ, getting this entry's own code back also shows that no earlier entry
        // has the same identifier.
        EXPECT_STREQ(FindModel(model.id)->code, model.code);
    }
    EXPECT_EQ(FindModel(MODELID_UNKNOWN), nullptr);
}

} // namespace
