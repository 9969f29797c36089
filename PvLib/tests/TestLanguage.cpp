// A second language library for the tests: a few texts in German, and one longer
// than a text by id can carry.
#include "Platform/Win/ResourceLibrary.h"
#include "Resources/TextIds.h"

#include <string>

namespace {

const std::string kLong(1100, 'x');

const RES_TEXT kTexts[] = {
    {textid::IDS_BUTTON_CANCEL, "Abbrechen"},
    {textid::IDS_TEXT_TOO_LONG, "Text zu lang."},
    {60001, kLong.c_str()},
};

const RES_TABLES kTables = {sizeof(RES_TABLES), 1031, kTexts, 3, nullptr, 0, nullptr, 0, nullptr, 0};

} // namespace

extern "C" __attribute__((visibility("default"))) const RES_TABLES* QuillonResourceTables() { return &kTables; }
