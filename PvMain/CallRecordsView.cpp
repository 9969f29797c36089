/*
 * Lists, prints and deletes the phone's call records. The kind chosen in the list becomes a mask
 * of call types that goes to the document, and the records that come back are turned into cell
 * texts, sort keys and printed entries. The call type names are loaded with the other texts and
 * shared by the list, the sorting and the print. Deleting goes one of two ways by phone model: the
 * base view's own way, or a reduced list with one row for each number and type.
 */
#include "PvMain/CallRecordsView.h"

#include "PvMain/PhoneValues.h"
#include "PvMain/TwipsPainter.h"
#include "PvMain/ViewTexts.h"

#include "Platform/Ui/Text.h"
#include "Platform/Win/MessageBox.h"
#include "PvData/DataInterface.h"
#include "PvData/Document.h"
#include "Resources/TextIds.h"

#include <algorithm>

namespace {

const std::vector<PvListKind> kKinds = {
    {28736, 2873, 2874},
    {28737, 2879, 2880},
    {28738, 2871, 2872},
};

// A column's position here is the number that FillDispInfo and GetSortText test, so moving or
// adding a column means changing both. The sort type decides the key: column 3 sorts by date,
// columns 2, 4 and 5 by text.
const std::vector<PvListColumn> kColumns = {
    {0, 0, 60, SORT_CALLTYPE},  {28754, 2, 60, SORT_NUMBER}, {28755, 0, 80, SORT_TEXT},
    {28750, 0, 150, SORT_DATE}, {28741, 0, 120, SORT_TEXT},  {28740, 0, 120, SORT_TEXT},
};

const std::vector<UINT> kHidden = {40970, 40971, 40972, 41016, 41017, 41018};

constexpr MODELID kOneRecordModels[] = {
    MODELID_B100, MODELID_B120, MODELID_B150, MODELID_B200, MODELID_B220, MODELID_B300,
    MODELID_B320, MODELID_B350, MODELID_B400, MODELID_C100, MODELID_C120, MODELID_C220,
    MODELID_C250, MODELID_C300, MODELID_C320, MODELID_C350, MODELID_C400, MODELID_D100,
};

constexpr const char* kPrintDate = "%Y-%m-%d %a %H:%M";

// The call-time pattern of the data library's date and time form (flags 3),
// from the date type the frame took at online time.
std::string CallTimePattern(int t)
{
    // Types 1 to 3 use the 24-hour clock and 4 to 6 the 12-hour one with the same three date
    // orders. Type 4 gives "%y/%m/%d %I:%M %p"; type 0 falls through both tests to "%d/%m/%y
    // %H:%M".
    std::string date = (t == 1 || t == 4) ? "%y/%m/%d" : (t == 3 || t == 6) ? "%m/%d/%y" : "%d/%m/%y";
    return date + ((t >= 4 && t <= 6) ? " %I:%M %p" : " %H:%M");
}

int CallMask(int kind)
{
    switch (kind) {
    case 0: return PVCALL_1;
    case 1: return PVCALL_2;
    case 2: return PVCALL_3;
    // Kind -1, the list of all calls, comes here and gets the three types joined in one mask.
    default: return PVCALL_1 | PVCALL_2 | PVCALL_3;
    }
}

} // namespace

CCallRecordsView::CCallRecordsView(QWidget* parent)
    : CPvListView("CallRecords", kMenuId, kKinds, kColumns, kHidden, parent)
{
    // LoadTexts is virtual, but called from this constructor it runs this class's version, because
    // the object already has this type here. A call from the base constructor would reach the base
    // version and leave the type names empty.
    Create();
    LoadTexts();
}

void CCallRecordsView::LoadTexts()
{
    // The index order is fixed by TypeName, which maps PVCALL_1 to 0, PVCALL_2 to 1 and whatever
    // else to 2.
    m_typeNames[0] = ui::ResText(textid::IDS_CALL_TYPE_MISSED);
    m_typeNames[1] = ui::ResText(textid::IDS_CALL_TYPE_RECEIVED);
    m_typeNames[2] = ui::ResText(textid::IDS_CALL_TYPE_DIALLED);
    CPvListView::LoadTexts();
}

