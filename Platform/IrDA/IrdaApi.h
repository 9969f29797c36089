#pragma once
// Export macro of the IrDA socket layer.
#define IRDA_API __attribute__((visibility("default")))
