/*
 * Plain functions without window or phone access: they derive a slot name from a path, find a free
 * slot, and format rows and progress for the sender dialogs.
 */
#include "PvImgToPhn/SlotSender.h"

#include "PvLib/TextConvert.h"
#include "Platform/Ui/Format.h"

#include <algorithm>
#include <set>

namespace slotsender {

std::string GetFileName(const std::string& path, bool stripExtension)
{
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Looked for after the folder is cut off, so a dot in a folder name does no harm:
    // "/a.b/c.d.jpg" gives "c.d".
    if (stripExtension) {
        const size_t dot = name.find_last_of('.');
        if (dot != std::string::npos)
            name.erase(dot);
    }
    return name;
}

std::string GetFileExt(const std::string& name)
{
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

std::string ProposedName(const std::string& path)
{
    std::string name = GetFileName(path, true);
    // A file name may hold what the phone's command cannot carry.
    name.erase(std::remove_if(name.begin(), name.end(),
                              [](char c) { return std::string_view(kNameExclude).find(c) != std::string_view::npos; }),
               name.end());
    // Comes after the removal, so that refused characters do not use up the 24 bytes.
    PVLIB_TruncUTF8(name, kNameLimit);
    return name;
}

bool HasNewSlotRow(const SlotRange& range)
{
    return range.used < range.Count();
}

// Goes by the entries read, not by the range's used count: with slots 0 to 3 and entries 0, 1 and
// 3 it returns 2.
int FreeSlot(const SlotRange& range, const std::vector<SlotEntry>& used)
{
    std::set<int> taken;
    for (const SlotEntry& entry : used)
        taken.insert(entry.slot);
    for (int slot = range.first; slot <= range.last; ++slot)
        if (!taken.count(slot))
            return slot;
    return kNoSlot;
}

std::string SlotRowText(const std::string& prefix, int slot, const std::string& name)
{
    return ui::FormatText("%s %d : %s", {prefix, slot, name});
}

int PerMille(uint64_t done, uint64_t expected)
{
    if (expected == 0)
        return 0;
    // Computed in floating point, so the multiplication cannot overflow; 1 of 3 gives 333.
    const double share = static_cast<double>(done) / static_cast<double>(expected) * 1000.0;
    return static_cast<int>(std::min(share, 1000.0));
}

} // namespace slotsender
