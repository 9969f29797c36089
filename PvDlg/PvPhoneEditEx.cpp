/*
 * Keeps a recipient field's raw text in step with a display that differs from it, and turns the
 * raw text into phone numbers. Typing and text set by the program both end in ApplyEditToRawText,
 * which carries the change of the display over to m_raw and takes it back when there are too many
 * recipients. The focus events switch between the masked text and the names. ParseRecipients reads
 * the raw text, resolves names through the phonebook and stops at the first recipient that fails.
 */
#include "PvDlg/PvPhoneEditEx.h"

#include "PvDlg/ChoiceDlg.h"
#include "PvDlg/RecipientText.h"

#include "PvData/Phonebook.h"
#include "PvLib/LocaleText.h"
#include "Platform/Ui/Format.h"
#include "Platform/Win/MessageBox.h"
#include "Resources/TextIds.h"

#include <QPointer>

namespace {

constexpr const char* kRefused = "-";

void Tell(const std::string& text)
{
    std::string caption;
    LoadLocaleString(caption, textid::IDS_MESSAGE_CAPTION);
    MessageBox(NULL_HWND, text, caption, MB_OK | MB_ICONINFORMATION);
}

// No value tells the caller that the phonebook has no name for this number.
std::optional<QString> PhonebookName(const std::string& number)
{
    std::string name;
    if (!CTelephone(number).GetName(name))
        return std::nullopt;
    return QString::fromStdString(name);
}

} // namespace

CPvPhoneEditEx::CPvPhoneEditEx(QWidget* parent) : CPvExcludeEdit(kRefused, parent)
{
    SetMultiLine(true);
}

QString CPvPhoneEditEx::ProgramText() const
{
    return m_raw;
}

void CPvPhoneEditEx::SetProgramText(const QString& text)
{
    // The data exchange sets the text the field holds again: nothing changes.
    if (text == m_raw)
        return;
    m_savedRaw = m_raw;
    m_savedSelStart = SelStart();
    m_savedSelEnd = SelEnd();
    // Raw text and display are emptied together, so the whole new text is then applied as one
    // insertion and passes the same recipient limit as typing.
    m_raw.clear();
    ShowDisplay(QString(), 0, 0);
    ApplyEditToRawText(QString(), text);
    if (!hasFocus())
        ShowUnfocused();
}

void CPvPhoneEditEx::OnUserEdit(int start, int end, const QString& text, EditCause cause)
{
    // Saved before the base class changes the display, as this is the state to return to when the
    // edit goes over the limit.
    m_savedRaw = m_raw;
    m_savedSelStart = SelStart();
    m_savedSelEnd = SelEnd();
    const QString before = Display();
    CPvExcludeEdit::OnUserEdit(start, end, text, cause);
    ApplyEditToRawText(before, Display());
}

void CPvPhoneEditEx::ApplyEditToRawText(const QString& before, const QString& after)
{
    if (before == after)
        return;
    // The display may hold masked characters, so it can't simply replace the raw text; only the
    // difference between before and after is spliced in.
    const QString raw = recipients::Splice(m_raw, before, after);
    if (recipients::CountRecipients(raw) > recipients::kMaxRecipients) {
        // The field may be destroyed while the box is open, so no member is touched until the
        // pointer has been checked.
        QPointer<CPvPhoneEditEx> self(this);
        // While this is set, the focus changes that the box causes leave the display alone;
        // otherwise losing the focus would switch it to names.
        m_inMessageBox = true;
        Tell(ui::FormatResourceText(textid::IDS_TOO_MANY_RECIPIENTS, {recipients::kMaxRecipients}));
        if (!self)
            return;
        m_inMessageBox = false;
        m_raw = m_savedRaw;
        ShowDisplay(recipients::Masked(m_raw), m_savedSelStart, m_savedSelEnd);
        setFocus();
        ensureCursorVisible();
        return;
    }
    m_raw = raw;
    ShowDisplay(recipients::Masked(m_raw), SelStart(), SelEnd());
    ensureCursorVisible();
}

void CPvPhoneEditEx::ShowUnfocused()
{
    ShowDisplay(recipients::UnfocusedText(m_raw, PhonebookName), 0, 0);
}

void CPvPhoneEditEx::focusOutEvent(QFocusEvent* event)
{
    CPvExcludeEdit::focusOutEvent(event);
    if (!m_inMessageBox)
        ShowUnfocused();
}

