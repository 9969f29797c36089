#pragma once
// The ids of the user-visible texts in the language libraries, by the
// deliverable that first asks for them. Load them with LoadLocaleString or
// AfxMessageBox2 (PvLib/LocaleText.h).
//
// Each table Resources/PvRes/Texts_<deliverable>.inc lists its ids with the
// English text that PvRes carries; a new text goes into the table of its
// deliverable and is then known here and in PvRes at once.

namespace textid {

#define QUILLON_TEXT(name, id, english) constexpr unsigned name = id;
#include "Resources/PvRes/AllTexts.inc"
#undef QUILLON_TEXT

} // namespace textid
