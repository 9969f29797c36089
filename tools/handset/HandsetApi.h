#pragma once
// Export macro of the simulated handset library (built with hidden visibility).
#define HANDSET_API __attribute__((visibility("default")))
