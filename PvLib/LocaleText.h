#pragma once
// User-visible texts by id from the current language library.
#include "PvLib/PvLibApi.h"

#include <string>

// True and the text (UTF-8), or false and an empty text when the language
// library lacks the id or its text is empty. Safe on any thread.
PVLIB_API bool LoadLocaleString(std::string& text, unsigned id);

// Shows the text of id (empty when the library lacks it) in the application's
// message box with the given style and returns the button chosen.
PVLIB_API int AfxMessageBox2(unsigned id, unsigned type);

// The caption of the application's message boxes.
constexpr const char* kApplicationName = "Velmora Quillon";
