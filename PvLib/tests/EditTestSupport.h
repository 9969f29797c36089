#pragma once
// What the edit and bar tests share: the English language library as the current
// one, a shown and active window to give focus to, and a counted beep.
#include "PvLib/PvEditControl.h"
#include "Platform/Ui/Screenshots.h"
#include "Platform/Win/ResourceLibrary.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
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
    // Lays a control out above a second one that can take the focus, shows the
    // window and gives the control the focus.
    void PlaceWithNeighbour(QWidget* control)
    {
        other = new QLabel(&window);
        other->setFocusPolicy(Qt::StrongFocus);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(control);
        layout->addWidget(other);
        Activate();
        Focus(control);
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
    QLabel* other = nullptr;
    int beeps = 0;
};

} // namespace pvtest
