#pragma once
// Export macro of the serial link transport.
#define PVCOMM_API __attribute__((visibility("default")))
