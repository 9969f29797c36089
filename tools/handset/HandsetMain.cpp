// quillon-handset: a simulated handset on a pseudo-terminal, driven by hand.
//
//   quillon-handset [FOLDER]
//
// Prints the device path (a link in FOLDER, or in a temporary folder), then
// takes control lines on standard input until "quit" or the end of input:
//   cts 0|1, dsr 0|1, model TEXT, hangup, plug, quit
#include "tools/handset/Handset.h"

#include <iostream>
#include <sstream>
#include <string>

namespace {

bool control(handset::Handset& phone, const std::string& line)
{
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "cts" || command == "dsr") {
        int on = 0;
        if (!(words >> on) || (on != 0 && on != 1))
            return false;
        command == "cts" ? phone.setCts(on) : phone.setDsr(on);
    } else if (command == "model") {
        std::string model;
        std::getline(words >> std::ws, model);
        phone.setModel(model);
    } else if (command == "hangup") {
        phone.hangUp();
    } else if (command == "plug") {
        phone.plugIn();
        std::cout << phone.devicePath() << " -> " << phone.slavePath() << std::endl;
    } else {
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::cerr << "usage: quillon-handset [FOLDER]\n";
        return 2;
    }
    handset::Options options;
    if (argc == 2)
        options.folder = argv[1];
    try {
        handset::Handset phone(options);
        std::cout << phone.devicePath() << std::endl;
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line == "quit")
                break;
            if (!line.empty() && !control(phone, line))
                std::cerr << "unknown control line: " << line << '\n';
        }
    } catch (const std::exception& e) {
        std::cerr << "quillon-handset: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
