#pragma once
// The export macro of the online update library.
#if defined(PVLIVEUPDATE_BUILDING)
#define PVLIVEUPDATE_API __attribute__((visibility("default")))
#else
#define PVLIVEUPDATE_API
#endif
