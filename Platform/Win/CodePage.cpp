#include "Platform/Win/CodePage.h"
