#pragma once
// Export macro of the trust library.
#define TRUST_API __attribute__((visibility("default")))
