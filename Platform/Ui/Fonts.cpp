/*
 * Derives fonts from the application's current font, read anew at each call. MakeFont starts from
 * DialogFont and rebuilds its family list with the requested face, if installed, in front.
 */
#include "Platform/Ui/Fonts.h"

#include <QApplication>
#include <QFontDatabase>

#include <algorithm>

namespace ui {

QFont MakeFont(const std::string& face, int pixelHeight, int weight, bool italic)
{
    QFont font = DialogFont();
    const QString family = QString::fromStdString(face);
    QStringList families;
    if (!family.isEmpty() && QFontDatabase::hasFamily(family))
        families << family;
    families << font.family() << QString::fromLatin1(kCjkFallbackFace);
    font.setFamilies(families);
    // A negative height also keeps the desktop's size.
    if (pixelHeight > 0)
        font.setPixelSize(pixelHeight);
    // Out-of-range weights move to the nearest end: 0 becomes 100, not normal, and 950 becomes
    // 900.
    font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 100, 900)));
    font.setItalic(italic);
    return font;
}

QFont DialogFont()
{
    QFont font = QApplication::font();
    QStringList families = font.families();
    if (families.isEmpty())
        families << font.family();
    if (!families.contains(QString::fromLatin1(kCjkFallbackFace)))
        families << QString::fromLatin1(kCjkFallbackFace);
    font.setFamilies(families);
    return font;
}

} // namespace ui
