/*
 * Makes a language library current for the life of an object and takes a window through a layout
 * check and a screenshot once per language. Each pass holds its own language object, so the texts
 * are in place before the caller's show function builds the window.
 */
#include "PvDlg/tests/DlgSupport.h"

#include "Platform/Ui/Screenshots.h"
#include "Platform/Ui/tests/SampleSupport.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace dlgtest {

LanguageLibrary::LanguageLibrary(Language language)
{
    std::string error;
    auto library = CResourceLibrary::Load(language == Language::English ? PVRES_PATH : PVDLG_LONG_LANGUAGE, &error);
    EXPECT_TRUE(library) << error;
    m_previous = SetCurrentResourceLibrary(std::move(library));
}

LanguageLibrary::~LanguageLibrary()
{
    // Hands back what the constructor displaced, so nested objects must end in reverse order.
    SetCurrentResourceLibrary(std::move(m_previous));
}

void CheckLookInEachLanguage(const QString& name, const std::function<QWidget*(Language)>& show,
                             const std::function<void()>& close)
{
    for (Language language : {Language::English, Language::Long}) {
        LanguageLibrary library(language);
        QWidget* window = show(language);
        ASSERT_NE(window, nullptr);
        test::pumpFor(std::chrono::milliseconds(20));
        std::string why;
        const QString suffix = language == Language::English ? "-en" : "-long";
        EXPECT_TRUE(test::LaidOutCleanly(*window, &why)) << name.toStdString() << suffix.toStdString() << ": " << why;
        ui::SaveScreenshot(*window, "PvDlg-" + name + suffix);
        // Closes the window while its language is still current.
        close();
    }
}

} // namespace dlgtest
