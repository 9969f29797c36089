#pragma once
// What every language library hands out besides its texts: the dialog templates,
// menus and accelerator tables, built from the one layout source under
// Resources/Templates. A language library includes this header and names its
// texts with QUILLON_LANGUAGE_TABLES; its texts are all that sets it apart.
#include "Platform/Win/ResourceLibrary.h"
#include "Resources/ControlIds.h"
#include "Resources/Templates/Ids_PvMedia.h"
#include "Resources/Templates/Ids_PvFM.h"
#include "Resources/TextIds.h"

#include <cstddef>

namespace languagetables {

#include "Resources/Templates/TemplateSyntax.inc"

// Each table ends in an empty record that is not counted, so that a table with
// no entries yet is still an array.
inline constexpr RES_DIALOG_ITEM kDialogItems[] = {
#include "Resources/Templates/AllDialogs.inc"
    {}};
inline constexpr RES_MENU_ITEM kMenuItems[] = {
#include "Resources/Templates/AllMenus.inc"
    {}};
inline constexpr RES_ACCEL kAccelerators[] = {
#include "Resources/Templates/AllAccelerators.inc"
    {}};

#include "Resources/Templates/TemplateSyntaxEnd.inc"

template <class T, size_t N>
constexpr uint32_t Counted(const T (&)[N])
{
    return static_cast<uint32_t>(N - 1);
}

} // namespace languagetables

// The tables of a language library: its locale identifier and its RES_TEXT array;
// the templates, menus and accelerators are the shared ones.
#define QUILLON_LANGUAGE_TABLES(languageId, texts)                                                        \
    const RES_TABLES kLanguageTables = {sizeof(RES_TABLES),                                              \
                                        languageId,                                                      \
                                        texts,                                                           \
                                        static_cast<uint32_t>(sizeof texts / sizeof texts[0]),           \
                                        languagetables::kDialogItems,                                    \
                                        languagetables::Counted(languagetables::kDialogItems),           \
                                        languagetables::kMenuItems,                                      \
                                        languagetables::Counted(languagetables::kMenuItems),             \
                                        languagetables::kAccelerators,                                   \
                                        languagetables::Counted(languagetables::kAccelerators)};         \
    extern "C" __attribute__((visibility("default"))) const RES_TABLES* QuillonResourceTables()          \
    {                                                                                                    \
        return &kLanguageTables;                                                                         \
    }
