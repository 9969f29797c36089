#pragma once
// Export macro of the data library.
#define PVDATA_API __attribute__((visibility("default")))
