// Identity, lock state and password against the handset, and the connection
// cache in front of them.
#include "VLMGSMAPI/Basic.h"

#include "PhoneFixture.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using handset::Rule;

class Identity : public test::PhoneFixture {};

TEST_F(Identity, ModelNameIsNormalisedAndAskedOncePerConnection)
{
    // Two blanks after the maker's name and one at the end: the first two vanish with the name,
    // the last one is kept in the result.
    handset().setModel("velmora  vrn-c150 ");
    connect();
    EXPECT_EQ(VLMGSM_GetModelId(), MODELID_NONE);   // nothing asked yet

    std::string name;
    ASSERT_TRUE(VLMGSM_GetModelName(name));
    EXPECT_EQ(name, "VRN-C150 ");
    EXPECT_EQ(VLMGSM_GetModelId(), MODELID_C150);
    ASSERT_TRUE(VLMGSM_GetModelName(name));
    // Two calls and one request: the second name came from the cache. Connecting leaves no request
    // of its own in this list.
    EXPECT_EQ(handset().requests(), std::vector<std::string>{"AT+CGMM \r\n"});

    // After a disconnect the cache is empty and the phone is asked again.
    VLMGSM_ClosePort();
    EXPECT_EQ(VLMGSM_GetModelId(), MODELID_NONE);
    handset().setModel("VELMORA VRN-Z999");
    connect();
    ASSERT_TRUE(VLMGSM_GetModelName(name));
    EXPECT_EQ(name, "VRN-Z999");
    EXPECT_EQ(VLMGSM_GetModelId(), MODELID_UNKNOWN);
    // One request again rather than two, so the list does not carry over what the first connection
    // sent.
    EXPECT_EQ(handset().requests(), std::vector<std::string>{"AT+CGMM \r\n"});
}

TEST_F(Identity, EveryModelOfTheTableIsRecognised)
{
    connect();
    for (const GSM_MODEL& model : kModelTable) {
        handset().setModel(model.name);
        std::string raw;
        // Asks through the class and not through VLMGSM_GetModelName, whose cache would keep
        // giving the first model while the loop changes it under the same connection.
        CGSMBasic().GetModelName(raw);
        EXPECT_EQ(raw, model.name);
        EXPECT_EQ(ModelIdForName(NormaliseModelName(raw)), model.id) << model.name;
    }
}

TEST_F(Identity, ManufacturerAndInformationNeedTheOnlineFlag)
{
    connect();
    std::string maker = "stale";
    GSM_PHONEINFO info{};
    info.info7High = 42;
    // The port is open, but the online flag is not set yet. The query fails without sending
    // anything and empties the caller's text instead of leaving the old one.
    EXPECT_FALSE(VLMGSM_GetManufacturer(maker));
    EXPECT_EQ(maker, "");
    EXPECT_FALSE(VLMGSM_GetPhoneInfo(info));
    EXPECT_EQ(info.dateFormat, 2u);     // the defaults of a failed query
    EXPECT_EQ(info.imageWidth, 128u);
    EXPECT_EQ(info.info2, 3u);
    EXPECT_EQ(info.info7High, 42u);     // left as it was
    EXPECT_TRUE(handset().requests().empty());

    _CGSMBase::SetOnlineFlag(true);
    ASSERT_TRUE(VLMGSM_GetManufacturer(maker));
    EXPECT_EQ(maker, "VELMORA");
    ASSERT_TRUE(VLMGSM_GetPhoneInfo(info));
    EXPECT_EQ(info.info1High, 1u);
    EXPECT_EQ(info.info1Low, 1u);
    EXPECT_EQ(info.info2, 3u);
    EXPECT_EQ(info.dateFormat, 2u);
    EXPECT_EQ(info.info6Low, 1u);
    EXPECT_EQ(info.imageWidth, 128u);
    EXPECT_EQ(info.info8Low, 126u);
    EXPECT_EQ(info.info9High, 1u);
    EXPECT_EQ(info.info9Low, 4u);
    EXPECT_EQ(info.text1, "VRN");
    EXPECT_EQ(info.text2, "1.00");
    // The second query is answered from the cache, so AT+INFO appears once below. The refused
    // calls made before the flag was set have left nothing there that would stop the real query.
    ASSERT_TRUE(VLMGSM_GetPhoneInfo(info));
    EXPECT_EQ(handset().requests(), (std::vector<std::string>{"AT+CGMI \r\n", "AT+INFO \r\n"}));
}

TEST_F(Identity, FailedQueryIsAskedAgainNextTime)
{
    connect();
    _CGSMBase::SetOnlineFlag(true);
    handset().addRule(Rule::cmeError("AT+INFO", 100));
    GSM_PHONEINFO info{};
    info.imageWidth = 7;
    EXPECT_FALSE(VLMGSM_GetPhoneInfo(info));
    EXPECT_EQ(info.imageWidth, 128u);
    EXPECT_EQ(info.info9Low, 4u);
    EXPECT_TRUE(VLMGSM_GetPhoneInfo(info));
    // The parentheses build a list of two equal requests, one for each call. The refusal is not
    // retried within the first call, and the defaults it handed out are not kept as an answer.
    EXPECT_EQ(handset().requests(), std::vector<std::string>(2, "AT+INFO \r\n"));
}

// A phone whose message lock is set.
class LockedPhone : public handset::CommandFamily {
public:
    std::optional<handset::Reply> answer(const handset::Request& request, handset::HandsetState&) override
    {
        // An empty result means that this family has no answer for the request; it replies to the
        // lock query and nothing else.
        if (!request.is("AT+LOCK=?"))
            return std::nullopt;
        return handset::Reply{handset::replies::line("+LOCK: 1,0"), {}};
    }
};

TEST_F(Identity, LockStateNeedsOnlyTheConnection)
{
    connect();
    // Both start as true, so the false values below must have been written by the call.
    bool messages = true, callLog = true;
    CGSMBasic().GetLockState(messages, callLog);
    EXPECT_FALSE(messages);
    EXPECT_FALSE(callLog);

    // The added family's answer replaces the one the handset gave before, and the new state is
    // seen at once on the same connection: the lock state is not cached.
    handset().addFamily(std::make_unique<LockedPhone>());
    CGSMBasic().GetLockState(messages, callLog);
    EXPECT_TRUE(messages);
    EXPECT_FALSE(callLog);
}

TEST_F(Identity, PasswordCheck)
{
    connect();
    CGSMBasic basic;
    // A wrong password is an ordinary result and is returned. A password that cannot be sent and
    // an error from the phone are thrown, which is why the later checks go through ThrownCode.
    EXPECT_EQ(basic.CheckPassword("0000"), GSM_OK);
    EXPECT_EQ(basic.CheckPassword("1234"), GSM_E_WRONG_PASSWORD);
    // The password travels in quotes as the fifth field, after four empty ones.
    EXPECT_EQ(handset().requests(),
              (std::vector<std::string>{"AT+FSSL=,,,,\"0000\"\r\n", "AT+FSSL=,,,,\"1234\"\r\n"}));

    // A password that would close its field and run a command of its own is
    // refused before anything is sent.
    handset().clearRequests();
    EXPECT_EQ(test::ThrownCode([&] { basic.CheckPassword("0\"\r\nAT+CPBW=1\r\n"); }), GSM_E_INVALIDARG);
    EXPECT_TRUE(handset().requests().empty());

    handset().addRule(Rule::error("AT+FSSL"));
    EXPECT_EQ(test::ThrownCode([&] { basic.CheckPassword("0000"); }), GSM_PLAIN_ERROR);
}

} // namespace
