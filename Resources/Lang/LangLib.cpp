// One language library: the texts of the folder it is built for
// (QUILLON_LANG_TEXTS, that folder's Texts.inc) under the folder's locale
// identifier (QUILLON_LANG_ID). The dialog templates, menus and accelerators
// are the shared ones of every library.
#include "Resources/LanguageTables.h"

namespace {

#define QUILLON_TEXT(name, id, text) {id, text},
const RES_TEXT kTexts[] = {
#include QUILLON_LANG_TEXTS
};
#undef QUILLON_TEXT

} // namespace

QUILLON_LANGUAGE_TABLES(QUILLON_LANG_ID, kTexts)
