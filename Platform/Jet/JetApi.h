#pragma once
// Export macro of the store layer (the local store on SQLite, the Access-file reader).
#define JET_API __attribute__((visibility("default")))
