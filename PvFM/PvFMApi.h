#pragma once
// The export macro of the file manager library.
#if defined(PVFM_BUILDING)
#define PVFM_API __attribute__((visibility("default")))
#else
#define PVFM_API
#endif
