#include "PvLib/LocaleText.h"

#include "PvLib/Utf16Units.h"

#include "Platform/Win/CodePage.h"
#include "Platform/Win/MessageBox.h"
#include "Platform/Win/ResourceLibrary.h"

namespace {

// A text by id arrives in a buffer of 1024 UTF-16 units, so a longer one is cut
// to 1023.
constexpr size_t kMaxTextUnits = 1023;

} // namespace

bool LoadLocaleString(std::string& text, unsigned id)
{
    if (!LoadResourceText(id, text))
        return false;
    if (text.size() > kMaxTextUnits) {
        std::u16string wide = codepage::Utf8ToUtf16(text);
        if (wide.size() > kMaxTextUnits) {
            size_t keep = kMaxTextUnits;
            if (pvlib::SplitsSurrogatePair(wide, keep))
                --keep;
            wide.resize(keep);
            text = codepage::Utf16ToUtf8(wide);
        }
    }
    return true;
}

int AfxMessageBox2(unsigned id, unsigned type)
{
    std::string text;
    LoadLocaleString(text, id);
    return MessageBox(NULL_HWND, text, kApplicationName, type);
}
