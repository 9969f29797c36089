// PvRes, the English language library (locale 1033): the tables it hands out.
#include "Resources/LanguageTables.h"

namespace {

#define QUILLON_TEXT(name, id, english) {id, english},
const RES_TEXT kTexts[] = {
#include "Resources/PvRes/AllTexts.inc"
};
#undef QUILLON_TEXT

} // namespace

QUILLON_LANGUAGE_TABLES(kEnglishLanguageId, kTexts)
