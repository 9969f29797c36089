#pragma once
// What the edit and bar tests share: the English language library as the current
// one, a shown and active window to give focus to, and a counted beep.
#include "PvLib/PvEditControl.h"
#include "Platform/Ui/Screenshots.h"
#include "Platform/Win/ResourceLibrary.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <ostream>

// Texts in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace pvtest {

class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        english = CResourceLibrary::Load(PVRES_PATH, &error);
        ASSERT_TRUE(english) << error;
        SetCurrentResourceLibrary(english);
        PvEditControl::SetBeepHandler([this] { ++beeps; });
        window.resize(320, 200);
    }
    void TearDown() override
    {
        PvEditControl::SetBeepHandler(nullptr);
        SetCurrentResourceLibrary(nullptr);
    }

    // Shows the window and makes it the active one, so focus moves as for a user.
    void Activate()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void Focus(QWidget* w)
    {
        w->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }

    // A picture of a widget for review, in the screenshots folder when one is set.
    static void Screenshot(QWidget* w, const QString& name) { ui::SaveScreenshot(*w, name); }

    std::shared_ptr<const CResourceLibrary> english;
    QWidget window;
    int beeps = 0;
};

} // namespace pvtest
