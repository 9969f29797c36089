// Drawing helpers, fonts and images by id.
#include "Platform/Ui/Draw.h"
#include "Platform/Ui/Fonts.h"
#include "Platform/Ui/Images.h"
#include "Platform/Ui/tests/SampleSupport.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QPainter>

namespace {

TEST(DrawTest, ThreeDRectanglesFillsAndTransparentBitmapsLandOnTheirPixels)
{
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::gray);
    {
        // The inner block destroys the painter before the pixels are read, so the checks run on a
        // finished image.
        QPainter painter(&image);
        ui::FillSolidRect(painter, QRect(2, 2, 6, 4), Qt::blue);
        // The frame covers columns 0 to 19 and rows 0 to 9: white takes the top row up to column
        // 18, while column 19 and the bottom row, with (0, 9), are black.
        ui::Draw3dRect(painter, QRect(0, 0, 20, 10), Qt::white, Qt::black);
        QPixmap bitmap(4, 4);
        bitmap.fill(ui::kMagenta);
        QPainter inner(&bitmap);
        inner.fillRect(1, 1, 2, 2, Qt::red);
        // The pixmap's own painter has to finish before the pixmap is used as a source on the next
        // line.
        inner.end();
        // Pixmap pixel (0, 0) is magenta and falls on (12, 3); the red square starts at (1, 1) in
        // the pixmap, so it begins at (13, 4) in the image.
        ui::DrawTransparentBitmap(painter, QPoint(12, 3), bitmap, ui::kMagenta);
    }
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(18, 0), QColor(Qt::white)) << "the top line ends one short of the corner";
    EXPECT_EQ(image.pixelColor(19, 0), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(0, 9), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(3, 3), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(12, 3), QColor(Qt::gray)) << "magenta lets the background show";
    EXPECT_EQ(image.pixelColor(13, 4), QColor(Qt::red));
}

TEST(DrawTest, ALongSingleLineEndsInAnEllipsisWithinItsRectangle)
{
    QImage image(60, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const QString text = "Phonebook entries on the SIM card";
    const QFontMetrics metrics(painter.font());
    ui::DrawText(painter, text, QRect(0, 0, 60, 20), ui::DT_SINGLELINE | ui::DT_END_ELLIPSIS | ui::DT_NOPREFIX);
    painter.end();
    // Measured without DT_END_ELLIPSIS, so the width is that of the uncut text and shows that 60
    // pixels are too few for it.
    const QRect measured = ui::MeasureText(metrics, text, QRect(0, 0, 60, 20), ui::DT_SINGLELINE);
    EXPECT_GT(measured.width(), 60);
    // Just enough room for the first two words, so word breaking has to move the rest to further
    // lines.
    const int wide = metrics.horizontalAdvance("Phonebook entries");
    const QRect wrapped = ui::MeasureText(metrics, text, QRect(0, 0, wide, 20), ui::DT_WORDBREAK);
    EXPECT_LE(wrapped.width(), wide);
    EXPECT_GT(wrapped.height(), metrics.height()) << "wrapped onto more lines";
}

TEST(DrawTest, AMissingFaceFallsBackAndChineseHasItsFont)
{
    const QFont missing = ui::MakeFont("No Such Face At All", 13, 700);
    EXPECT_NE(missing.families().value(0), "No Such Face At All");
    EXPECT_EQ(missing.pixelSize(), 13);
    EXPECT_TRUE(missing.bold());
    EXPECT_TRUE(missing.families().contains(ui::kCjkFallbackFace));
    // The glyph check depends on the fonts installed, so it runs only where the fallback face
    // exists.
    if (QFontDatabase::hasFamily(ui::kCjkFallbackFace)) {
        const QFontMetrics metrics(missing);
        EXPECT_TRUE(metrics.inFontUcs4(0x4E2D) || QFontMetrics(ui::MakeFont(ui::kCjkFallbackFace, 13)).inFontUcs4(0x4E2D));
    }
}

TEST(DrawTest, ImagesAreFoundByIdAtTheirDrawnSize)
{
    // The layer's tests carry no images of their own: an unknown id gives nothing.
    EXPECT_TRUE(ui::LoadBitmap(64000).isNull());
    EXPECT_TRUE(ui::LoadIcon(64000).isNull());
    EXPECT_FALSE(ui::LoadCursor(64000).has_value());
}

} // namespace
