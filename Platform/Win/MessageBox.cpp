#include "Platform/Win/MessageBox.h"
