#include "Platform/Win/Settings.h"
