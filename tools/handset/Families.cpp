// The list of command families, asked in this order. A new family is a file of
// its own that defines its factory; declare it here and add it to the list.
#include "tools/handset/Families.h"
#include "tools/handset/FileSystem.h"
#include "tools/handset/Slots.h"

namespace handset {

std::unique_ptr<CommandFamily> makeBasicFamily();
std::unique_ptr<CommandFamily> makeIdentityFamily();
std::unique_ptr<CommandFamily> makeOrganizerFamily();
std::unique_ptr<CommandFamily> makeCallRecordsFamily();
std::unique_ptr<CommandFamily> makePhonebookFamily();
std::unique_ptr<CommandFamily> makeSmsFamily();

std::vector<std::unique_ptr<CommandFamily>> makeFamilies()
{
    std::vector<std::unique_ptr<CommandFamily>> families;
    families.push_back(makeBasicFamily());
    families.push_back(makeIdentityFamily());
    families.push_back(makeFileSystemFamily(FileSystemState::sample()));
    families.push_back(makeOrganizerFamily());
    families.push_back(makeCallRecordsFamily());
    families.push_back(makePhonebookFamily());
    families.push_back(makeSmsFamily());
    families.push_back(makeSlotsFamily(SlotsState::sample()));
    return families;
}

} // namespace handset
