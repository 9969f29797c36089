// quillon-handset: a simulated handset on a pseudo-terminal, driven by hand.
//
//   quillon-handset [--sample COM] [FOLDER]
//
// Prints the device path (a link in FOLDER, or in a temporary folder), then
// takes control lines on standard input until "quit" or the end of input:
//   cts 0|1, dsr 0|1, model TEXT, hangup, plug, quit
// With --sample the handset first gets the sample data, the program's PC store
// gets its sample entries (when it holds none) and the settings map COM to the
// handset's device and make it the program's port: what ./run starts.
#include "tools/handset/Handset.h"
#include "tools/sample-data/SampleData.h"

#include "Platform/Serial/PortMap.h"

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

// The sample data in the handset, the PC store and the settings; false when
// the handset refused it.
bool prepareSample(handset::Handset& phone, int port)
{
    if (const std::string failure = sample::SeedHandset(phone.devicePath()); !failure.empty()) {
        std::cerr << "quillon-handset: the sample data were not taken: " << failure << '\n';
        return false;
    }
    sample::FillCallRecords(phone);
    const PimResult stored = sample::SeedPcStore();
    if (!stored)
        std::cerr << "quillon-handset: the PC store was left without sample entries: " << stored.detail << '\n';
    if (!sample::UsePort(port, phone.devicePath())) {
        std::cerr << "quillon-handset: the settings could not be written\n";
        return false;
    }
    return true;
}

int usage()
{
    std::cerr << "usage: quillon-handset [--sample COM] [FOLDER]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    int samplePort = 0;
    int arg = 1;
    if (arg < argc && std::string(argv[arg]) == "--sample") {
        if (arg + 1 >= argc)
            return usage();
        const int port = serial::ComPortNumber("COM" + std::string(argv[arg + 1]));
        if (port <= 0)
            return usage();
        samplePort = port;
        arg += 2;
    }
    if (argc - arg > 1)
        return usage();
    handset::Options options;
    if (arg < argc)
        options.folder = argv[arg];
    try {
        handset::Handset phone(options);
        if (samplePort != 0 && !prepareSample(phone, samplePort))
            return 1;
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
