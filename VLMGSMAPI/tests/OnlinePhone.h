#pragma once
// The handset connected and the phone online, as the data commands need it,
// with short waits so that the retry rule's failure paths take little time.
#include "PhoneFixture.h"

namespace test {

class OnlinePhone : public PhoneFixture {
protected:
    VLMGSM_TIMING timing() const override
    {
        VLMGSM_TIMING t;
        t.retryPauseMs = 5;
        t.commandTimeoutCapMs = 300;
        return t;
    }

    void SetUp() override
    {
        PhoneFixture::SetUp();
        connect();
        _CGSMBase::SetOnlineFlag(true);
    }
};

} // namespace test
