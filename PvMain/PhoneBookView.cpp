/*
 * Supplies the phonebook's share of the list view: which entries to load, the text and icon of a
 * cell, the sort keys, the detail line and the printed block. The base class calls these overrides
 * when it fills, sorts and prints. The column index ties the column table, the cell texts and the
 * sort keys together, so a column has to be moved in each of them at once. Phone numbers are
 * masked in the list, but are sorted and printed as stored.
 */
#include "PvMain/PhoneBookView.h"

#include "PvMain/TwipsPainter.h"
#include "PvMain/ViewTexts.h"

#include "Platform/Ui/Text.h"
#include "PvData/DataInterface.h"
#include "PvData/Document.h"
#include "Resources/TextIds.h"

namespace {

// A row gives the header text, the alignment (2 centres, 0 is left), the default width and the
// sort type. Its position is the index that FillDispInfo, GetSortText and the saved widths use.
// Text 0 leaves the header empty.
const std::vector<PvListColumn> kColumns = {
    {0, 0, 60, SORT_STORAGE},      {28739, 2, 60, SORT_NUMBER},  {28740, 0, 100, SORT_TEXT},
    {28741, 0, 120, SORT_TEXT},    {28742, 0, 120, SORT_TEXT},   {28743, 0, 120, SORT_TEXT},
    {28744, 0, 120, SORT_TEXT},    {28745, 0, 120, SORT_TEXT},   {28746, 0, 120, SORT_TEXT},
    {28747, 0, 120, SORT_TEXT},    {28748, 0, 120, SORT_TEXT},
};

const std::vector<UINT> kHidden = {40971, 40972, 41016, 41017, 41018};

// The number of a number column (3 to 7) as stored.
const std::string& NumberOf(const CPhonebookItem& e, int column)
{
    // A column outside 3 to 7 would get the same number as column 7, so callers check the range
    // first.
    switch (column) {
    case 3: return e.GetPhone();
    case 4: return e.GetHome();
    case 5: return e.GetOffice();
    case 6: return e.GetFax();
    default: return e.GetOther();
    }
}

QString Trimmed(const std::string& utf8)
{
    return ui::ToQ(utf8).trimmed();
}

} // namespace

// Create is called here and not in the base constructor, because it uses virtual methods such as
// LoadIcons, which reach this class only once the base part is built.
CPhoneBookView::CPhoneBookView(QWidget* parent)
    : CPvListView("PhoneBook", kMenuId, StoreKinds(3), kColumns, kHidden, parent)
{
    Create();
}

void CPhoneBookView::GetDocData(int mask, std::vector<CPvItem*>& items) const
{
    // Without a document the list is left as it came, so the view is simply empty.
    if (CPvDoc* doc = CPvDoc::GetInstance())
        doc->GetPhonebookData(static_cast<STORAGE>(mask), items);
}

bool CPhoneBookView::GetDetailText(int kind, QString& text)
{
    // Kind 0 counts the rows now in the model, so its number follows the last fill.
    if (kind == 0)
        return KindDetail(textid::IDS_DETAIL_PHONEBOOK, kind, {Model().rowCount()}, text);
    if (kind == 1 || kind == 2) {
        // From what the load cached: no new question to the phone.
        STORAGE_INFO info{};
        GetPboStorageInfo(kind == 1 ? STORAGE_PHONE : STORAGE_SIM, info, false);
        return KindDetail(textid::IDS_DETAIL_PHONEBOOK, kind,
                          {static_cast<long>(info.used), static_cast<long>(info.total)}, text);
    }
    return KindDetail(textid::IDS_DETAIL_PHONEBOOK, kind, {}, text);
}

void CPhoneBookView::FillDispInfo(LVDispInfo& info)
{
    const auto& e = static_cast<const CPhonebookItem&>(*info.item);
    switch (info.column) {
    case 0:
        info.text = StorageTextOf(e);
        // An index into the icons of LoadIcons, so both must keep the order PC, phone, SIM.
        info.image = e.GetStorage() == STORAGE_PHONE ? 1 : e.GetStorage() == STORAGE_SIM ? 2 : 0;
        break;
    case 1: info.text = QString::number(e.PeekID()); break;
    case 2: info.text = NameOrNoName(e.GetName()); break;
    case 3: case 4: case 5: case 6: case 7: info.text = MaskedNumber(NumberOf(e, info.column)); break;
    case 8: info.text = ui::ToQ(e.GetEmail()); break;
    case 9: info.text = Trimmed(e.GetURL()); break;
    case 10: info.text = OneLine(e.GetMemo()); break;
    default: break;
    }
}

std::string CPhoneBookView::GetSortText(CPvItem& item, int column) const
{
    const auto& e = static_cast<const CPhonebookItem&>(item);
    switch (column) {
    case 2: return e.GetName();
    case 3: case 4: case 5: case 6: case 7: return NumberOf(e, column);   // as stored, not masked
    case 8: return e.GetEmail();
    case 9: return e.GetURL();
    case 10: return e.GetMemo();
    default: return {};
    }
}

// Here y falls down the page: the name stands at y + 720, the eight values run from y + 250 to y -
// 1500, and the closing line is at y - 1750.
void CPhoneBookView::PrintEntry(CTwipsPainter& p, CPvItem& item, int y)
{
    const auto& e = static_cast<const CPhonebookItem&>(item);
    p.Bullet(800, 930, y + 585);
    p.Text(1100, y + 720, NameOrNoName(e.GetName()), CTwipsPainter::kHeading);
    p.TextRightAligned(10500, y + 650, PrintStorageName(e), CTwipsPainter::kLabel);
    p.Line(800, y + 360, 10600);
    // The order must match the consecutive label texts, 28741 for the first value up to 28748 for
    // the memo.
    const QString values[8] = {ui::ToQ(e.GetPhone()),  ui::ToQ(e.GetHome()), ui::ToQ(e.GetOffice()),
                               ui::ToQ(e.GetFax()),    ui::ToQ(e.GetOther()), ui::ToQ(e.GetEmail()),
                               ui::ToQ(e.GetURL()),    OneLine(e.GetMemo())};
    for (int i = 0; i < 8; ++i) {
        const int ly = y + 250 - 250 * i;
        p.Text(1000, ly, ui::ResText(28741 + i), CTwipsPainter::kLabel);
        p.TextElided(3000, ly, 10600, values[i], CTwipsPainter::kValue);
    }
    p.Line(800, y - 1750, 10600);
}
