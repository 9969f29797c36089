/*
 * Loads a language-library text by id and converts it from UTF-8.
 */
#include "Platform/Ui/Text.h"

#include "Platform/Win/ResourceLibrary.h"

namespace ui {

QString ResText(unsigned textId)
{
    std::string text;
    LoadResourceText(textId, text);
    return ToQ(text);
}

} // namespace ui
