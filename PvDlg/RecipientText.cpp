/*
 * Turns the recipient field's typed text into what the field shows and carries edits back. With
 * the focus, Masked shows the raw text at equal length, so Splice can apply a change of the shown
 * text at the same positions of the raw text. UnfocusedText changes lengths, so its result must
 * not go through Splice. Tokens keeps empty stretches so that texts can be rebuilt, while Runs
 * drops them to find the recipient at a caret.
 */
#include "PvDlg/RecipientText.h"

#include "PvLib/PvPassNumber.h"

namespace recipients {

namespace {

const QString kNumberCharacters = QStringLiteral("0123456789#*P+ ");

bool IsBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

// The runs of characters that are not separators, as [start, end).
std::vector<std::pair<int, int>> Runs(const QString& text)
{
    std::vector<std::pair<int, int>> runs;
    int i = 0;
    while (i < text.size()) {
        if (IsSeparator(text[i])) {
            ++i;
            continue;
        }
        const int start = i;
        while (i < text.size() && !IsSeparator(text[i]))
            ++i;
        runs.emplace_back(start, i);
    }
    return runs;
}

QString MaskedNumber(const QString& number)
{
    // A number text is ASCII, so the mask keeps its length.
    return QString::fromLatin1(CPvPassNumber::Convert(number.toStdString()));
}

} // namespace

bool IsSeparator(QChar c)
{
    return c == u';' || c == u',' || c == u'\r' || c == u'\n';
}

bool IsPhoneNumberText(const QString& text)
{
    if (IsBlank(text))
        return false;
    for (QChar c : text)
        if (!kNumberCharacters.contains(c))
            return false;
    return true;
}

std::vector<Token> Tokens(const QString& text)
{
    // "1;;2" gives [0,1), the empty [2,2) and [3,4), the last with a null separator. A separator
    // at the very end adds no empty token after it, and an empty text gives none.
    std::vector<Token> tokens;
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (IsSeparator(text[i])) {
            tokens.push_back({start, i, text[i]});
            start = i + 1;
        }
    }
    if (start < text.size())
        tokens.push_back({start, static_cast<int>(text.size()), QChar()});
    return tokens;
}

int CountRecipients(const QString& text)
{
    int count = 0;
    for (const Token& t : Tokens(text))
        if (!IsBlank(text.mid(t.start, t.end - t.start)))
            ++count;
    return count;
}

QString Splice(const QString& raw, const QString& before, const QString& after)
{
    if (before == after)
        return raw;
    const int shorter = static_cast<int>(std::min(before.size(), after.size()));
    int i = 0;
    while (i < shorter && before[i] == after[i])
        ++i;
    int c = static_cast<int>(before.size());
    int e = static_cast<int>(after.size());
    if (before.size() > i) {
        // Stopping at i keeps the common end from overlapping the common start. "010;011" changed
        // to "010;5;011" gives i = 4, c = 4 and e = 6, so "5;" goes into the raw text at 4 and
        // nothing is removed.
        while (e > i && c > i && after[e - 1] == before[c - 1]) {
            --e;
            --c;
        }
    }
    // The raw text has the shown text's positions; a raw text that drifted
    // (it never should) is kept whole rather than cut at a wrong place.
    if (c > raw.size())
        return raw;
    return raw.left(i) + after.mid(i, e - i) + raw.mid(c);
}

QString Masked(const QString& raw)
{
    QString shown = raw;
    // The positions come from raw but are used on shown, which works only while each mask is as
    // long as its number.
    for (const Token& t : Tokens(raw)) {
        const QString token = raw.mid(t.start, t.end - t.start);
        if (IsPhoneNumberText(token))
            shown.replace(t.start, token.size(), MaskedNumber(token));
    }
    return shown;
}

QString UnfocusedText(const QString& raw, const NameLookup& nameOf)
{
    QString shown;
    for (const Token& t : Tokens(raw)) {
        const QString token = raw.mid(t.start, t.end - t.start);
        if (IsPhoneNumberText(token)) {
            QString number = token;
            number.remove(u' ');
            // An empty nameOf is allowed and leaves every number masked.
            const std::optional<QString> name = nameOf ? nameOf(number.toStdString()) : std::nullopt;
            shown += name ? *name : MaskedNumber(number);
        } else {
            shown += token.trimmed();
        }
        if (!t.separator.isNull()) {
            shown += t.separator;
            if (t.separator == u';' || t.separator == u',')
                shown += u' ';
        }
    }
    return shown;
}

int CountRecipientsBeforeCaret(const QString& text, int caret)
{
    // The recipient of a caret in the separators after one is that one.
    int started = 0;
    // A caret right at a run's start still counts for the run before: in "1;2" carets 0 to 2 give
    // 0 and caret 3 gives 1.
    for (const auto& run : Runs(text))
        if (run.first < caret)
            ++started;
    return std::max(0, started - 1);
}

std::optional<std::pair<int, int>> RecipientRange(const QString& text, int n)
{
    // Uses the same runs as CountRecipientsBeforeCaret, so its index fits here; a run of blanks
    // has an index too, though CountRecipients skips it.
    const auto runs = Runs(text);
    if (n < 0 || n >= static_cast<int>(runs.size()))
        return std::nullopt;
    return runs[static_cast<size_t>(n)];
}

QString Appended(const QString& raw, const QString& number)
{
    QString text = raw;
    if (!text.isEmpty() && text.back() != u';' && text.back() != u'\n' && text.back() != u',')
        text += QStringLiteral("; ");
    return text + number;
}

} // namespace recipients
