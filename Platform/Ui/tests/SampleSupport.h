#pragma once
// Test support for windows: a sample language library made current for the
// test's span, and what a screenshot check needs.
#include "Platform/Win/ResourceLibrary.h"

#include <QColor>
#include <QImage>

#include <functional>
#include <memory>

class QWidget;

namespace test {

enum class SampleLanguage { English, German };

// Makes a sample library current while it lives and puts the previous one back.
class SampleLibrary {
public:
    explicit SampleLibrary(SampleLanguage language = SampleLanguage::English);
    ~SampleLibrary();
    SampleLibrary(const SampleLibrary&) = delete;
    SampleLibrary& operator=(const SampleLibrary&) = delete;

private:
    std::shared_ptr<const CResourceLibrary> m_previous;
};

// The colour of a pixel of the image, in logical pixels of the widget it shows.
QColor PixelAt(const QImage& image, int x, int y);

// Runs `answer` on the next modal window (a dialog, a message box) once it is
// open, from the event loop that runs it: how a test answers a DoModal or a
// message box that the code under test opens.
void WhenModalOpens(std::function<void(QWidget*)> answer);

// True when every visible template control of `window` lies inside it, shows its
// whole text (labels, buttons, group boxes: no elision, no clipped text) and
// overlaps no sibling; what is wrong otherwise, in `why`.
bool LaidOutCleanly(QWidget& window, std::string* why);

} // namespace test
