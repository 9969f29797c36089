#pragma once
// The phone library against the simulated handset on a pseudo-terminal: the
// handset is COM port 7, its modem lines reach the serial layer, and a parent
// window records what the connection window tells it.
#include "VLMGSMAPI/Connection.h"
#include "VLMGSMAPI/GsmBase.h"

#include "tests/support/HandsetFixture.h"
#include "tests/support/HandsetSerial.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace test {

// The code a command threw, or GSM_OK when it returned.
template <typename Command>
GSM_ERROR ThrownCode(Command&& command)
{
    try {
        command();
    } catch (const _gsm_error& e) {
        return e.GetErrorCode();
    }
    return GSM_OK;
}

class PhoneFixture : public HandsetFixture {
protected:
    void SetUp() override
    {
        HandsetFixture::SetUp();
        serial_ = std::make_unique<HandsetSerial>(handset(), dir_.path());
        VLMGSM_SetTiming(timing());
        VLMGSM_GlobalInit();
        parent_ = std::make_unique<CFunctionTarget>([this](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
            if (message == WM_COMMCONNECT)
                connects_.push_back(static_cast<int>(wParam));
            return 0;
        });
        ASSERT_TRUE(VLMGSM_SetPortNum(static_cast<BYTE>(serial_->comNumber())));
    }

    void TearDown() override
    {
        VLMGSM_ClosePort();
        VLMGSM_GlobalClean();
        _CGSMBase::SetOnlineFlag(false);
        parent_.reset();
        serial_.reset();
        HandsetFixture::TearDown();
        VLMGSM_SetTiming({});
    }

    // The waits of the fixture: the system's, but a short pause before a
    // resynchronisation.
    virtual VLMGSM_TIMING timing() const
    {
        VLMGSM_TIMING t;
        t.retryPauseMs = 50;
        return t;
    }

    HWND parent() const { return parent_->GetSafeHwnd(); }

    // Opens the handset's port and waits until its line counts as up.
    void connect()
    {
        ASSERT_TRUE(VLMGSM_OpenPort(parent()));
        ASSERT_TRUE(pumpUntil([] { return VLMGSM_IsConnected(); }, kHandsetWait));
        handset().clearRequests();
    }

    std::unique_ptr<HandsetSerial> serial_;
    std::unique_ptr<CFunctionTarget> parent_;
    std::vector<int> connects_;   // wParam of every WM_COMMCONNECT, in order
};

} // namespace test
