#pragma once
// Export macro of the Windows stand-in layer.
#define WIN_API __attribute__((visibility("default")))
