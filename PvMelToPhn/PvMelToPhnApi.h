#pragma once
// Export macro of the melody sender.
#define PVMELTOPHN_API __attribute__((visibility("default")))
