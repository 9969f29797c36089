/*
 * Converts text between the program's ANSI code page and the Unicode the field shows: writing runs
 * through ToDisplay to ShowDisplay without reporting a user edit, and reading converts Display()
 * afresh on each call.
 */
#include "PvLib/PvEdit.h"

#include "PvLib/AnsiText.h"

#include <cstring>

CPvEdit::CPvEdit(QWidget* parent) : PvEditControl(parent) {}

CPvEdit::~CPvEdit() = default;

QString CPvEdit::ToDisplay(const std::string& ansi)
{
    QString text = QString::fromStdU16String(pvlib::AnsiToWide(ansi));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

std::string CPvEdit::FromDisplay(const QString& shown) { return pvlib::WideToAnsi(shown.toStdU16String()); }

void CPvEdit::SetWindowText(const std::string& text)
{
    QString shown = ToDisplay(text);
    // CR LF is already a single LF here, so a line break becomes one space, not two.
    if (!IsMultiLine())
        shown.replace(u'\n', u' ');
    ShowDisplay(shown, 0, 0);
}

std::string CPvEdit::GetWindowText() const { return FromDisplay(Display()); }

int CPvEdit::GetWindowText(char* buffer, int n) const
{
    if (buffer == nullptr || n <= 0)
        return 0;
    const std::string text = GetWindowText();
    // Leaves room for the terminator: with n = 4, "Hello" is stored as "Hel" and 3 is returned.
    const size_t count = std::min(text.size(), static_cast<size_t>(n - 1));
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

int CPvEdit::CalcTextLength() const { return static_cast<int>(GetWindowText().size()); }
