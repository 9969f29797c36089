#pragma once
// The command families a handset answers with (Families.cpp holds the list).
#include "tools/handset/CommandFamily.h"

#include <memory>
#include <vector>

namespace handset {

std::vector<std::unique_ptr<CommandFamily>> makeFamilies();

} // namespace handset
