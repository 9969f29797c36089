#include "Platform/Win/Event.h"
