/*
 * Gives each test a handset of its own, working in the fixture's temporary folder, and the helpers
 * to reach it over its device path.
 */
#include "tests/support/HandsetFixture.h"

#include <cstring>

namespace test {

void HandsetFixture::SetUp()
{
    handset::Options options;
    options.folder = dir_.path();
    handset_ = std::make_unique<handset::Handset>(options);
}

void HandsetFixture::TearDown()
{
    handset_.reset();
}

handset::TerminalPort HandsetFixture::openPort()
{
    handset::TerminalPort port;
    // A failed expectation does not stop the test, so the port is returned even when unopened.
    EXPECT_TRUE(port.open(devicePath())) << devicePath() << ": " << std::strerror(port.error());
    return port;
}

std::string HandsetFixture::exchange(handset::TerminalPort& port, const std::string& request, const std::string& end)
{
    EXPECT_TRUE(port.write(request));
    return port.readUntil(end, kHandsetWait);
}

} // namespace test
