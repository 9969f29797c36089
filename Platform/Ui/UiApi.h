#pragma once
// Export macro of the Qt Widgets layer.
#define UI_API __attribute__((visibility("default")))
