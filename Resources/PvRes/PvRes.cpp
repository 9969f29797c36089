// PvRes, the English language library (locale 1033): the tables it hands out.
#include "Platform/Win/ResourceLibrary.h"

namespace {

#define QUILLON_TEXT(name, id, english) {id, english},
const RES_TEXT kTexts[] = {
#include "Resources/PvRes/AllTexts.inc"
};
#undef QUILLON_TEXT

const RES_TABLES kTables = {sizeof(RES_TABLES), kEnglishLanguageId, kTexts,
                            static_cast<uint32_t>(sizeof kTexts / sizeof kTexts[0])};

} // namespace

extern "C" __attribute__((visibility("default"))) const RES_TABLES* QuillonResourceTables() { return &kTables; }
