/*
 * Shows the stored messages as rows of seven columns, counts them for the detail text and prints
 * them. GetDocData fetches the items from the document; FillDispInfo turns an item into a cell's
 * text and picture, while GetSortText and GetSortDate supply the keys for ordering. A message's
 * SMSTYPE decides its status name, its picture and whether the list shows a date. Type, column and
 * picture numbers are plain indexes into the tables here, so a table and the code that reads it
 * must change together.
 */
#include "PvMain/SMSView.h"

#include "PvMain/TwipsPainter.h"
#include "PvMain/ViewTexts.h"

#include "Platform/Ui/Text.h"
#include "PvData/DataInterface.h"
#include "PvData/Document.h"
#include "Resources/TextIds.h"

namespace {

// The position in this table is the column number that FillDispInfo and GetSortText switch on: 4
// is the phone number, 5 the date, 6 the message text. A column inserted in the middle shifts the
// cases after it.
const std::vector<PvListColumn> kColumns = {
    {0, 0, 60, SORT_STORAGE},   {28739, 2, 60, SORT_NUMBER}, {28749, 0, 100, SORT_TEXT}, {28740, 0, 120, SORT_TEXT},
    {28741, 0, 120, SORT_TEXT}, {28750, 0, 120, SORT_DATE},  {28751, 0, 120, SORT_TEXT},
};

const std::vector<UINT> kHidden = {40970, 40972};

// Indexed by SMSTYPE, so the order must follow that enumeration. LoadTexts and StatusName both
// repeat the length 9.
constexpr UINT kStatusTexts[9] = {28817, 28818, 28819, 28820, 29733, 29732, 29735, 29734, 28821};

// The date column shows the date of a received message, read or not: the
// phone gives one for those only.
bool ShowsDate(SMSTYPE type)
{
    return type == SMSTYPE_REC_UNREAD || type == SMSTYPE_REC_READ || type == SMSTYPE_PRO_UNREAD ||
           type == SMSTYPE_PRO_READ;
}

// The printouts' date form, as the organizer and call records print it.
constexpr const char* kPrintDate = "%Y-%m-%d %a %H:%M";

} // namespace

CSMSView::CSMSView(QWidget* parent) : CPvListView("SMS", kMenuId, StoreKinds(3), kColumns, kHidden, parent)
{
    // Done in this constructor's body because virtual calls made from the base constructor would
    // not yet reach the overrides of this class.
    Create();
    LoadTexts();
}

void CSMSView::LoadTexts()
{
    // The status names are loaded before the base call, so they are already current if that call
    // asks for row texts.
    for (int i = 0; i < 9; ++i)
        m_status[i] = ui::ResText(kStatusTexts[i]);
    CPvListView::LoadTexts();
}

QString CSMSView::StatusName(int status) const
{
    return status >= 0 && status < 9 ? m_status[status] : QString();
}

std::vector<UINT> CSMSView::LoadIcons() const
{
    // RowImage returns positions in this list, 0 to 12: an unread plain message gives 1 and so
    // 2897, an unread EMS item gives 5 and so 2869. Reordering the list means renumbering
    // RowImage.
    return {2894, 2897, 2895, 2898, 2867, 2869, 2868, 2870, 2899, 2997, 2999, 2998, 3000};
}

void CSMSView::GetDocData(int mask, std::vector<CPvItem*>& items) const
{
    // Without a document the vector stays as the caller passed it; GetDetailText then counts zero
    // messages.
    if (CPvDoc* doc = CPvDoc::GetInstance())
        doc->GetMsgServiceData(static_cast<STORAGE>(mask), items);
}

bool CSMSView::GetDetailText(int kind, QString& text)
{
    if (kind < 0 || kind > 2)
        return KindDetail(textid::IDS_DETAIL_SMS, kind, {}, text);
    const STORAGE storage = KindToStorage(kind);
    std::vector<CPvItem*> items;
    GetDocData(storage, items);
    int counts[4] = {0, 0, 0, 0};   // unread, read, unsent, sent; PRO counted with the others
    for (CPvItem* item : items) {
        const int type = static_cast<CSMSItem*>(item)->GetType();
        // Types 4 to 7 fold onto 0 to 3, so type 5 is counted with type 1 as read. Type 8 has no
        // counter, and the four sums can therefore be less than the number of items.
        if (type >= 0 && type < 8)
            ++counts[type % 4];
    }
    // Kind 0 passes four numbers; kinds 1 and 2 add the store's capacity as a fifth, so their
    // texts take one argument more.
    if (kind == 0)
        return KindDetail(textid::IDS_DETAIL_SMS, kind, {counts[0], counts[1], counts[2], counts[3]}, text);
    // Zeroed first, so the total reads 0 if the call fills nothing in.
    STORAGE_INFO info{};
    GetSmsStorageInfo(storage, info, false);   // from the cache: no question to the phone
    return KindDetail(textid::IDS_DETAIL_SMS, kind,
                      {counts[0], counts[1], counts[2], counts[3], static_cast<long>(info.total)}, text);
}

