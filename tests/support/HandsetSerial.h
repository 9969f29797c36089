#pragma once
// Joins the simulated handset to the serial layer: the handset's modem lines
// become the lines of its device, and a COM number maps to its device path, so
// the transport opens the handset as it opens any COM port.
#include "Platform/Serial/PortMap.h"
#include "Platform/Serial/SimulatedLines.h"
#include "Platform/Win/Settings.h"
#include "tools/handset/Handset.h"

#include <filesystem>
#include <string>

namespace test {

class HandsetSerial {
public:
    // The settings (and with them the port map) go to files in `settingsDir`.
    HandsetSerial(handset::Handset& phone, const std::filesystem::path& settingsDir, int comNumber = 7)
        : phone_(phone)
        , path_(phone.devicePath())
        , comNumber_(comNumber)
    {
        CSettings::Instance().Reload((settingsDir / "user.conf").string(), (settingsDir / "machine.conf").string());
        serial::PortMap::SetManualPort(comNumber_, path_);
        handset::Handset* h = &phone_;
        // A hung-up phone has no lines.
        serial::RegisterSimulatedLines(path_, {[h] { return h->pluggedIn() ? h->modemStatus() : 0u; }});
        const std::string path = path_;
        phone_.onModemStatusChanged([path](uint32_t) { serial::NotifySimulatedLinesChanged(path); });
    }

    ~HandsetSerial()
    {
        phone_.onModemStatusChanged([](uint32_t) {});
        serial::UnregisterSimulatedLines(path_);
        serial::PortMap::RemovePort(comNumber_);
    }

    HandsetSerial(const HandsetSerial&) = delete;
    HandsetSerial& operator=(const HandsetSerial&) = delete;

    int comNumber() const { return comNumber_; }
    const std::string& devicePath() const { return path_; }
    void injectLineError(uint32_t errors) { serial::InjectSimulatedLineError(path_, errors); }

private:
    handset::Handset& phone_;
    std::string path_;
    int comNumber_;
};

} // namespace test
