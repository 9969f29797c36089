#pragma once
// The handset's image and melody slots ("IMX" and "MEX" families): capacities,
// block sizes, the slots, and the switches a test turns to make a slot write go
// wrong. A test makes its own state and adds the family with Handset::addFamily.
#include "tools/handset/CommandFamily.h"
#include "tools/handset/HandsetApi.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace handset {

struct PhoneSlot {
    std::string name;
    std::vector<int> numbers;   // the header's numbers behind the name, crc left out
    std::string bytes;
};

struct SlotKind {
    int firstSlot = 1;
    int lastSlot = 20;
    int blockSize = 1000;
    int maxSize = 65536;
    std::map<int, PhoneSlot> slots;
};

struct HANDSET_API SlotsState {
    std::mutex mutex;
    SlotKind images;
    SlotKind melodies{1, 10, 500, 32768, {}};

    // Misbehaviour of the next writes (blocks count from 0; -1 is off).
    int errorAtBlock = -1;     // the block is answered "+CME ERROR: blockError"
    int blockError = 20;             // 0: a plain "ERROR"
    bool headerAnsweredOk = false;   // the header gets "OK" instead of the prompt

    // What the phone saw.
    std::vector<std::size_t> blocks;   // sizes of the blocks taken
    int cancels = 0;                   // "!!CANCEL!!" in place of a block

    // Two images and a melody.
    static std::shared_ptr<SlotsState> sample();
};

HANDSET_API std::unique_ptr<CommandFamily> makeSlotsFamily(std::shared_ptr<SlotsState> state);

} // namespace handset
