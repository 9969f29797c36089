#pragma once
// Export macro of the import/export library.
#define PVIMPORTEXPORT_API __attribute__((visibility("default")))
