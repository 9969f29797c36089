#pragma once
// A text of the language library by id, as UTF-8 and as a QString.
#include "PvLib/LocaleText.h"

#include <QString>

#include <string>

namespace fm {

inline std::string Text(unsigned id)
{
    std::string text;
    LoadLocaleString(text, id);
    return text;
}

inline QString QText(unsigned id)
{
    return QString::fromStdString(Text(id));
}

} // namespace fm
