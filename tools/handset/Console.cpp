// handset-console: a short session with a simulated handset. Starts one on a
// pseudo-terminal, opens its device as a serial port, sends "ATZ\r" and prints
// what came back.
#include "tools/handset/Handset.h"
#include "tools/handset/TerminalPort.h"

#include <chrono>
#include <cstring>
#include <iostream>

namespace {
constexpr std::chrono::seconds kAnswerWait{2};
}

int main()
{
    try {
        handset::Handset phone;
        std::cout << "handset on " << phone.devicePath() << " (" << phone.slavePath() << ")\n";
        handset::TerminalPort port;
        if (!port.open(phone.devicePath())) {
            std::cerr << "cannot open " << phone.devicePath() << ": " << std::strerror(port.error()) << '\n';
            return 1;
        }
        const std::string request = "ATZ\r";
        std::cout << "sent: " << handset::printable(request) << '\n';
        if (!port.write(request)) {
            std::cerr << "write failed\n";
            return 1;
        }
        std::string answer = port.readUntil("OK\r\n", kAnswerWait);
        std::cout << "received: " << handset::printable(answer) << '\n';
        return answer.empty() ? 1 : 0;
    } catch (const std::exception& e) {
        std::cerr << "handset-console: " << e.what() << '\n';
        return 1;
    }
}
