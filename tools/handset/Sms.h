#pragma once
// The handset's short messages ("+CMG" family): the switches a test turns to make
// the phone misbehave. A test makes its switches, adds the family with
// Handset::addFamily (it is then asked before the handset's own) and turns them
// while the handset serves.
#include "tools/handset/CommandFamily.h"
#include "tools/handset/HandsetApi.h"

#include <atomic>
#include <memory>

namespace handset {

struct SmsSwitches {
    // "AT+CMGW" gets no "> ": the phone waits for the text all the same and
    // stores what comes up to the Ctrl-Z.
    std::atomic<bool> savePromptWithheld{false};
};

HANDSET_API std::unique_ptr<CommandFamily> makeSmsFamily(std::shared_ptr<SmsSwitches> switches);

} // namespace handset