int CSMSView::RowImage(const CPvItem& item)
{
    const auto& m = static_cast<const CSMSItem&>(item);
    // EMS items are tested first, since the second switch would give them the plain pictures. A
    // WAP push takes 8 whatever its type, and types not named in this switch share 7.
    if (const auto* ems = dynamic_cast<const CEMSItem*>(&item)) {
        if (ems->IsWapPush())
            return 8;
        switch (m.GetType()) {
        case SMSTYPE_REC_READ: return 4;
        case SMSTYPE_REC_UNREAD: return 5;
        case SMSTYPE_STO_SENT: return 6;
        default: return 7;
        }
    }
    switch (m.GetType()) {
    case SMSTYPE_REC_UNREAD: return 1;
    case SMSTYPE_REC_READ: return 0;
    case SMSTYPE_STO_UNSENT: return 3;
    case SMSTYPE_STO_SENT: return 2;
    case SMSTYPE_PRO_UNREAD: return 10;
    case SMSTYPE_PRO_READ: return 9;
    case SMSTYPE_PRO_SENT: return 11;
    default: return 12;
    }
}

void CSMSView::FillDispInfo(LVDispInfo& info)
{
    const auto& m = static_cast<const CSMSItem&>(*info.item);
    switch (info.column) {
    case 0:
        info.text = StorageTextOf(m);
        info.image = RowImage(m);
        break;
    case 1: info.text = QString::number(m.PeekID()); break;
    case 2: info.text = StatusName(m.GetType()); break;
    case 3: info.text = NameOrNoName(m.GetName()); break;
    case 4: info.text = MaskedNumber(m.GetPhone()); break;
    case 5:
        if (ShowsDate(m.GetType()))
            info.text = ui::ToQ(DateText(m.GetTime(), LISTDATE_DATE | LISTDATE_TIME | LISTDATE_SECONDS));
        break;
    case 6:
        info.text = dynamic_cast<const CEMSItem*>(&m) ? ui::ResText(textid::IDS_EMS_NOT_SHOWN) : OneLine(m.GetMessage());
        break;
    default: break;
    }
}

// The keys are the stored values, not always the shown text: the number is unmasked, a missing
// name has no placeholder, and an EMS item sorts by its message. Status sorts by its translated
// name, so that order depends on the language.
std::string CSMSView::GetSortText(CPvItem& item, int column) const
{
    const auto& m = static_cast<const CSMSItem&>(item);
    switch (column) {
    case 2: return ui::FromQ(StatusName(m.GetType()));
    case 3: return m.GetName();
    case 4: return m.GetPhone();
    default: return m.GetMessage();
    }
}

COleDateTime CSMSView::GetSortDate(CPvItem& item, int) const
{
    return static_cast<const CSMSItem&>(item).GetTime();
}

// Positions are relative to y and fall down the page. An entry reaches from y + 370 to the closing
// line at y - 1420, 1790 units in all, which has to stay within the 2500 of EntrySpacing.
void CSMSView::PrintEntry(CTwipsPainter& p, CPvItem& item, int y)
{
    const auto& m = static_cast<const CSMSItem&>(item);
    p.Bullet(800, 930, y + 235);
    p.Line(800, y, 10600);
    p.Text(1000, y - 100, ui::ResText(28740), CTwipsPainter::kLabel);
    p.Text(1000, y - 350, ui::ResText(28750), CTwipsPainter::kLabel);
    p.Text(5800, y - 350, ui::ResText(28959), CTwipsPainter::kLabel);
    p.Text(1000, y - 600, ui::ResText(28751), CTwipsPainter::kLabel);
    p.TextRightAligned(10500, y + 300, PrintStorageName(m), CTwipsPainter::kLabel);
    p.Text(1100, y + 370, ui::ToQ(m.GetPhone()), CTwipsPainter::kHeading);
    p.Text(2000, y - 100, NameOrNoName(m.GetName()), CTwipsPainter::kValue);
    p.Text(2000, y - 350, ui::ToQ(m.GetTime().Format(kPrintDate)), CTwipsPainter::kValue);
    std::string status;
    KindLine(textid::IDS_PRINT_SMS_STATUS_NAMES, m.GetType() - 1, status);
    p.Text(7800, y - 350, ui::ToQ(status), CTwipsPainter::kValue);
    const QString text = dynamic_cast<const CEMSItem*>(&m) ? ui::ResText(textid::IDS_EMS_NOT_SHOWN)
                                                           : PrintableText(ui::ToQ(m.GetMessage()), 160);
    p.TextWrapped(2000, y - 610, 10500, 250, text, CTwipsPainter::kValue);
    p.Line(800, y - 1420, 10600);
}
