// The list of command families, asked in this order. A new family is a file of
// its own that defines its factory; declare it here and add it to the list.
#include "tools/handset/Families.h"

namespace handset {

std::unique_ptr<CommandFamily> makeBasicFamily();

std::vector<std::unique_ptr<CommandFamily>> makeFamilies()
{
    std::vector<std::unique_ptr<CommandFamily>> families;
    families.push_back(makeBasicFamily());
    return families;
}

} // namespace handset