bool CCallRecordsView::KeepsOneRecordPerNumber(MODELID model)
{
    return std::find(std::begin(kOneRecordModels), std::end(kOneRecordModels), model) != std::end(kOneRecordModels);
}

QString CCallRecordsView::TypeName(const CPvItem& item) const
{
    const PVCALLTYPE type = static_cast<const CCallRecordsItem&>(item).GetType();
    return m_typeNames[type == PVCALL_1 ? 0 : type == PVCALL_2 ? 1 : 2];
}

void CCallRecordsView::GetDocData(int mask, std::vector<CPvItem*>& items) const
{
    // With no document the vector stays as it was passed, so an empty one gives an empty list and
    // not an error.
    if (CPvDoc* doc = CPvDoc::GetInstance())
        doc->GetCallRecordsData(mask, items);
}

void CCallRecordsView::GetItems(std::vector<CPvItem*>& items) const
{
    GetDocData(CallMask(GetCurrentKind()), items);
}

void CCallRecordsView::GetPrintItems(std::vector<CPvItem*>& items) const
{
    // The print takes all three call types whatever kind the list shows at the moment.
    GetDocData(PVCALL_1 | PVCALL_2 | PVCALL_3, items);
}

bool CCallRecordsView::GetDetailText(int kind, QString& text)
{
    if (kind == 1 || kind == 2) {
        CALL_TIME time{};
        GetCallTime(time, false);   // the cached answer; zeros when there is none
        const long seconds = kind == 1 ? time.time3 : time.time2;
        // The duration is split into hours, minutes and seconds: 3725 seconds become 1, 2 and 5.
        return KindDetail(textid::IDS_DETAIL_CALL_RECORDS, kind, {seconds / 3600, seconds / 60 % 60, seconds % 60},
                          text);
    }
    if (kind == -1) {
        CALL_STORAGE_INFO info{};
        GetCallStorageInfo(info, false);
        std::string line;
        // When the text has no such line the caller's text stays untouched and false is returned.
        if (!KindLine(textid::IDS_DETAIL_CALL_RECORDS, -1, line))
            return false;
        // Line 0 carries the three counts.
        text = ui::FormatQText(line, {static_cast<long>(info.used1), static_cast<long>(info.used2),
                                      static_cast<long>(info.used3)});
        return true;
    }
    return KindDetail(textid::IDS_DETAIL_CALL_RECORDS, kind, {}, text);
}

void CCallRecordsView::FillDispInfo(LVDispInfo& info)
{
    // static_cast makes no check at run time, so each row has to be a CCallRecordsItem; GetDocData
    // is where the rows come from.
    const auto& r = static_cast<const CCallRecordsItem&>(*info.item);
    switch (info.column) {
    case 0:
        info.text = StorageText(STORAGE_PHONE);
        info.image = 0;
        break;
    case 1: info.text = QString::number(r.PeekID()); break;
    case 2: info.text = TypeName(r); break;
    case 3: info.text = ui::ToQ(r.GetTime().Format(CallTimePattern(GetPhoneValues().DateType()).c_str())); break;
    // The masking is for the list alone: GetSortText, FirstPerNumberAndType and PrintEntry work
    // with the number as it is stored.
    case 4: info.text = MaskedNumber(r.GetPhone()); break;
    case 5: info.text = NameOrNoName(r.GetName()); break;
    default: break;
    }
}

std::string CCallRecordsView::GetSortText(CPvItem& item, int column) const
{
    const auto& r = static_cast<const CCallRecordsItem&>(item);
    // Types sort by their displayed names, so their order changes with the language of the texts.
    if (column == 2)
        return ui::FromQ(TypeName(r));
    if (column == 4)
        return r.GetPhone();
    // Column 5 ends here with the stored name, so a record without a name sorts as an empty text
    // and not under the words shown in its cell.
    return r.GetName();
}

COleDateTime CCallRecordsView::GetSortDate(CPvItem& item, int) const
{
    return static_cast<const CCallRecordsItem&>(item).GetTime();
}

