#pragma once
// A test with a simulated handset on a pseudo-terminal in a folder of its own.
// The handset is started before each test and stopped after it; the test
// drives it through handset() and talks to it through devicePath(), or through
// openPort() as a plain raw serial port.
#include "tests/support/TempDir.h"
#include "tools/handset/Handset.h"
#include "tools/handset/TerminalPort.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace test {

// A generous wait for things that should happen at once, for loaded machines.
constexpr std::chrono::seconds kHandsetWait{10};

class HandsetFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    handset::Handset& handset() { return *handset_; }
    std::string devicePath() const { return handset_->devicePath(); }
    // The device opened raw; the test fails when it does not open.
    handset::TerminalPort openPort();
    // Writes the request and reads until `end` has come.
    static std::string exchange(handset::TerminalPort& port, const std::string& request,
                                const std::string& end = "OK\r\n");

    TempDir dir_;
    std::unique_ptr<handset::Handset> handset_;
};

} // namespace test
