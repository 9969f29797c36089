// What the CSV and the Access imports share.
#include "PvImportExport/IEProgress.h"

#include "Platform/Win/MessageBox.h"
#include "PvLib/LocaleText.h"
#include "Resources/TextIds.h"
#include "VLMGSMAPI/GsmBase.h"

#include <initializer_list>
#include <string>

namespace ieimport {

// This first message also opens the window when the controller's relay receives it, so a Progress
// should be made only once the work is sure to start.
Progress::Progress(HWND window, int rows) : m_window(window)
{
    SendMessage(m_window, WM_IEWAIT_SETRANGE, 0, rows);
}

// The number is the position reached so far, not a step to add.
void Progress::Done(int rows) const
{
    SendMessage(m_window, WM_IEWAIT_SETPOS, 0, rows);
}

void Progress::EndWithOk() const
{
    SendMessage(m_window, WM_COMMAND, IDOK, 0);
}

void Progress::EndWithDestroy() const
{
    SendMessage(m_window, WM_DESTROY, 0, 0);
}

void NewItems::Save(std::unique_ptr<CPvItem> item)
{
    bool saved = false;
    {
        // The inner block ends this scope before the held count is read below.
        CPvDataNoticeScope notices(m_notices);
        try {
            // Only a phone error is turned into a failed row; any other exception leaves the
            // method before the row is counted.
            saved = CPvItem::Save(item);
        } catch (const _gsm_error&) {
            saved = false;
        }
    }
    // Assigned and not added: m_notices lasts for the whole run, so its count is already the
    // running total.
    m_tally.unshown = m_notices.held;
    ++(saved ? m_tally.saved : m_tally.failed);
}

namespace {

// The text with each "%d" in turn replaced by the next value; a text of
// another shape is shown as it stands with the values behind it.
std::string FillCounts(const std::string& text, std::initializer_list<int> values)
{
    // With the values 3 and 1, "%d saved, %d failed" becomes "3 saved, 1 failed", and a plain
    // "Done" becomes "Done (3, 1)". When the values run out, a further "%d" is copied as it
    // stands.
    std::string out;
    auto next = values.begin();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 'd' && next != values.end()) {
            out += std::to_string(*next++);
            // Steps over the "d"; the loop's own increment passes the "%".
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    if (next != values.end()) {
        std::string rest;
        for (; next != values.end(); ++next)
            rest += (rest.empty() ? "" : ", ") + std::to_string(*next);
        out += " (" + rest + ")";
    }
    return out;
}

} // namespace

void ReportTally(const Tally& tally)
{
    std::string text;
    LoadLocaleString(text, textid::IDS_IE_IMPORT_TALLY);
    std::string shown = FillCounts(text, {tally.saved, tally.failed});
    if (tally.unshown > 0) {
        LoadLocaleString(text, textid::IDS_IE_NOTICES_NOT_SHOWN);
        shown += "\n" + FillCounts(text, {tally.unshown});
    }
    // A single failed row is enough to turn the information icon into a warning.
    MessageBox(NULL_HWND, shown, kApplicationName, MB_OK | (tally.failed ? MB_ICONWARNING : MB_ICONINFORMATION));
}

} // namespace ieimport