std::vector<CPvListModel::Row> CCallRecordsView::FirstPerNumberAndType(const std::vector<CPvListModel::Row>& rows)
{
    std::vector<CPvListModel::Row> kept;
    for (const auto& row : rows) {
        const auto& r = static_cast<const CCallRecordsItem&>(*row.item);
        // Each row is compared with the rows already kept. Missed A, missed B, missed A, received
        // A keeps the first, second and fourth, since type and number must both match. Two
        // spellings of one number count as different.
        const bool seen = std::any_of(kept.begin(), kept.end(), [&](const CPvListModel::Row& k) {
            const auto& o = static_cast<const CCallRecordsItem&>(*k.item);
            return o.GetType() == r.GetType() && o.GetPhone() == r.GetPhone();
        });
        if (!seen)
            kept.push_back(row);
    }
    return kept;
}

void CCallRecordsView::DeleteOnePerNumber(const std::vector<CPvListModel::Row>& rows, UINT progressText)
{
    // The phone takes every record of the number with the first one deleted,
    // so only the first of each number and type is asked for; the list is
    // filled again after each delete.
    bool ok = false;
    // Both delete commands return at once while m_busy is set, so it must be set before the first
    // delete reaches the phone.
    m_busy = true;
    try {
        ok = DeleteRows(FirstPerNumberAndType(rows), progressText, nullptr, nullptr, true);
    } catch (const _gsm_error&) {
        // A phone error becomes an ordinary failure here, so the status text and EndOperation
        // still follow.
        ok = false;
    }
    Status(ok ? textid::IDS_DELETED : textid::IDS_DELETE_FAILED);
    EndOperation();
}

void CCallRecordsView::OnDeleteSelected()
{
    // The model is asked at each delete because another phone may be connected since the last one.
    // Models outside the table take the base view's way, with a refresh after it.
    if (!KeepsOneRecordPerNumber(GetPhoneValues().modelId)) {
        CPvListView::OnDeleteSelected();
        OnUpdate();
        return;
    }
    if (m_busy || GetSelectedCount() == 0)
        return;
    if (Box(textid::IDS_DELETE_SELECTED_QUESTION, MB_YESNO | MB_ICONINFORMATION) != IDYES)
        return;
    // This comes after the question, so answering No leaves the cut and copied items in place.
    ClearClipboard();
    DeleteOnePerNumber(SelectedRows(), textid::IDS_PROGRESS_DELETING);
}

void CCallRecordsView::OnDeleteAll()
{
    if (!KeepsOneRecordPerNumber(GetPhoneValues().modelId)) {
        CPvListView::OnDeleteAll();
        OnUpdate();
        return;
    }
    if (m_busy || Model().rowCount() == 0)
        return;
    if (Box(textid::IDS_DELETE_ALL_QUESTION, MB_YESNO | MB_ICONINFORMATION) != IDYES)
        return;
    ClearClipboard();
    // DeleteOnePerNumber works from a vector of rows, and selecting everything makes SelectedRows
    // return the whole list.
    SelectAll();
    DeleteOnePerNumber(SelectedRows(), textid::IDS_PROGRESS_DELETING);
}

void CCallRecordsView::PrintEntry(CTwipsPainter& p, CPvItem& item, int y)
{
    const auto& r = static_cast<const CCallRecordsItem&>(item);
    // All positions are offsets from y, from the date at y + 470 to the closing line at y - 600.
    // That span of 1070 has to stay below EntrySpacing, 1700, or neighbouring entries would run
    // into each other.
    p.Bullet(800, 930, y + 335);
    p.Line(800, y + 100, 10600);
    p.Text(1000, y, ui::ResText(28846), CTwipsPainter::kLabel);
    p.Text(1000, y - 300, ui::ResText(28847), CTwipsPainter::kLabel);
    p.TextRightAligned(10500, y + 400, TypeName(r), CTwipsPainter::kLabel);
    p.Text(1100, y + 470, ui::ToQ(r.GetTime().Format(kPrintDate)), CTwipsPainter::kHeading);
    p.Text(2600, y, ui::ToQ(r.GetPhone()), CTwipsPainter::kValue);
    p.Text(2600, y - 300, ui::ToQ(r.GetName()), CTwipsPainter::kValue);
    p.Line(800, y - 600, 10600);
}
