/*
 * Supplies the organizer's rows to the shared list view and moves or copies its entries between
 * stores. Four item types share one list, and ItemKind turns each into an index from 0 to 3 that
 * selects its name, its transfer group and its print layout. The FillDispInfo and GetSort
 * functions read the same small helpers, so what is shown and what is sorted stay close, with a
 * few deliberate differences. Paste and drop both collect pairs of item and key and end in
 * Transfer, which holds m_busy while it works. Past, today and future are judged against one
 * replaceable clock.
 */
#include "PvMain/OrganizerView.h"

#include "PvMain/TwipsPainter.h"
#include "PvMain/ViewTexts.h"

#include "Platform/Ui/JobRunner.h"
#include "Platform/Ui/Text.h"
#include "Platform/Win/MessageBox.h"
#include "PvData/Document.h"
#include "PvLib/PvDragMessages.h"
#include "PvLib/SkinProgress.h"
#include "Resources/TextIds.h"

#include <QApplication>

namespace {

// The last field picks the sort function: column 2 sorts through GetSortNumber, column 3 through
// GetSortDate, and the SORT_TEXT columns through GetSortText. Column numbers in those functions
// and in FillDispInfo are positions in this table, so reordering it means changing them too.
const std::vector<PvListColumn> kColumns = {
    {0, 0, 60, SORT_STORAGE},   {28749, 0, 60, SORT_TEXT},  {28739, 2, 100, SORT_NUMBER}, {28750, 0, 120, SORT_DATE},
    {28752, 2, 120, SORT_TEXT}, {28753, 0, 120, SORT_TEXT}, {28748, 0, 120, SORT_TEXT},
};

const std::vector<UINT> kHidden = {40970, 40971, 41016, 41017, 41018};

// Paste and drop go in this order of kinds.
constexpr int kGroupOrder[4] = {0, 3, 2, 1};

constexpr const char* kPrintDate = "%Y-%m-%d %a %H:%M";

// The function-local static is shared by all organizer views, and is built on the first call.
std::function<COleDateTime()>& Clock()
{
    static std::function<COleDateTime()> clock = [] { return COleDateTime::GetCurrentTime(); };
    return clock;
}

// To-do entries are tested first because the static_cast below is unchecked: whatever is not a
// to-do must really be a COrganizerItem. MemoOf and ItemDate rely on the same rule.
bool AlarmOf(const CPvItem& item)
{
    if (const auto* todo = dynamic_cast<const CToDoListItem*>(&item))
        return todo->GetAlarmFlag();
    return static_cast<const COrganizerItem&>(item).GetAlarmFlag();
}

const std::string& MemoOf(const CPvItem& item)
{
    if (const auto* todo = dynamic_cast<const CToDoListItem*>(&item))
        return todo->GetMemo();
    return static_cast<const COrganizerItem&>(item).GetMemo();
}

} // namespace

COrganizerView::COrganizerView(QWidget* parent)
    : CPvListView("Organizer", kMenuId, StoreKinds(2), kColumns, kHidden, parent)
{
    Create();
    LoadTexts();
}

void COrganizerView::SetClock(std::function<COleDateTime()> clock)
{
    // An empty function puts the system time back, so Clock() can be called without a test.
    Clock() = clock ? std::move(clock) : [] { return COleDateTime::GetCurrentTime(); };
}

void COrganizerView::LoadTexts()
{
    // The four name ids must be consecutive and in the order of ItemKind, since its result indexes
    // m_kindNames.
    for (int i = 0; i < 4; ++i)
        m_kindNames[i] = ui::ResText(textid::IDS_KIND_SCHEDULE + i);
    m_alarm[0] = ui::ResText(textid::IDS_ALARM_OFF);
    m_alarm[1] = ui::ResText(textid::IDS_ALARM_ON);
    CPvListView::LoadTexts();
}

// Gives -1 for a foreign kind; callers must test for it before using the result as an index.
int COrganizerView::ItemKind(const CPvItem& item)
{
    switch (item.GetKind()) {
    case PVDATA_SCHEDULE: return 0;
    case PVDATA_ANNIVERSARY: return 1;
    case PVDATA_RESERVEDCALL: return 2;
    case PVDATA_TODO: return 3;
    default: return -1;
    }
}

COleDateTime COrganizerView::ItemDate(const CPvItem& item)
{
    if (const auto* todo = dynamic_cast<const CToDoListItem*>(&item))
        return todo->GetWriteDate();
    return static_cast<const COrganizerItem&>(item).GetDate();
}

// Compares by calendar day first, then by time. With now at 15:00 on the 10th, 09:00 on the 10th
// gives 0, 00:30 on the 11th gives 1 and 23:59 on the 9th gives -1. An invalid date counts as
// past.
int COrganizerView::DateAgainstToday(const COleDateTime& date, const COleDateTime& now)
{
    if (date.GetStatus() != COleDateTime::valid)
        return -1;
    if (date.GetYear() == now.GetYear() && date.GetMonth() == now.GetMonth() && date.GetDay() == now.GetDay())
        return 0;
    return now < date ? 1 : -1;
}

