/*
 * Picks and shapes texts for the views: a line chosen by kind from a resource text, line ends
 * turned to blanks, an empty name or a number made fit to show, and a kind mapped to its storage.
 * KindDetail builds on KindLine and fails with it, leaving its output text untouched.
 */
#include "PvMain/ViewTexts.h"

#include "Platform/Ui/Text.h"
#include "PvData/Types.h"
#include "PvLib/LocaleText.h"
#include "PvLib/PvPassNumber.h"
#include "Resources/TextIds.h"

bool KindLine(unsigned textId, int kind, std::string& line)
{
    std::string text;
    if (!LoadLocaleString(text, textId))
        return false;
    // Skips kind + 1 line ends: kind 1 passes two and takes the third line.
    int index = kind + 1;
    size_t start = 0;
    while (index > 0) {
        const size_t nl = text.find('\n', start);
        if (nl == std::string::npos)
            return false;
        start = nl + 1;
        --index;
    }
    const size_t end = text.find('\n', start);
    line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return !line.empty();
}

bool KindDetail(unsigned textId, int kind, std::initializer_list<ui::FormatArg> args, QString& text)
{
    std::string line;
    if (!KindLine(textId, kind, line))
        return false;
    // A negative kind skips formatting, so its values are ignored.
    text = kind < 0 ? ui::ToQ(line) : ui::FormatQText(line, args);
    return true;
}

QString OneLine(const std::string& utf8)
{
    QString text = ui::ToQ(utf8);
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

QString NameOrNoName(const std::string& utf8)
{
    return utf8.empty() ? ui::ResText(textid::IDS_NO_NAME) : ui::ToQ(utf8);
}

QString MaskedNumber(const std::string& number)
{
    return ui::ToQ(CPvPassNumber::Convert(number));
}

int StoreKindToStorage(int kind)
{
    switch (kind) {
    case 0: return STORAGE_PC;
    case 1: return STORAGE_PHONE;
    case 2: return STORAGE_SIM;
    case -1: return STORAGE_ALL;
    default: return STORAGE_NONE;
    }
}
