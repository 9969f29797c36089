#pragma once
// The code a data command throws, or GSM_OK when it returns.
#include "VLMGSMAPI/GsmBase.h"

#include <functional>

namespace test {

inline GSM_ERROR ThrownCode(const std::function<void()>& command)
{
    try {
        command();
    } catch (const _gsm_error& error) {
        return error.GetErrorCode();
    }
    return GSM_OK;
}

} // namespace test
