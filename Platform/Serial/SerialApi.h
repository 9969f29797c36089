#pragma once
// Export macro of the serial port layer.
#define SERIAL_API __attribute__((visibility("default")))
