#include "Platform/Win/OleDate.h"
