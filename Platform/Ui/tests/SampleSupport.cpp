/*
 * Gives window tests a current language library, answers for modal windows and a check of the
 * layout. A SampleLibrary saves the library it replaces and puts it back in its destructor, so
 * nested ones must end in reverse order. WhenModalOpens only queues a timer and returns; the
 * answer runs later from the event loop, so a test calls it before the code that opens the window
 * blocks. LaidOutCleanly stops at the first problem it finds and describes that one.
 */
#include "Platform/Ui/tests/SampleSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

namespace test {

SampleLibrary::SampleLibrary(SampleLanguage language)
{
    std::string error;
    auto library = CResourceLibrary::Load(language == SampleLanguage::English ? UI_SAMPLE_ENGLISH : UI_SAMPLE_GERMAN, &error);
    // ASSERT_ macros cannot be used in a constructor, so a failed load marks the test as failed
    // and goes on; the empty pointer is still made current.
    EXPECT_TRUE(library) << error;
    m_previous = SetCurrentResourceLibrary(std::move(library));
}

SampleLibrary::~SampleLibrary()
{
    SetCurrentResourceLibrary(std::move(m_previous));
}

QColor PixelAt(const QImage& image, int x, int y)
{
    // At a ratio of 2, logical (10, 5) reads device pixel (20, 10); fractions are cut off.
    const qreal ratio = image.devicePixelRatio();
    return QColor(image.pixel(static_cast<int>(x * ratio), static_cast<int>(y * ratio)));
}

void WhenModalOpens(std::function<void(QWidget*)> answer)
{
    // The function holds a shared pointer to itself, which keeps it alive between timer shots.
    // Each shot runs the timer's own copy, so clearing *poll at the end does not destroy the code
    // that is running.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [answer, poll] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            QTimer::singleShot(5, *poll);
            return;
        }
        answer(modal);
        *poll = nullptr; // done: the poll lets itself go
    };
    QTimer::singleShot(0, *poll);
}

namespace {

// The width a widget needs to show its text whole.
int NeededWidth(const QWidget& w)
{
    return w.sizeHint().width();
}

bool ShowsText(const QWidget& w)
{
    return qobject_cast<const QLabel*>(&w) || qobject_cast<const QAbstractButton*>(&w) || qobject_cast<const QGroupBox*>(&w);
}

} // namespace

bool LaidOutCleanly(QWidget& window, std::string* why)
{
    const QRect inside = window.rect();
    const auto children = window.findChildren<QWidget*>();
    for (QWidget* w : children) {
        if (!w->isVisibleTo(&window) || w->isWindow() || !w->objectName().startsWith(QLatin1String("ctl_")))
            continue;
        // Mapped to the window because a control may sit in a nested parent, whose coordinates
        // start elsewhere.
        const QRect at(w->mapTo(&window, QPoint(0, 0)), w->size());
        if (!inside.contains(at)) {
            *why = w->objectName().toStdString() + " lies outside the window";
            return false;
        }
        if (ShowsText(*w)) {
            const auto* label = qobject_cast<const QLabel*>(w);
            const bool wraps = label && label->wordWrap();
            if (!wraps && w->width() < NeededWidth(*w)) {
                *why = w->objectName().toStdString() + " is narrower than its text (" + std::to_string(w->width()) +
                       " < " + std::to_string(NeededWidth(*w)) + ")";
                return false;
            }
            if (wraps && w->height() < label->heightForWidth(w->width())) {
                *why = w->objectName().toStdString() + " cuts its wrapped text";
                return false;
            }
        }
        // Siblings of the same parent must not overlap.
        for (QWidget* other : children) {
            if (other == w || other->parentWidget() != w->parentWidget() || !other->isVisibleTo(&window) ||
                other->isWindow() || !other->objectName().startsWith(QLatin1String("ctl_")))
                continue;
            // geometry() is relative to the parent, so only siblings can be compared, and a
            // control inside a group box does not count as overlapping the box. Edges that merely
            // touch pass: columns 0 to 9 and 10 to 19 do not intersect.
            if (w->geometry().intersects(other->geometry())) {
                *why = w->objectName().toStdString() + " overlaps " + other->objectName().toStdString();
                return false;
            }
        }
    }
    return true;
}

} // namespace test
