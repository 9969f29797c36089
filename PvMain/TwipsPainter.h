#pragma once
// Printing in twips (1440 a inch, y upwards from the page's top, so entries lie
// at negative y), with the four fonts of the printouts: title, page number and
// entry heading, labels, values.
#include "PvMain/PvMainApi.h"

#include <QFont>
#include <QPainter>
#include <QString>

class PVMAIN_API CTwipsPainter {
public:
    enum FontIndex { kTitle = 0, kHeading = 1, kLabel = 2, kValue = 3 };
    static constexpr int kPenWidth = 25;

    explicit CTwipsPainter(QPainter& painter);

    QPainter& Painter() { return m_painter; }
    QPoint ToDevice(int x, int y) const;
    int ToDeviceLength(int twips) const;
    // Text with its top-left corner at (x, y).
    void Text(int x, int y, const QString& text, FontIndex font);
    // Text whose x is `right` less its length in characters times the font's
    // average character width.
    void TextRightAligned(int right, int y, const QString& text, FontIndex font);
    // Centred in the band x0..x1, y0..y1.
    void TextCentred(int x0, int x1, int y0, int y1, const QString& text, FontIndex font);
    // Wrapped at x `right`, the next lines `lineStep` lower; the lines used.
    int TextWrapped(int x, int y, int right, int lineStep, const QString& text, FontIndex font);
    // One line cut with "..." where it reaches `right`.
    void TextElided(int x, int y, int right, const QString& text, FontIndex font);
    void Line(int x0, int y, int x1);
    void Bullet(int x0, int x1, int centreY);
    QFont Font(FontIndex font) const;

private:
    QPainter& m_painter;
    double m_scaleX;
    double m_scaleY;
    QFont m_fonts[4];
};

// A text as the printouts show it: line ends as blanks, cut to at most `max`
// characters without splitting a character made of two UTF-16 units.
PVMAIN_API QString PrintableText(const QString& text, int max);
