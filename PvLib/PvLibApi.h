#pragma once
// Export macro of the shared UI and text library.
#define PVLIB_API __attribute__((visibility("default")))
