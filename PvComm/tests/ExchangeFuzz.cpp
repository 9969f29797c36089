// Random byte streams in random pieces into the request object: no crash, no
// byte beyond the response's bound, unsolicited lines only ever taken away, and
// completion exactly when a pattern is present by the rules (behind the echo of
// the request), as a plain reference implementation reads them.
#include "PvComm/PvComm.h"
#include "PvComm/tests/ReplyPatterns.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr char kRequest[] = "AT\r";

std::size_t echoLength(const std::string& received)
{
    std::size_t n = 0;
    while (n < received.size() && n < std::strlen(kRequest) && received[n] == kRequest[n])
        ++n;
    return n;
}

bool referenceMatch(const std::string& received, const CTCPattern& pattern)
{
    const std::string text(pattern.text, pattern.len);
    const std::size_t echo = echoLength(received);
    if (echo == received.size() && echo < std::strlen(kRequest))
        return false;   // the echo is still arriving
    if (received.size() < text.size())
        return false;
    if (pattern.atEnd)
        return received.compare(received.size() - text.size(), text.size(), text) == 0;
    const std::string upToNul = received.substr(0, received.find('\0'));
    const std::size_t at = upToNul.find(text, echo);
    if (at == std::string::npos)
        return false;
    return received.find('\n', at + text.size() - 1) != std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pvcomm_test::RegisterStaticPatterns();
    static CTCPattern prompt("> ", true);
    static CTCPattern echo("A", true);
    if (size < 1)
        return 0;
    CCommParam param(kRequest);
    if (data[0] & 1)
        param.AddTCPattern(prompt);
    if (data[0] & 2)
        param.AddTCPattern(echo);

    std::string received;
    std::size_t i = 1;
    uint32_t seed = data[0];
    while (i < size) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t piece = std::min<std::size_t>(size - i, 1 + (seed >> 16) % 64);
        param.AppendResponse(reinterpret_cast<const char*>(data + i), static_cast<DWORD>(piece));
        received.append(reinterpret_cast<const char*>(data + i), piece);
        i += piece;
        if (received.size() > CCommParam::kMaxResponseLen)
            received.resize(CCommParam::kMaxResponseLen);

        if (param.responseLen != received.size() || param.response[param.responseLen] != '\0'
            || std::memcmp(param.response, received.data(), received.size()) != 0)
            std::abort();
        // Unsolicited lines come off before the patterns are tested: what stays is
        // the received bytes with some whole pieces taken out.
        CCommParam stripped(param);
        stripped.patternCount = 0;
        const uint32_t before = stripped.responseLen;
        stripped.CompleteCheck();
        if (stripped.responseLen > before)
            std::abort();
        received.assign(stripped.response, stripped.responseLen);
        bool expected = false;
        for (uint32_t p = 0; p < param.patternCount && !expected; ++p)
            expected = referenceMatch(received, *param.patterns[p]);
        for (uint32_t p = 0; p < CCommParam::cntStaticTCP && !expected; ++p)
            expected = referenceMatch(received, CCommParam::StaticTCP[p]);
        const bool completed = param.CompleteCheck();
        if (completed != expected)
            std::abort();
        if (completed) {
            const char* at = param.GetTCPPosition();
            if (!at || at < param.response || at >= param.response + param.responseLen)
                std::abort();
            break;
        }
    }
    return 0;
}
