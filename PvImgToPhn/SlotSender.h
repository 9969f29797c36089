#pragma once
// The rules the image and the melody sender share apart from their windows:
// the name proposed for a file, the slot rows, the free slot, the progress.
// The melody sender builds on these rules of the image sender.
#include "PvImgToPhn/PvImgToPhnApi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace slotsender {

// A name on the phone: at most 24 UTF-8 bytes, and none of the characters a
// quoted field of a slot command refuses.
constexpr int kNameLimit = 24;
constexpr char kNameExclude[] = "\"\r\n\x1A\x1B";

// The slots as the capacity answer gives them.
struct SlotRange {
    int first = 0;
    int last = 0;
    int used = 0;
    int Count() const { return last >= first ? last - first + 1 : 0; }
};

// The range of a capacity record (images' and melodies' alike).
template <class Capacity>
SlotRange RangeOf(const Capacity& capacity)
{
    return {static_cast<int>(capacity.firstSlot), static_cast<int>(capacity.lastSlot),
            static_cast<int>(capacity.usedSlots)};
}

// A used slot as read from the phone.
struct SlotEntry {
    int slot = 0;
    std::string name;
    bool operator==(const SlotEntry&) const = default;
};

// The text after the last path separator; with stripExtension, without its
// last "." and what follows (a name without "." stays whole).
PVIMGTOPHN_API std::string GetFileName(const std::string& path, bool stripExtension);
// The text after the last "."; the whole name when it has none.
PVIMGTOPHN_API std::string GetFileExt(const std::string& name);
// The name proposed for a file: its name without the extension, without the
// refused characters, cut to the byte budget at a character's end.
PVIMGTOPHN_API std::string ProposedName(const std::string& path);

// The new-slot row is offered while fewer slots are used than exist.
PVIMGTOPHN_API bool HasNewSlotRow(const SlotRange& range);
// The item data of the new-slot row, and the answer of FreeSlot when every slot
// is used: no slot number (a phone may number its slots from 0).
constexpr int kNoSlot = -1;
// The lowest slot of the range that no read slot uses; kNoSlot when every one is used.
PVIMGTOPHN_API int FreeSlot(const SlotRange& range, const std::vector<SlotEntry>& used);
// "%s %d : %s" with the prefix, the slot and its name.
PVIMGTOPHN_API std::string SlotRowText(const std::string& prefix, int slot, const std::string& name);

// done / expected in thousandths, truncated; 0 for nothing expected, 1000 at most.
PVIMGTOPHN_API int PerMille(uint64_t done, uint64_t expected);

} // namespace slotsender
