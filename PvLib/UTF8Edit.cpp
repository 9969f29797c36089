/*
 * An edit control that holds its text as UTF-16 in m_strTextW, apart from what is displayed, and
 * keeps it within the budget of m_calc. Typing and ReplaceSel fit the new part first, then change
 * m_strTextW, then redisplay it. An empty text may show a placeholder instead; m_bNoNameShown
 * marks that time, when display positions must not be used as indexes into m_strTextW.
 */
#include "PvLib/UTF8Edit.h"

#include "Platform/Ui/Text.h"
#include "PvLib/TextConvert.h"
#include "Resources/TextIds.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QSignalBlocker>
#include <cstring>

namespace {

std::u16string WithoutCR(std::u16string text)
{
    std::erase(text, u'\r');
    return text;
}

} // namespace

CUTF8Edit::CUTF8Edit(CALC_MODE mode, int maximum, QWidget* parent) : PvEditControl(parent), m_calc(mode)
{
    m_calc.SetMax(maximum);
}

CUTF8Edit::~CUTF8Edit() = default;

bool CUTF8Edit::FitInsertion(int start, int end, std::u16string& inserted) const
{
    // What stays outside the selection is charged first. With 5 UTF-8 bytes and "cd" selected in
    // "abcd", "ab" leaves 3, so "wxyz" is cut to "wxy".
    std::u16string fixed = m_strTextW;
    fixed.erase(start, end - start);
    if (!m_calc.Fit(fixed, inserted))
        return false;
    inserted = WithoutCR(std::move(inserted));
    return true;
}

void CUTF8Edit::Redisplay(int selStart, int selEnd)
{
    QString shown = QString::fromStdU16String(m_strTextW);
    // Each break becomes exactly one blank, so display positions still match m_strTextW, which
    // keeps the breaks.
    if (!IsMultiLine())
        shown.replace(u'\n', u' ').replace(u'\r', u' ');
    m_bNoNameShown = false;
    ShowDisplay(shown, selStart, selEnd);
}

void CUTF8Edit::ShowNoName()
{
    // Signals are blocked because the text itself stays empty.
    const QSignalBlocker quiet(this);
    ShowDisplay(ui::ResText(textid::IDS_NO_NAME), 0, 0);
    m_bNoNameShown = true;
}

void CUTF8Edit::OnUserEdit(int start, int end, const QString& text, EditCause)
{
    if (m_bNoNameShown)
        return;
    std::u16string inserted = text.toStdU16String();
    // The control's own limit applies first, then the budget; either one counts as a cut.
    const QString limited = WithinControlLimit(text, end - start);
    bool cut = limited.size() < text.size();
    inserted = limited.toStdU16String();
    if (FitInsertion(start, end, inserted))
        cut = true;
    if (cut) {
        // The composition that overflowed ends here; what was cut stays out.
        QGuiApplication::inputMethod()->reset();
    }
    m_strTextW.replace(start, end - start, inserted);
    const int caret = start + static_cast<int>(inserted.size());
    Redisplay(caret, caret);
    if (cut)
        Beep();
}

void CUTF8Edit::ApplyRule()
{
    // The whole text is passed as the insertion, so an excess is dropped from its end.
    std::u16string whole = m_strTextW;
    if (!m_calc.Fit(std::u16string(), whole))
        return;
    m_strTextW = WithoutCR(std::move(whole));
    const int n = static_cast<int>(m_strTextW.size());
    const int s = std::min(SelStart(), n), e = std::min(SelEnd(), n);
    // Reached even with an empty text: under a negative budget the UTF-8 and SIM rules report a
    // cut. The placeholder then stays.
    if (m_bNoNameShown)
        return;
    Redisplay(s, e);
}

void CUTF8Edit::SetCalcMode(CALC_MODE mode)
{
    m_calc.SetMode(mode);
    ApplyRule();
}

void CUTF8Edit::SetMaxLength(int maximum)
{
    m_calc.SetMax(maximum);
    ApplyRule();
}

void CUTF8Edit::Use8182(bool on)
{
    m_calc.SetUse8182(on);
    ApplyRule();
}

void CUTF8Edit::SetDisplayNoName(bool on)
{
    m_bDisplayNoName = on;
    if (!m_strTextW.empty())
        return;
    if (on && !hasFocus())
        ShowNoName();
    else if (m_bNoNameShown)
        Redisplay(0, 0);
}

void CUTF8Edit::SetWindowText(const std::string& utf8)
{
    if (!utf8.empty()) {
        std::u16string text;
        PVLIB_GetWcsFromU8s(utf8, text);
        if (IsMultiLine())
            text = WithoutCR(std::move(text));
        m_calc.Fit(std::u16string(), text);
        // A cut text comes back with CR LF. Multi-line drops the CR again, while single-line keeps
        // it as part of the text.
        m_strTextW = IsMultiLine() ? WithoutCR(std::move(text)) : std::move(text);
        Redisplay(0, 0);
        return;
    }
    m_strTextW.clear();
    if (m_bDisplayNoName && !hasFocus())
        ShowNoName();
    else
        Redisplay(0, 0);
}

std::string CUTF8Edit::GetWindowText() const
{
    std::string out;
    PVLIB_GetU8sFromWcs(m_strTextW, out);
    return out;
}

// Counts UTF-8 bytes, not characters: "é" gives 2. The placeholder is not counted.
int CUTF8Edit::GetWindowTextLength() const { return static_cast<int>(GetWindowText().size()); }

int CUTF8Edit::GetWindowText(char* buffer, int n) const
{
    if (buffer == nullptr || n <= 0)
        return 0;
    const std::string text = GetWindowText();
    // A short buffer gets an empty string, not a shortened one: "abcd" needs n of at least 5.
    if (text.size() + 1 > static_cast<size_t>(n)) {
        buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

void CUTF8Edit::ReplaceSel(const std::string& utf8)
{
    // The placeholder goes first, so that the selection read below refers to m_strTextW.
    if (m_bNoNameShown)
        Redisplay(0, 0);
    std::u16string inserted;
    PVLIB_GetWcsFromU8s(utf8, inserted);
    if (IsMultiLine())
        inserted = WithoutCR(std::move(inserted));
    const int s = SelStart(), e = SelEnd();
    const bool cut = FitInsertion(s, e, inserted);
    m_strTextW.replace(s, e - s, inserted);
    Redisplay(s, s + static_cast<int>(inserted.size()));
    if (cut)
        Beep();
}

void CUTF8Edit::focusInEvent(QFocusEvent* event)
{
    if (m_bNoNameShown) {
        const QSignalBlocker quiet(this);
        Redisplay(0, 0);
    }
    PvEditControl::focusInEvent(event);
}

void CUTF8Edit::focusOutEvent(QFocusEvent* event)
{
    PvEditControl::focusOutEvent(event);
    if (m_bDisplayNoName && m_strTextW.empty())
        ShowNoName();
}
