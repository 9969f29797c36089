#pragma once
// Export macro of the image sender.
#define PVIMGTOPHN_API __attribute__((visibility("default")))
