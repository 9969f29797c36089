/*
 * Keeps a phone number in a model and shows a masked copy of it, or a contact's name while the
 * field has no focus. User edits arrive as ranges of the shown text and are applied to the real
 * number at the same offsets, after which the whole display is rebuilt from the model. Setting
 * text, limit or name goes through the same model, and focus changes switch between name and
 * number without signals.
 */
#include "PvLib/PvPhoneEdit.h"

#include "PvLib/AnsiText.h"
#include "Platform/Ui/Text.h"
#include "PvLib/PvPassNumber.h"
#include "Resources/TextIds.h"

#include <QSignalBlocker>

const std::string& PhoneNumberModel::Accepted()
{
    static const std::string accepted = "01234567890+*#Pp";
    return accepted;
}

std::string PhoneNumberModel::Filter(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (Accepted().find(c) != std::string::npos)
            out += c == 'p' ? 'P' : c;
    return out;
}

std::string PhoneNumberModel::Display() const { return CPvPassNumber::Convert(m_number); }

size_t PhoneNumberModel::Replace(size_t start, size_t end, const std::string& text, size_t limit)
{
    start = std::min(start, m_number.size());
    // Clamped after start, so that an end before start becomes an empty range, a plain insertion.
    end = std::clamp(end, start, m_number.size());
    std::string inserted = Filter(text);
    const size_t remaining = m_number.size() - (end - start);
    // The kept characters count first: with limit 10 and 8 characters of which 2 are replaced, 6
    // stay and at most 4 go in. When nothing fits, the range is still removed.
    if (limit != 0)
        inserted.resize(std::min(inserted.size(), limit > remaining ? limit - remaining : 0));
    m_number.replace(start, end - start, inserted);
    return inserted.size();
}

void PhoneNumberModel::Set(const std::string& text, size_t limit)
{
    // Cleared before text is read, so text must not refer to m_number itself.
    m_number.clear();
    Replace(0, 0, text, limit);
}

CPvPhoneEdit::CPvPhoneEdit(QWidget* parent) : PvEditControl(parent) {}

CPvPhoneEdit::~CPvPhoneEdit() = default;

void CPvPhoneEdit::ShowNumber(int selStart, int selEnd)
{
    ShowDisplay(QString::fromLatin1(m_model.Display()), selStart, selEnd);
}

void CPvPhoneEdit::ShowName()
{
    if (m_strName.empty())
        m_strName = pvlib::WideToAnsi(ui::ResText(textid::IDS_NO_NAME).toStdU16String());
    ShowDisplay(QString::fromStdU16String(pvlib::AnsiToWide(m_strName)), 0, 0);
}

void CPvPhoneEdit::OnUserEdit(int start, int end, const QString& text, EditCause)
{
    const size_t inserted = m_model.Replace(start, end, text.toStdString(), ControlLimit());
    // Moves on by the characters accepted, not by those typed, so a refused key leaves the caret
    // at start.
    const int caret = start + static_cast<int>(inserted);
    ShowNumber(caret, caret);
}

void CPvPhoneEdit::SetWindowText(const std::string& text)
{
    m_model.Set(text, ControlLimit());
    if (m_bShowName && !hasFocus())
        ShowName();
    else
        ShowNumber(0, 0);
}

void CPvPhoneEdit::SetLimitText(int limit)
{
    SetControlLimit(limit);
    if (limit > 0 && m_model.Number().size() > static_cast<size_t>(limit))
        SetWindowText(m_model.Number().substr(0, limit));
}

void CPvPhoneEdit::SetPhoneName(const char* name)
{
    SetPhoneName(name ? std::optional<std::string>(name) : std::nullopt);
}

void CPvPhoneEdit::SetPhoneName(std::optional<std::string> name)
{
    m_bShowName = name.has_value();
    m_strName = name.value_or(std::string());
    // With the focus the number stays in view; focusOutEvent brings up the name later.
    if (hasFocus())
        return;
    // The program's own change of what the field shows is no edit of the user's.
    const QSignalBlocker quiet(this);
    if (m_bShowName)
        ShowName();
    else
        ShowNumber(0, 0);
}

void CPvPhoneEdit::focusInEvent(QFocusEvent* event)
{
    if (m_bShowName) {
        const QSignalBlocker quiet(this);
        const int n = static_cast<int>(m_model.Number().size());
        ShowNumber(0, n);
    }
    PvEditControl::focusInEvent(event);
    // Comes after the base handler, so that this selection is the last one set.
    if (m_bShowName)
        SetSel(0, -1);
}

void CPvPhoneEdit::focusOutEvent(QFocusEvent* event)
{
    if (m_bShowName) {
        const QSignalBlocker quiet(this);
        ShowName();
    }
    PvEditControl::focusOutEvent(event);
}
