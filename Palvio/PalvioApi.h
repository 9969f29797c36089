#pragma once
// Export macro of the launcher's library.
#define PALVIO_API __attribute__((visibility("default")))
