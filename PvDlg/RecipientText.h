#pragma once
// The rules of the recipient field apart from any window: its tokens, how an
// edit of the shown text reaches the typed (raw) text, what the field shows
// with and without the focus, and where the caret's recipient lies.
#include "PvDlg/PvDlgApi.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace recipients {

// At most this many recipients.
constexpr int kMaxRecipients = 10;
// A number may have at most this many characters.
constexpr int kMaxNumberLength = 20;

// ";", ",", CR and LF divide the recipients.
PVDLG_API bool IsSeparator(QChar c);
// A stretch made only of "0123456789#*P+ " with at least one character other
// than a blank (a stretch of blanks is no number).
PVDLG_API bool IsPhoneNumberText(const QString& text);

// A stretch between separators and the separator that ends it (none at the end).
struct Token {
    int start = 0;
    int end = 0;
    QChar separator;
};
// Every stretch between separators, empty ones included.
PVDLG_API std::vector<Token> Tokens(const QString& text);
// The tokens that hold something other than blanks.
PVDLG_API int CountRecipients(const QString& text);

// The raw text after the shown text went from `before` to `after`: the changed
// stretch (after the common start and end) replaces the same stretch of the
// raw text, whose positions are the shown text's while the field has the focus.
PVDLG_API QString Splice(const QString& raw, const QString& before, const QString& after);

// The raw text as the focused field shows it: the password groups of every
// number masked, the length kept.
PVDLG_API QString Masked(const QString& raw);

// The raw text as the field shows it without the focus: a number as the name
// of the phonebook entry that has it (`nameOf`, blanks removed from the number
// first) or masked, any other token trimmed; each followed by its separator,
// and a blank after ";" and ",".
using NameLookup = std::function<std::optional<QString>(const std::string& number)>;
PVDLG_API QString UnfocusedText(const QString& raw, const NameLookup& nameOf);

// The index, from 0, of the recipient that holds the caret.
PVDLG_API int CountRecipientsBeforeCaret(const QString& text, int caret);
// The n-th recipient's stretch (runs of separators divide them); none when
// there are fewer.
PVDLG_API std::optional<std::pair<int, int>> RecipientRange(const QString& text, int n);

// The raw text with `number` appended ("; " in front unless it ends in ";",
// "," or a line end).
PVDLG_API QString Appended(const QString& raw, const QString& number);

} // namespace recipients
