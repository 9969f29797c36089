#include "Platform/Win/Paths.h"
