#pragma once
// What the dialogs' tests share: the language library made current for a
// test's span (English, or the test language with longer texts), and the
// look of a window checked and saved in each.
#include "Platform/Win/ResourceLibrary.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace dlgtest {

enum class Language { English, Long };

class LanguageLibrary {
public:
    explicit LanguageLibrary(Language language = Language::English);
    ~LanguageLibrary();
    LanguageLibrary(const LanguageLibrary&) = delete;
    LanguageLibrary& operator=(const LanguageLibrary&) = delete;

private:
    std::shared_ptr<const CResourceLibrary> m_previous;
};

// For each language: makes it current, lets `show` build and show the window
// and returns it; checks that no text clips and saves "PvDlg-<name>-<en|long>".
void CheckLookInEachLanguage(const QString& name, const std::function<QWidget*(Language)>& show,
                             const std::function<void()>& close);

} // namespace dlgtest
