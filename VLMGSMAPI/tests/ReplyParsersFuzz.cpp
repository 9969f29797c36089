// Phone replies of any shape through the classification, the tokens, the date
// token and the identity parsers: no crash, no read past the reply.
#include "VLMGSMAPI/Basic.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

struct Base : _CGSMBase {
    using _CGSMBase::GetToken;
    using _CGSMBase::GetTokenQuota;
    using _CGSMBase::GSMError;
    using _CGSMBase::TrimLeft;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reply is the bytes as received, behind the echo of a request the
    // first byte chooses.
    static const char* const requests[] = {"AT+CGMI \r\n", "AT+CGMM \r\n", "AT+INFO \r\n", "AT+LOCK=?\r\n"};
    const char* request = requests[size ? data[0] % 4 : 0];
    CCommParam param(request);
    if (size > 1)
        param.AppendResponse(reinterpret_cast<const char*>(data + 1), static_cast<DWORD>(size - 1));
    param.CompleteCheck();
    Base::GSMError(param.GetTCPPosition());
    Base::GSMError(param.response);

    std::string text;
    GSM_PHONEINFO info{};
    bool first = false, second = false;
    CGSMBasic::ParseManufacturer(param, text);
    CGSMBasic::ParseModelName(param, text);
    CGSMBasic::ParsePhoneInfo(param, info);
    CGSMBasic::ParseLockState(param, first, second);

    // Every token kind walked over the whole reply.
    const char* p = param.response;
    for (int i = 0; p && i < 64; ++i) {
        int number = 0;
        COleDateTime date;
        std::u16string wide;
        switch (i % 5) {
        case 0: p = Base::GetToken(p, ",", &number); break;
        case 1: p = Base::GetToken(p, "\"", date, GSM_DATEFMT_YMD, GSM_TIMEFMT_HMS); break;
        case 2: p = Base::GetToken(p, "\",\"", text, true); break;
        case 3: p = Base::GetTokenQuota(p, ",", text); break;
        default: p = Base::GetToken(p, "\r\n", wide); break;
        }
    }
    Base::TrimLeft(param.response, "+INFO: ");
    return 0;
}
