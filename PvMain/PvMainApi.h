#pragma once
// Export macro of the main-window library.
#define PVMAIN_API __attribute__((visibility("default")))