// Without a document the vector is left as it came, so GetDetailText then counts zero of
// everything.
void COrganizerView::GetDocData(int mask, std::vector<CPvItem*>& items) const
{
    if (CPvDoc* doc = CPvDoc::GetInstance())
        doc->GetOrganizerData(static_cast<STORAGE>(mask), items);
}

bool COrganizerView::GetDetailText(int kind, QString& text)
{
    // Only schedules and anniversaries get the day counts; other kinds pass an empty list of
    // numbers.
    if (kind != 0 && kind != 1)
        return KindDetail(textid::IDS_DETAIL_ORGANIZER, kind, {}, text);
    std::vector<CPvItem*> items;
    GetDocData(KindToStorage(kind), items);
    // Read once, so that all items are counted against the same moment even if midnight passes
    // during the loop.
    const COleDateTime now = Clock()();
    int today = 0, past = 0, future = 0;
    for (CPvItem* item : items) {
        const int d = DateAgainstToday(ItemDate(*item), now);
        (d == 0 ? today : d > 0 ? future : past)++;
    }
    return KindDetail(textid::IDS_DETAIL_ORGANIZER, kind, {today, past, future}, text);
}

// A reserved call shows its name, else its masked number, else the no-name text if noName asks for
// it. The flag has no effect on the other types.
QString COrganizerView::Column5(const CPvItem& item, bool noName) const
{
    if (const auto* call = dynamic_cast<const CReservedCallItem*>(&item)) {
        if (!call->GetName().empty())
            return ui::ToQ(call->GetName());
        if (!call->GetPhone().empty())
            return MaskedNumber(call->GetPhone());
        return noName ? ui::ResText(textid::IDS_NO_NAME) : QString();
    }
    if (const auto* todo = dynamic_cast<const CToDoListItem*>(&item))
        return ui::ToQ(todo->GetSubject());
    if (const auto* note = dynamic_cast<const COrganizerNoteItem*>(&item))
        return ui::ToQ(note->GetSubject());
    return {};
}

void COrganizerView::FillDispInfo(LVDispInfo& info)
{
    const CPvItem& item = *info.item;
    const int kind = ItemKind(item);
    switch (info.column) {
    case 0:
        info.text = StorageTextOf(item);
        // Shifts -1, 0 and 1 to the image indexes 0 for past, 1 for today and 2 for future.
        info.image = DateAgainstToday(ItemDate(item), Clock()()) + 1;
        break;
    case 1: info.text = kind >= 0 ? m_kindNames[kind] : QString(); break;
    case 2: info.text = QString::number(item.PeekID()); break;
    case 3: info.text = ui::ToQ(DateText(ItemDate(item), LISTDATE_DATE | LISTDATE_DAYNAME)); break;
    case 4: info.text = m_alarm[AlarmOf(item) ? 1 : 0]; break;
    case 5: info.text = Column5(item, true); break;
    case 6: info.text = OneLine(MemoOf(item)); break;
    default: break;
    }
}

long COrganizerView::GetSortNumber(CPvItem& item, int column) const
{
    return column == 2 ? item.PeekID() : 0;
}

std::string COrganizerView::GetSortText(CPvItem& item, int column) const
{
    const int kind = ItemKind(item);
    switch (column) {
    case 1: return kind >= 0 ? ui::FromQ(m_kindNames[kind]) : std::string();
    case 4: return ui::FromQ(m_alarm[AlarmOf(item) ? 1 : 0]);
    case 5: return ui::FromQ(Column5(item, false));   // without the no-name text
    // Column 6 sorts by the whole memo, while the list shows it through OneLine.
    default: return MemoOf(item);
    }
}

COleDateTime COrganizerView::GetSortDate(CPvItem& item, int) const
{
    return ItemDate(item);
}

