/*
 * Filters what the user enters: OnUserEdit drops the characters listed in m_strExclude, applies
 * the control's limit and, for added text, lets SetUTF8Text cut the whole display to m_nLimit. The
 * same cut runs again when the focus leaves. A negative m_nLimit turns this cut off.
 */
#include "PvLib/PvExcludeEdit.h"

#include "PvLib/AnsiText.h"
#include "PvLib/UTF8String.h"

CPvExcludeEdit::CPvExcludeEdit(QWidget* parent) : CPvEdit(parent) {}

CPvExcludeEdit::CPvExcludeEdit(const std::string& exclude, QWidget* parent) : CPvEdit(parent), m_strExclude(exclude) {}

CPvExcludeEdit::~CPvExcludeEdit() = default;

void CPvExcludeEdit::SetExcludeString(const std::string& exclude) { m_strExclude = exclude; }

QString CPvExcludeEdit::WithoutExcluded(const QString& text) const
{
    // Converted to the display's encoding first, because the comparison goes by single UTF-16
    // units.
    const QString refused = QString::fromStdU16String(pvlib::AnsiToWide(m_strExclude));
    QString kept;
    kept.reserve(text.size());
    for (QChar c : text)
        if (!refused.contains(c))
            kept += c;
    return kept;
}

void CPvExcludeEdit::SetUTF8Text(const QString& text, int caret)
{
    CUTF8String cut(pvlib::WideToAnsi(text.toStdU16String()));
    QString shown = text;
    if (!cut.Truncate(m_nLimit))
        shown = QString::fromStdU16String(pvlib::AnsiToWide(cut));
    // The cut may have left the text shorter than the caret position.
    caret = std::min(caret, static_cast<int>(shown.size()));
    ShowDisplay(shown, caret, caret);
}

void CPvExcludeEdit::OnUserEdit(int start, int end, const QString& text, EditCause cause)
{
    const QString kept = WithinControlLimit(WithoutExcluded(text), end - start);
    // With a selection the edit goes on even if every character was refused, and the selection is
    // deleted.
    if (kept.isEmpty() && start == end)
        return;
    QString shown = Display();
    shown.replace(start, end - start, kept);
    const int caret = start + static_cast<int>(kept.size());
    // Cut after every change that adds text, a paste and typing over a
    // selection included, so an over-budget text never reaches the program.
    if (m_nLimit >= 0 && !kept.isEmpty() && cause != EditCause::Backspace)
        SetUTF8Text(shown, caret);
    else
        ShowDisplay(shown, caret, caret);
}

void CPvExcludeEdit::focusOutEvent(QFocusEvent* event)
{
    // Catches text the program set, which doesn't pass through OnUserEdit. Any selection collapses
    // to its end.
    if (m_nLimit >= 0)
        SetUTF8Text(Display(), SelEnd());
    CPvEdit::focusOutEvent(event);
}

void CPvExcludeEdit::SetLimitText(unsigned limit)
{
    // Capped so that a huge limit can't turn negative as an int and switch the cut off.
    m_nLimit = static_cast<int>(std::min<unsigned>(limit, 0x7FFFFFFF));
    if (Display().size() > static_cast<qsizetype>(m_nLimit))
        ShowDisplay(Display().left(m_nLimit), 0, 0);
    SetControlLimit(m_nLimit);
}
