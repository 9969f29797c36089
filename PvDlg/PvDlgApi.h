#pragma once
// Export macro of the item dialogs' library.
#define PVDLG_API __attribute__((visibility("default")))