// Sorts the entries into one group per kind and runs the groups in kGroupOrder. Each group has its
// own status text and its own error handling, so a failure in one does not stop the next.
void COrganizerView::Transfer(const std::vector<std::pair<CPvItem*, ItemKey>>& items, STORAGE target, bool copying,
                              UINT progressText, UINT doneText, UINT failedText, UINT fullText)
{
    std::vector<std::pair<CPvItem*, ItemKey>> groups[4];
    size_t total = 0;
    for (const auto& entry : items) {
        // Entries that are no longer live, or of a foreign kind, are dropped here and do not count
        // towards the progress total.
        CPvItem* item = Live(entry.first, entry.second);
        const int kind = item ? ItemKind(*item) : -1;
        if (kind < 0)
            continue;
        groups[kind].push_back(entry);
        ++total;
    }
    // Set before any painting is pumped, so that a drop arriving meanwhile is turned away by
    // OnDropItems.
    m_busy = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    {
        // The inner block destroys the progress window before the cursor is restored and
        // EndOperation runs. The range is at least 1 even when no entry was left.
        CSkinProgress progress(ui::ResText(progressText), qMax<int>(static_cast<int>(total), 1), 1, 0,
                               kProgressWidth);
        for (int kind : kGroupOrder) {
            const auto& group = groups[kind];
            if (group.empty())
                continue;
            bool failed = false;
            size_t done = 0;
            try {
                for (; done < group.size(); ++done) {
                    // Looked up again just before use, because an entry may have gone since the
                    // grouping. A lost one marks the group as failed but the loop goes on.
                    CPvItem* item = Live(group[done].first, group[done].second);
                    CPvItem* result = item ? (copying ? RunCopy(item, target) : RunMove(item, target)) : nullptr;
                    if (!result)
                        failed = true;   // nothing arrived: not counted as pasted
                    progress.StepIt();
                    ui::PumpPaint();
                }
                Status(failed ? failedText : doneText);
            } catch (const _gsm_error& e) {
                if (IsStoreFull(e.GetErrorCode()))
                    Box(fullText, MB_OK | MB_ICONINFORMATION, m_kindNames[kind]);
                // The throwing item has not stepped the bar yet. With five items and a throw at
                // the third, done is 2 after two steps; the loop then runs for 3, 4 and 5, which
                // makes five.
                Status(failedText);
                // The group's remaining items are passed over.
                for (++done; done <= group.size(); ++done)
                    progress.StepIt();
            }
        }
    }
    QApplication::restoreOverrideCursor();
    // Applies to a drop that moves as well as to a cut and paste, and also when some items failed.
    if (!copying)
        m_cutList.clear();
    EndOperation();
}

void COrganizerView::OnPaste()
{
    if (!CanPaste())
        return;
    // The copy list wins if both lists hold entries.
    const bool copying = !m_copyList.empty();
    // Taken by value, as Transfer receives a reference and clears m_cutList itself.
    const auto items = copying ? m_copyList : m_cutList;
    Transfer(items, KindToStorage(GetCurrentKind()), copying,
             copying ? textid::IDS_PROGRESS_PASTE_COPY : textid::IDS_PROGRESS_PASTE_MOVE,
             copying ? textid::IDS_PASTE_COPIED : textid::IDS_PASTE_MOVED,
             copying ? textid::IDS_PASTE_COPY_FAILED : textid::IDS_PASTE_MOVE_FAILED, textid::IDS_PASTE_STORE_FULL);
}

void COrganizerView::OnDropItems(int kind, int operation)
{
    if (m_busy)
        return;
    // Any operation other than kDropCopy is carried out as a move.
    const bool copying = operation == kDropCopy;
    std::vector<std::pair<CPvItem*, ItemKey>> items;
    for (const auto& row : SelectedRows())
        items.emplace_back(row.item, row.key);
    Transfer(items, KindToStorage(kind), copying,
             copying ? textid::IDS_PROGRESS_DROP_COPY : textid::IDS_PROGRESS_DROP_MOVE,
             copying ? textid::IDS_DROP_COPIED : textid::IDS_DROP_MOVED,
             copying ? textid::IDS_DROP_COPY_FAILED : textid::IDS_DROP_MOVE_FAILED, textid::IDS_STORE_FULL);
}

// Lays one entry out around y, from the heading at y + 970 to the closing line at y - 800. The
// label loop gives rows at y + 500, 250, 0, -250 and -500, and the values below must keep to those
// rows.
void COrganizerView::PrintEntry(CTwipsPainter& p, CPvItem& item, int y)
{
    const int kind = ItemKind(item);
    p.Bullet(800, 930, y + 835);
    p.Line(800, y + 600, 10600);
    p.Text(1100, y + 970, ui::ToQ(ItemDate(item).Format(kPrintDate)), CTwipsPainter::kHeading);
    p.TextRightAligned(10500, y + 900, PrintStorageName(item), CTwipsPainter::kLabel);
    const UINT labels[5] = {28749, 28752, 28844, 28753, 28748};
    for (int i = 0; i < 5; ++i)
        p.Text(1000, y + 500 - 250 * i, ui::ResText(labels[i]), CTwipsPainter::kLabel);
    p.Text(2200, y + 500, kind >= 0 ? m_kindNames[kind] : QString(), CTwipsPainter::kValue);
    p.Text(2200, y + 250, m_alarm[AlarmOf(item) ? 1 : 0], CTwipsPainter::kValue);
    // A to-do is not a COrganizerItem and has no alarm time to read here, so its value stays blank
    // beside the label.
    if (kind != 3)
        p.Text(2200, y, ui::ToQ(static_cast<const COrganizerItem&>(item).GetAlarmTime().Format("%H:%M")),
               CTwipsPainter::kValue);
    // Print differs from the list for a reserved call: the number is printed as stored, without
    // the name or the masking of Column5.
    QString subject;
    if (const auto* call = dynamic_cast<const CReservedCallItem*>(&item))
        subject = ui::ToQ(call->GetPhone());
    else
        subject = Column5(item, false);
    p.Text(2200, y - 250, subject, CTwipsPainter::kValue);
    p.TextElided(2200, y - 510, 10200, PrintableText(ui::ToQ(MemoOf(item)), 80), CTwipsPainter::kValue);
    p.Line(800, y - 800, 10600);
}
