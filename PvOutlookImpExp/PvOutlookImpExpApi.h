#pragma once
// Export macro of the contacts-folder exchange library.
#define PVOUTLOOKIMPEXP_API __attribute__((visibility("default")))
