#include "Platform/Win/Window.h"