void CPvPhoneEditEx::focusInEvent(QFocusEvent* event)
{
    if (m_inMessageBox) {
        CPvExcludeEdit::focusInEvent(event);
        return;
    }
    // Counted while the display still shows the names, because the caret position belongs to that
    // text. The recipient's index is what carries over to the raw text.
    const int n = recipients::CountRecipientsBeforeCaret(Display(), SelStart());
    CPvExcludeEdit::focusInEvent(event);
    ShowDisplay(recipients::Masked(m_raw), 0, 0);
    // The range is measured in m_raw but selected in the masked display, so masking must keep the
    // positions.
    if (const auto range = recipients::RecipientRange(m_raw, n)) {
        SetSel(range->first, range->second);
        ensureCursorVisible();
    }
}

void CPvPhoneEditEx::SelectRecipient(int n)
{
    setFocus();
    if (!hasFocus())
        ShowDisplay(recipients::Masked(m_raw), 0, 0); // a window not yet active
    if (const auto range = recipients::RecipientRange(m_raw, n)) {
        SetSel(range->first, range->second);
        ensureCursorVisible();
    }
}

void CPvPhoneEditEx::AppendRecipient(const std::string& number)
{
    const QString text = recipients::Appended(m_raw, QString::fromStdString(number));
    const int n = recipients::CountRecipientsBeforeCaret(text, static_cast<int>(text.size()));
    m_raw.clear();
    SetProgramText(text);
    SelectRecipient(n);
}

bool ResolveRecipientName(CPvPhoneEditEx* edit, const std::string& name, CTelephone& number, int index)
{
    QPointer<CPvPhoneEditEx> field(edit);
    std::vector<CTelephone> candidates;
    // The outer loop over the stores sets the order of the candidates: SIM, phone, then PC.
    // Entries are not merged, so two with the same number still lead to the choice.
    for (STORAGE store : {STORAGE_SIM, STORAGE_PHONE, STORAGE_PC}) {
        for (const auto& item : CPhonebook::Instance().Items()) {
            const auto* entry = dynamic_cast<const CPhonebookItem*>(item.get());
            if (entry && entry->GetStorage() == store && entry->IsEqualName(name) && !entry->GetPhone().empty())
                candidates.push_back(entry->GetPhone());
        }
    }
    auto selectToken = [&] {
        if (index >= 0 && field)
            field->SelectRecipient(index);
    };
    if (candidates.empty()) {
        std::string text;
        LoadLocaleString(text, textid::IDS_NO_CANDIDATE);
        Tell(text);
        selectToken();
        return false;
    }
    if (candidates.size() == 1) {
        number = candidates.front();
        return true;
    }
    // The field may be gone by now; the dialog then opens without a parent.
    CChoiceDlg choice(name, candidates, field ? field->window() : nullptr);
    if (choice.DoModal() == IDOK) {
        number = choice.GetChoice();
        return true;
    }
    selectToken();
    return false;
}

bool FitsRecipientNumber(const std::string& number)
{
    if (number.size() <= static_cast<size_t>(recipients::kMaxNumberLength))
        return true;
    Tell(ui::FormatResourceText(textid::IDS_NUMBER_TOO_LONG, {recipients::kMaxNumberLength}));
    return false;
}

bool ParseRecipients(CPvPhoneEditEx* edit, std::vector<CTelephone>& numbers)
{
    numbers.clear();
    QPointer<CPvPhoneEditEx> field(edit);
    // A copy, so the token positions hold even if the field changes while a box is open. A null
    // field counts as empty and succeeds with no numbers.
    const QString raw = edit ? edit->ProgramText() : QString();
    int index = 0;
    for (const recipients::Token& t : recipients::Tokens(raw)) {
        const QString token = raw.mid(t.start, t.end - t.start).trimmed();
        if (t.start == t.end)
            continue;
        // Must match the numbering SelectRecipient uses. Empty tokens take no index but blank ones
        // do: in "123;; ;Bob" the number is 0, the blank 1 and Bob 2.
        const int tokenIndex = index++;
        // A recipient of blanks only is none: resolving it as a name would
        // match every nameless entry and send the message to a stranger.
        if (token.isEmpty())
            continue;
        CTelephone number;
        if (recipients::IsPhoneNumberText(token)) {
            // Spaces typed for reading are dropped before the length check, so "0170 123" becomes
            // "0170123".
            QString digits = token;
            digits.remove(u' ');
            number = CTelephone(digits.toStdString());
        } else if (!ResolveRecipientName(field, token.toStdString(), number, tokenIndex)) {
            return false;
        }
        // Numbers found through a name are checked here as well, not just typed ones.
        if (!FitsRecipientNumber(number)) {
            if (field)
                field->SelectRecipient(tokenIndex);
            return false;
        }
        numbers.push_back(number);
    }
    return true;
}
