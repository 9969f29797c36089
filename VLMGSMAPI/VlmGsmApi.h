#pragma once
// Export macro of the phone command library.
#define VLMGSMAPI_API __attribute__((visibility("default")))
