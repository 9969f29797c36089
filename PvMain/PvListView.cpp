/*
 * Shows items in a table and runs cut, copy, paste, drop, delete, sort and print on them. OnUpdate
 * collects the items and hands them to the model, which asks the view for a row's texts only when
 * the row is first shown. Rows and the cut and copy lists hold plain item pointers with their
 * keys, so they are checked through Live or the data generation before the items are read. While
 * m_busy is set no refill happens; EndOperation clears it and catches up. A derived class must
 * call Create from its own constructor.
 */
#include "PvMain/PvListView.h"

#include "PvMain/DateText.h"
#include "PvMain/PhoneValues.h"
#include "PvMain/TwipsPainter.h"
#include "PvMain/ViewTexts.h"

#include "Platform/Ui/Format.h"
#include "Platform/Ui/Guard.h"
#include "Platform/Ui/Images.h"
#include "Platform/Ui/JobRunner.h"
#include "Platform/Ui/Menus.h"
#include "Platform/Ui/Text.h"
#include "Platform/Win/MessageBox.h"
#include "Platform/Win/Settings.h"
#include "PvData/Document.h"
#include "PvData/Collection.h"
#include "PvData/Sms.h"
#include "PvData/StatusText.h"
#include "PvLib/LocaleText.h"
#include "PvLib/PvDragMessages.h"
#include "PvLib/PvHeaderCtrl.h"
#include "PvLib/SkinProgress.h"
#include "Resources/TextIds.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

const QColor kBackground(239, 242, 199);
const QColor kTextBackground(180, 180, 255);

// One sink serves every view; being a local static, it exists by the time of its first use.
CPvListView::CommandSink& Sink()
{
    static CPvListView::CommandSink sink;
    return sink;
}

// The settings name of a column's width, two digits at least: column 3 gives "03".
std::string WidthName(int column)
{
    char name[16];
    std::snprintf(name, sizeof name, "%02d", column);
    return name;
}

// The column order the settings hold, or nothing when it is not a
// permutation of the columns in 4 bytes each.
std::optional<std::vector<int>> StoredOrder(const std::vector<uint8_t>& bytes, int columns)
{
    if (bytes.size() != static_cast<size_t>(columns) * 4)
        return std::nullopt;
    std::vector<int> order(columns);
    std::vector<bool> seen(columns, false);
    for (int i = 0; i < columns; ++i) {
        // The low byte comes first, so the bytes 2, 0, 0, 0 mean column 2. The cast keeps the top
        // byte from being shifted into the sign bit of an int.
        const uint32_t v = bytes[i * 4] | (bytes[i * 4 + 1] << 8) | (bytes[i * 4 + 2] << 16) |
                           (static_cast<uint32_t>(bytes[i * 4 + 3]) << 24);
        // With exactly as many values as columns, refusing values out of range and repeated ones
        // is enough to prove a permutation.
        if (v >= static_cast<uint32_t>(columns) || seen[v])
            return std::nullopt;
        seen[v] = true;
        order[i] = static_cast<int>(v);
    }
    return order;
}

// A progress bar in status pane 0 for the duration of an operation.
std::unique_ptr<CSkinProgress> Progress(UINT textId, int count)
{
    // An empty list still gets a range of one step, so the bar has no zero range.
    return std::make_unique<CSkinProgress>(ui::ResText(textId), qMax(count, 1), 1, 0, CPvListView::kProgressWidth);
}

// Runs one item's phone work on the job runner's thread.
template <typename T>
T RunWork(const std::function<T()>& work)
{
    // The job writes the result through a reference to this local, so the code depends on Run
    // returning only after the work has ended. The empty value, null or false, is what callers
    // take as failure.
    T result{};
    ui::CJobRunner runner(ui::JobInput::Held);
    runner.Run([&](ui::CJob&) { result = work(); });
    return result;
}

} // namespace

// The position in the result is the kind number used by the view: 0 PC, 1 phone, 2 SIM. A count of
// 2 leaves out the SIM; counts outside 0 to 3 are clamped.
std::vector<PvListKind> StoreKinds(int count)
{
    static const PvListKind kinds[] = {
        {textid::IDS_KINDBAR_PC, 2877, 2878},
        {textid::IDS_KINDBAR_PHONE, 2875, 2876},
        {textid::IDS_KINDBAR_SIM, 2881, 2882},
    };
    return std::vector<PvListKind>(kinds, kinds + std::clamp(count, 0, 3));
}

// ---------------------------------------------------------------- the model

int CPvListModel::rowCount(const QModelIndex& parent) const
{
    // A table row has no children, so a valid parent has no rows below it.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CPvListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_view.Columns().size());
}

void CPvListModel::FillRow(const Row& row) const
{
    // The item is asked only while the view is idle and the data have not
    // changed since the fill; otherwise the row shows what it showed.
    if (row.filled || m_view.m_busy || PvDataGeneration() != m_generation) {
        // The flag keeps many painted cells from queuing more than one Revalidate. It is queued
        // because this code runs inside data(), where removing rows would change the model under
        // the view that is reading it.
        if (!row.filled && !m_view.m_refillPending) {
            auto& view = const_cast<CPvListView&>(m_view);
            view.m_refillPending = true;
            QMetaObject::invokeMethod(&view, [&view] { view.Revalidate(); }, Qt::QueuedConnection);
        }
        return;
    }
    row.cells.resize(m_view.Columns().size());
    for (size_t c = 0; c < row.cells.size(); ++c) {
        LVDispInfo info;
        info.item = row.item;
        info.column = static_cast<int>(c);
        try {
            m_view.FillDispInfo(info);
        } catch (...) {
            // A cell that cannot be shown stays empty.
        }
        row.cells[c] = info.text;
        // Only column 0 shows an icon, so the image set for other columns is dropped.
        if (c == 0)
            row.image = info.image;
    }
    // From here on the row answers from its stored cells until Fill replaces it or HeadersChanged
    // resets the mark.
    row.filled = true;
}

QVariant CPvListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(m_rows.size()))
        return {};
    const Row& row = m_rows[index.row()];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        FillRow(row);
        return column < static_cast<int>(row.cells.size()) ? row.cells[column] : QString();
    case Qt::DecorationRole:
        if (column != 0)
            return {};
        // The icon may be asked for before the text, so this role fills the row as well.
        FillRow(row);
        if (row.image >= 0 && row.image < static_cast<int>(m_view.m_images.size()))
            return m_view.m_images[row.image].pixmap(16, 16, row.cut ? QIcon::Disabled : QIcon::Normal);
        return {};
    case Qt::TextAlignmentRole: {
        const int align = m_view.Columns()[column].align;
        return QVariant::fromValue(Qt::AlignVCenter | (align == 2 ? Qt::AlignHCenter : Qt::AlignLeft));
    }
    case Qt::ForegroundRole:
        return row.cut ? QColor(Qt::gray) : QColor(Qt::black);
    default:
        return {};
    }
}

Qt::ItemFlags CPvListModel::flags(const QModelIndex& index) const
{
    // Rows can be dragged onto the kind bar (the view decides whether a drag starts).
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled : Qt::NoItemFlags;
}

QVariant CPvListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(m_view.Columns().size()))
        return {};
    const PvListColumn& c = m_view.Columns()[section];
    if (role == Qt::DisplayRole)
        return c.textId ? ui::ResText(c.textId) : QString();
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter | (c.align == 2 ? Qt::AlignHCenter : Qt::AlignLeft));
    return {};
}

// Replaces the rows with unfilled ones, which costs no cell texts until they are shown. The key is
// taken now, while the item is known to exist, so that Live can later tell it from another item at
// the same address.
void CPvListModel::Fill(const std::vector<CPvItem*>& items)
{
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(items.size());
    for (CPvItem* item : items)
        m_rows.push_back(Row{item, item->GetKey(), false, {}, -1, false});
    // FillRow and Resort compare this number with the current one to learn whether the pointers in
    // the rows may still be read.
    m_generation = PvDataGeneration();
    endResetModel();
}

void CPvListModel::RemoveRowOf(const CPvItem* item)
{
    // Only the address is compared: the item may be gone already.
    for (size_t i = m_rows.size(); i-- > 0;) {
        if (m_rows[i].item == item) {
            beginRemoveRows(QModelIndex(), static_cast<int>(i), static_cast<int>(i));
            m_rows.erase(m_rows.begin() + static_cast<long>(i));
            endRemoveRows();
            return;
        }
    }
}

void CPvListModel::DropRows(const std::function<bool(const Row&)>& gone)
{
    // Going from the end keeps an erased row from shifting the ones still to be tested.
    for (size_t i = m_rows.size(); i-- > 0;) {
        if (gone(m_rows[i])) {
            beginRemoveRows(QModelIndex(), static_cast<int>(i), static_cast<int>(i));
            m_rows.erase(m_rows.begin() + static_cast<long>(i));
            endRemoveRows();
        }
    }
}

// Puts old row order[i] at place i and takes selection and current row along. The order must name
// each old row exactly once, since the rows are moved out of the old list. For {2, 0, 1}, newOf
// becomes {1, 2, 0}: what was selected in row 0 is then selected in row 1.
void CPvListModel::Reorder(const std::vector<int>& order)
{
    emit layoutAboutToBeChanged();
    std::vector<Row> rows;
    rows.reserve(order.size());
    for (int old : order)
        rows.push_back(std::move(m_rows[old]));
    // Read after layoutAboutToBeChanged, because Qt's selection model stores the selection as
    // persistent indexes in answer to that signal.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> newOf(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        newOf[order[i]] = static_cast<int>(i);
    QModelIndexList after;
    // The old list still has its full length here, so index() accepts the new row numbers; it is
    // replaced only afterwards.
    for (const QModelIndex& i : before)
        after.push_back(index(newOf[i.row()], i.column()));
    m_rows = std::move(rows);
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

// Sets the mark on listed rows and takes it off the others, so an empty list clears it everywhere.
// Only addresses are compared; the items are not read.
void CPvListModel::SetCut(const std::vector<CPvItem*>& items)
{
    for (Row& row : m_rows)
        row.cut = std::find(items.begin(), items.end(), row.item) != items.end();
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(static_cast<int>(m_rows.size()) - 1, columnCount() - 1));
}

void CPvListModel::ClearCut()
{
    SetCut({});
}

// The cached cells can hold texts in the former language, so they are marked unfilled before the
// view is told to repaint.
void CPvListModel::HeadersChanged()
{
    for (Row& row : m_rows)
        row.filled = false;
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(static_cast<int>(m_rows.size()) - 1, columnCount() - 1));
}

// ---------------------------------------------------------------- the view

class CPvListView::BusyScope {
public:
    // Remembers the former flag, so a scope inside another one does not end the outer one's busy
    // state.
    explicit BusyScope(CPvListView& view) : m_view(view), m_was(view.m_busy)
    {
        m_view.m_busy = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // Runs on an exception too, so a failed operation cannot leave the wait cursor or the busy
    // flag behind.
    ~BusyScope()
    {
        QApplication::restoreOverrideCursor();
        m_view.m_busy = m_was;
    }

private:
    CPvListView& m_view;
    bool m_was;
};

// Only stores the settings of the view. The model gets a reference to this object while it is
// still being built and is not put to use before Create.
CPvListView::CPvListView(const char* viewName, UINT menuId, std::vector<PvListKind> kinds,
                         std::vector<PvListColumn> columns, std::vector<UINT> hidden, QWidget* parent)
    : QTableView(parent), m_viewName(viewName), m_menuId(menuId), m_kinds(std::move(kinds)),
      m_columns(std::move(columns)), m_hidden(std::move(hidden)), m_model(*this)
{
}

CPvListView::~CPvListView()
{
    m_drag.Cancel();
    // The widths and the order live in the header's sections, so they must be saved while the
    // model is still attached. A view that was not fully created has nothing worth saving.
    if (m_created)
        SaveColumns();
    // The model is a member and is destroyed before the QTableView base, so it is detached first.
    setModel(nullptr);
    DestroyTarget();
}

void CPvListView::SetCommandSink(CommandSink sink)
{
    Sink() = std::move(sink);
}

namespace {
// Null until a router is set; the context menu then sends its commands to the sink instead.
ui::CommandRouter*& Router()
{
    static ui::CommandRouter* router = nullptr;
    return router;
}
} // namespace

void CPvListView::SetCommandRouter(ui::CommandRouter* router)
{
    Router() = router;
}

// Without a sink the command is dropped silently.
void CPvListView::SendCommand(UINT command)
{
    if (Sink())
        Sink()(command);
}

// The order matters: the header and model come first so that there are sections to size, and
// LoadTexts comes before ApplyColumns, which measures the storage texts. OnChangeLocale at the end
// does the first fill.
void CPvListView::Create()
{
    auto* header = new CPvHeaderCtrl(this);
    setHorizontalHeader(header);
    setModel(&m_model);
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setSortIndicatorShown(false);
    connect(header, &QHeaderView::sectionClicked, this, &CPvListView::OnHeaderClicked);

    QPalette pal = palette();
    pal.setColor(QPalette::Base, kBackground);
    pal.setColor(QPalette::Text, Qt::black);
    pal.setColor(QPalette::Highlight, kTextBackground);
    pal.setColor(QPalette::HighlightedText, Qt::black);
    setPalette(pal);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setShowGrid(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are at least 18 pixels high and grow with the font: a font height of 20 gives 24.
    verticalHeader()->setDefaultSectionSize(qMax(18, fontMetrics().height() + 4));
    setIconSize(QSize(16, 16));
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);

    for (UINT id : LoadIcons())
        m_images.push_back(ui::LoadIcon(id));
    LoadTexts();
    ApplyColumns();
    m_created = true;
    OnChangeLocale();
}

void CPvListView::ApplyColumns()
{
    CSettings& settings = CSettings::Instance();
    const std::string section = kSettingsSection + m_viewName;
    const int n = static_cast<int>(m_columns.size());
    // The first column holds the row's icon and the storage text: by default
    // it is at least as wide as they are in this font and language.
    int storageWidth = 0;
    for (const QString& text : m_storageTexts)
        storageWidth = std::max(storageWidth, fontMetrics().horizontalAdvance(text));
    // If the widest storage text takes 50 pixels, 50 + 16 for the icon + 20 gives 86, which wins
    // over a default of 60. The cap still applies.
    const int firstWidth = std::min(kMaxColumnWidth, std::max(m_columns[0].width, storageWidth + 16 + 20));
    for (int i = 0; i < n; ++i) {
        const int fallback = i == 0 ? firstWidth : m_columns[i].width;
        int width = settings.GetInt(section + "\\ColumnWidth", WidthName(i), fallback);
        if (width < 0)
            width = fallback;   // a negative width is no width
        setColumnWidth(i, std::min(width, kMaxColumnWidth));
    }
    if (const auto bytes = settings.GetBinary(section, "ColumnOrder")) {
        if (const auto order = StoredOrder(*bytes, n)) {
            QHeaderView* header = horizontalHeader();
            // Places are settled from left to right. The column wanted at a place is still at or
            // to the right of it, so moving it there leaves the settled ones alone. A stored order
            // that fails the check is ignored and the default order stays.
            for (int visual = 0; visual < n; ++visual)
                header->moveSection(header->visualIndex((*order)[visual]), visual);
        }
    }
}

void CPvListView::SaveColumns()
{
    CSettings& settings = CSettings::Instance();
    const std::string section = kSettingsSection + m_viewName;
    const int n = static_cast<int>(m_columns.size());
    std::vector<uint8_t> bytes;
    for (int visual = 0; visual < n; ++visual) {
        // Writes, for each visible place, the index of the column shown there, low byte first,
        // which is the form StoredOrder reads. Eleven columns give 44 bytes.
        const auto logical = static_cast<uint32_t>(horizontalHeader()->logicalIndex(visual));
        for (int b = 0; b < 4; ++b)
            bytes.push_back(static_cast<uint8_t>(logical >> (8 * b)));
    }
    settings.SetBinary(section, "ColumnOrder", bytes);
    for (int i = 0; i < n; ++i)
        settings.SetInt(section + "\\ColumnWidth", WidthName(i), columnWidth(i));
}

void CPvListView::LoadTexts()
{
    m_storageTexts[0] = ui::ResText(textid::IDS_STORAGE_PC);
    m_storageTexts[1] = ui::ResText(textid::IDS_STORAGE_PHONE);
    m_storageTexts[2] = ui::ResText(textid::IDS_STORAGE_SIM);
}

// A storage that is neither phone nor SIM gets the PC text.
const QString& CPvListView::StorageText(STORAGE storage) const
{
    if (storage == STORAGE_PHONE)
        return m_storageTexts[1];
    if (storage == STORAGE_SIM)
        return m_storageTexts[2];
    return m_storageTexts[0];
}

// The texts are reloaded first, since the headers and cells asked for afterwards are built from
// them.
void CPvListView::OnChangeLocale()
{
    LoadTexts();
    m_model.HeadersChanged();
    OnUpdate();
}

// Refills even when the kind is unchanged. During an operation only the number changes and the
// refill waits for its end.
void CPvListView::SetCurrentKind(int kind)
{
    m_kind = kind;
    OnUpdate();
}

// Collects the items of the current kind and rebuilds the rows, then restores the sorting and the
// cut marks, which a fresh fill does not have. The former selection is lost with the model reset.
void CPvListView::OnUpdate()
{
    if (m_busy) {
        m_refillPending = true;   // filled once the operation has ended
        return;
    }
    m_refillPending = false;
    std::vector<CPvItem*> items;
    GetItems(items);
    // Held back until the rows are sorted, so the unsorted list is not painted in between.
    setUpdatesEnabled(false);
    m_model.Fill(items);
    // A negative column means no sorting is set; the items then stay in the order in which they
    // were collected.
    if (m_sortColumn >= 0)
        Resort();
    MarkCut();
    setUpdatesEnabled(true);
    UpdateCaption();
}

// Brings the pointers back in line after the data changed, without a full refill: rows and
// clipboard entries whose items are gone are dropped. Rows already filled keep their texts, and
// new items appear only with the next OnUpdate.
void CPvListView::Revalidate()
{
    m_refillPending = false;
    if (m_busy || m_model.Generation() == PvDataGeneration())
        return;
    m_model.DropRows([](const CPvListModel::Row& row) { return Live(row.item, row.key) == nullptr; });
    auto gone = [](const std::pair<CPvItem*, ItemKey>& e) { return Live(e.first, e.second) == nullptr; };
    std::erase_if(m_cutList, gone);
    std::erase_if(m_copyList, gone);
    // Taken over only after the dead rows are gone, because a matching generation allows FillRow
    // to read the items again.
    m_model.SetGeneration(PvDataGeneration());
    viewport()->update();
}

// Returns the item if its collection still holds it under the same key, else null. The address
// alone is not enough: a new item may have been created where a deleted one was, and then only the
// key differs.
CPvItem* CPvListView::Live(CPvItem* item, const ItemKey& key)
{
    if (!item)
        return nullptr;
    CPvCollection* collection = nullptr;
    switch (key.kind) {
    case PVDATA_PHONEBOOK: collection = &CPhonebook::Instance(); break;
    case PVDATA_SMS: collection = &CSMS::Instance(); break;
    case PVDATA_SCHEDULE: collection = &CSchedule::Instance(); break;
    case PVDATA_ANNIVERSARY: collection = &CAnniversary::Instance(); break;
    case PVDATA_RESERVEDCALL: collection = &CReservedCall::Instance(); break;
    case PVDATA_TODO: collection = &CToDoList::Instance(); break;
    case PVDATA_CALLRECORDS: collection = &CCallRecords::Instance(); break;
    default: return nullptr;
    }
    // The address is compared before the item is read.
    if (!collection->IsIn(item) || !(item->GetKey() == key))
        return nullptr;
    return item;
}

// Only cut items are greyed; after a copy the cut list is empty, so this call removes earlier
// marks.
void CPvListView::MarkCut()
{
    std::vector<CPvItem*> cut;
    for (const auto& [item, key] : m_cutList)
        cut.push_back(item);
    m_model.SetCut(cut);
}

// Asks for the text directly and bypasses the row cache, so the item must be alive.
QString CPvListView::CellText(CPvItem& item, int column)
{
    LVDispInfo info;
    info.item = &item;
    info.column = column;
    FillDispInfo(info);
    return info.text;
}

std::string CPvListView::DateText(const COleDateTime& date, unsigned flags)
{
    // Read once, at the first date shown, and kept for the rest of the run. The phone's date type
    // is asked for at each call, since it changes when the phone goes online or offline.
    static const LocaleDates locale = LocaleDates::System();
    return ListDateText(date, flags, GetPhoneValues().DateType(), locale);
}

STORAGE CPvListView::KindToStorage(int kind) const
{
    return static_cast<STORAGE>(StoreKindToStorage(kind));
}

void CPvListView::GetItems(std::vector<CPvItem*>& items) const
{
    GetDocData(KindToStorage(m_kind), items);
}

// Printing takes the items of all stores, whichever kind the view is showing.
void CPvListView::GetPrintItems(std::vector<CPvItem*>& items) const
{
    GetDocData(STORAGE_ALL, items);
}

// Leaves the text untouched when there is no line for the kind.
bool CPvListView::GetTitleText(int kind, QString& text)
{
    std::string line;
    if (!KindLine(TitleTextId(), kind, line))
        return false;
    text = ui::ToQ(line);
    return true;
}

QString CPvListView::PrintStorageName(const CPvItem& item)
{
    const STORAGE s = item.GetStorage();
    return ui::ResText(s == STORAGE_PHONE ? textid::IDS_PRINT_STORAGE_PHONE
                       : s == STORAGE_SIM ? textid::IDS_PRINT_STORAGE_SIM
                                          : textid::IDS_PRINT_STORAGE_PC);
}

bool CPvListView::CanDrag() const
{
    return GetPhoneValues().online;
}

long CPvListView::GetSortNumber(CPvItem& item, int) const
{
    return item.PeekID();
}

std::string CPvListView::GetSortText(CPvItem&, int) const
{
    return {};
}

COleDateTime CPvListView::GetSortDate(CPvItem&, int) const
{
    return COleDateTime();
}

// Returns -1, 0 or 1 for ascending order; Resort turns the direction round itself. The column's
// sort type decides which sort key is asked for, so a derived class overrides only the getters its
// columns use.
int CPvListView::CompareItems(CPvItem& a, CPvItem& b, int column) const
{
    switch (m_columns[column].sortType) {
    case SORT_NUMBER: {
        const long d = GetSortNumber(a, column) - GetSortNumber(b, column);
        return d < 0 ? -1 : d > 0 ? 1 : 0;
    }
    case SORT_TEXT: {
        const std::string ta = GetSortText(a, column);
        const std::string tb = GetSortText(b, column);
        if (column == 5 && ta.empty() && tb.empty()) {
            // An empty reserved call sorts after another empty entry.
            const bool ra = a.GetKind() == PVDATA_RESERVEDCALL;
            const bool rb = b.GetKind() == PVDATA_RESERVEDCALL;
            return ra == rb ? 0 : ra ? 1 : -1;
        }
        // A plain byte comparison, so capitals come before small letters and no language rules
        // apply.
        const int c = ta.compare(tb);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    case SORT_DATE: {
        const COleDateTime da = GetSortDate(a, column);
        const COleDateTime db = GetSortDate(b, column);
        if (da == db)
            return 0;
        return db < da ? 1 : -1;
    }
    case SORT_STORAGE: {
        const int sa = a.GetStorage();
        const int sb = b.GetStorage();
        return sa > sb ? 1 : sa < sb ? -1 : 0;
    }
    case SORT_CALLTYPE: {
        // Only call records have a call type; if either item is something else the two count as
        // equal.
        const auto* ca = dynamic_cast<CCallRecordsItem*>(&a);
        const auto* cb = dynamic_cast<CCallRecordsItem*>(&b);
        if (!ca || !cb)
            return 0;
        return ca->GetType() > cb->GetType() ? 1 : ca->GetType() < cb->GetType() ? -1 : 0;
    }
    default:
        return 0;
    }
}

void CPvListView::SortByColumn(int column, bool ascending)
{
    // A column out of range becomes 0. This also covers a sort command given while no column is
    // chosen and m_sortColumn is negative.
    if (column < 0 || column >= static_cast<int>(m_columns.size()))
        column = 0;
    m_sortColumn = column;
    m_sortAscending = ascending;
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Resort();
    QApplication::restoreOverrideCursor();
}

void CPvListView::Resort()
{
    // Drops dead rows first, because the comparison below reads the items through their pointers.
    // If the view is busy the generations may still differ, and then nothing is sorted.
    Revalidate();
    if (m_busy || m_model.Generation() != PvDataGeneration())
        return;
    const auto& rows = m_model.Rows();
    // Row numbers are sorted instead of the rows, so that Reorder can also work out where each
    // selected row went.
    std::vector<int> order(rows.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    const int column = m_sortColumn;
    const bool ascending = m_sortAscending;
    // Descending order flips the test instead of reversing the result, so equal items keep their
    // former order in both directions.
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
        const int c = CompareItems(*rows[x].item, *rows[y].item, column);
        return ascending ? c < 0 : c > 0;
    });
    m_model.Reorder(order);
}

void CPvListView::OnHeaderClicked(int section)
{
    if (m_busy)
        return;
    // A second click on the same header turns the direction round; another column starts
    // ascending.
    SortByColumn(section, section == m_sortColumn ? !m_sortAscending : true);
}

// Returns copies of the selected rows, from top to bottom, so a caller can keep using them while
// the model changes. Revalidate comes first because dropping dead rows also changes the selection.
std::vector<CPvListModel::Row> CPvListView::SelectedRows() const
{
    const_cast<CPvListView*>(this)->Revalidate();
    std::vector<int> indexes;
    for (const QModelIndex& i : selectionModel()->selectedRows())
        indexes.push_back(i.row());
    // Qt does not promise the selection in row order.
    std::sort(indexes.begin(), indexes.end());
    std::vector<CPvListModel::Row> rows;
    for (int i : indexes) {
        const auto& row = m_model.Rows()[i];
        if (Live(row.item, row.key))
            rows.push_back(row);
    }
    return rows;
}

// Counts what is selected on screen without checking the items, so SelectedRows may return fewer.
// There is no selection model while no model is attached.
int CPvListView::GetSelectedCount() const
{
    return selectionModel() ? static_cast<int>(selectionModel()->selectedRows().size()) : 0;
}

CPvItem* CPvListView::GetFirstSelectedItem() const
{
    const auto rows = SelectedRows();
    return rows.empty() ? nullptr : rows.front().item;
}

// At most one of the two lists is filled at a time; OnPaste relies on this and takes a non-empty
// copy list to mean copying.
void CPvListView::Cut()
{
    m_copyList.clear();
    m_cutList.clear();
    for (const auto& row : SelectedRows())
        m_cutList.emplace_back(row.item, row.key);
    MarkCut();
}

// Stores references to the items, not their contents, so an item deleted before the paste can no
// longer be pasted.
void CPvListView::Copy()
{
    m_cutList.clear();
    m_copyList.clear();
    for (const auto& row : SelectedRows())
        m_copyList.emplace_back(row.item, row.key);
    MarkCut();
}

// One item that still exists is enough; OnPaste reports the missing ones as a failure.
bool CPvListView::CanPaste() const
{
    if (m_busy)
        return false;
    auto live = [](const std::pair<CPvItem*, ItemKey>& e) { return Live(e.first, e.second) != nullptr; };
    return std::any_of(m_cutList.begin(), m_cutList.end(), live) ||
           std::any_of(m_copyList.begin(), m_copyList.end(), live);
}

void CPvListView::ClearClipboard()
{
    m_cutList.clear();
    m_copyList.clear();
    MarkCut();
}

void CPvListView::SelectAll()
{
    setFocus();
    selectAll();
}

void CPvListView::Status(UINT textId)
{
    SetStatusText(textId);
}

HWND& MainWindow()
{
    static HWND window = NULL_HWND;
    return window;
}

void CPvListView::SetMainWindow(HWND window)
{
    MainWindow() = window;
}

void CPvListView::UpdateCaption()
{
    // The window may be unset or already destroyed, so it is checked before the message, which is
    // sent and waited for.
    if (MainWindow() != NULL_HWND && IsWindow(MainWindow()))
        SendMessage(MainWindow(), WM_UPDATECAPTION, 0, 1);
}

// Returns the button pressed, as MessageBox does. A suffix is joined to the usual caption with " -
// ".
int CPvListView::Box(UINT textId, UINT type, const QString& captionSuffix)
{
    QString caption = ui::ResText(textid::IDS_MESSAGE_CAPTION);
    if (!captionSuffix.isEmpty())
        caption += " - " + captionSuffix;
    return MessageBox(NULL_HWND, ui::FromQ(ui::ResText(textId)), ui::FromQ(caption), type);
}

bool CPvListView::IsStoreFull(GSM_ERROR code)
{
    // Compared as unsigned numbers, since values from 0x80000000 up are negative in a signed
    // 32-bit code.
    const auto c = static_cast<uint32_t>(code);
    return c == 0x80040014u || c == 0x80040015u || c == static_cast<uint32_t>(PVDATA_E_ORG_FULL);
}

// Runs the copy off the GUI thread; callers treat a null result as a failed item. The item must
// have passed Live just before.
CPvItem* CPvListView::RunCopy(CPvItem* item, STORAGE target)
{
    return RunWork<CPvItem*>([&] { return item->Copy(target); });
}

CPvItem* CPvListView::RunMove(CPvItem* item, STORAGE target)
{
    return RunWork<CPvItem*>([&] { return item->Move(target); });
}

bool CPvListView::RunDelete(CPvItem* item)
{
    return RunWork<bool>([&] { return item->Delete(); });
}

// Must be called after the BusyScope has ended, or its destructor would restore the flag
// afterwards. The refill shows the result of the operation and makes up for updates refused
// meanwhile.
void CPvListView::EndOperation()
{
    m_busy = false;
    OnUpdate();
}

// Pastes into the kind now shown. An item that fails does not stop the others, but a _gsm_error
// ends the loop. The copy list survives, so the same items can be pasted again.
void CPvListView::OnPaste()
{
    if (!CanPaste())
        return;
    const STORAGE target = KindToStorage(m_kind);
    const bool copying = !m_copyList.empty();
    {
        BusyScope busy(*this);
        auto& list = copying ? m_copyList : m_cutList;
        auto progress = Progress(copying ? textid::IDS_PROGRESS_PASTE_COPY : textid::IDS_PROGRESS_PASTE_MOVE,
                                 static_cast<int>(list.size()));
        bool failed = false;
        try {
            // The cut list loses each item as it is moved, so a paste that
            // stops leaves only what is still where it was.
            for (size_t i = 0; i < list.size();) {
                // Checked anew for each item, because the data can change while earlier ones are
                // being worked on.
                CPvItem* item = Live(list[i].first, list[i].second);
                if (!item) {
                    list.erase(list.begin() + static_cast<long>(i));   // gone meanwhile
                    failed = true;
                    continue;
                }
                CPvItem* result = copying ? RunCopy(item, target) : RunMove(item, target);
                if (!result)
                    failed = true;
                // The index moves on only if the entry stays. Cutting A, B and C with B failing
                // goes so: A is erased at 0, B stays and the index becomes 1, C is erased at 1,
                // and B alone is left for another try.
                if (!copying && result)
                    list.erase(list.begin() + static_cast<long>(i));
                else
                    ++i;
                progress->StepIt();
                ui::PumpPaint();
            }
            if (!copying && !failed)
                m_cutList.clear();
            Status(failed ? (copying ? textid::IDS_PASTE_COPY_FAILED : textid::IDS_PASTE_MOVE_FAILED)
                          : (copying ? textid::IDS_PASTE_COPIED : textid::IDS_PASTE_MOVED));
        } catch (const _gsm_error& e) {
            if (IsStoreFull(e.GetErrorCode()))
                Box(textid::IDS_PASTE_STORE_FULL, MB_OK | MB_ICONINFORMATION);
            Status(copying ? textid::IDS_PASTE_COPY_FAILED : textid::IDS_PASTE_MOVE_FAILED);
        }
    }
    EndOperation();
}

// Copies or moves the selected rows to the store of the kind they were dropped on, which need not
// be the one shown. A failed item sets the failure text and the loop goes on; a _gsm_error ends
// it.
void CPvListView::OnDropItems(int kind, int operation)
{
    const bool copying = operation == kDropCopy;
    const STORAGE target = KindToStorage(kind);
    // Collected before BusyScope, since Revalidate drops no dead rows while the view is busy.
    const auto rows = SelectedRows();
    {
        BusyScope busy(*this);
        auto progress = Progress(copying ? textid::IDS_PROGRESS_DROP_COPY : textid::IDS_PROGRESS_DROP_MOVE,
                                 static_cast<int>(rows.size()));
        bool failed = false;
        const UINT failedText = copying ? textid::IDS_DROP_COPY_FAILED : textid::IDS_DROP_MOVE_FAILED;
        try {
            for (const auto& row : rows) {
                CPvItem* item = Live(row.item, row.key);
                CPvItem* result = item ? (copying ? RunCopy(item, target) : RunMove(item, target)) : nullptr;
                if (!result) {
                    failed = true;
                    Status(failedText);
                }
                progress->StepIt();
                ui::PumpPaint();
            }
            Status(failed ? failedText : (copying ? textid::IDS_DROP_COPIED : textid::IDS_DROP_MOVED));
        } catch (const _gsm_error& e) {
            if (IsStoreFull(e.GetErrorCode()))
                Box(textid::IDS_STORE_FULL, MB_OK | MB_ICONINFORMATION);
            Status(failedText);
        }
    }
    EndOperation();
}

// Deletes from the last row to the first. Items for which spare returns true are kept and counted
// in skipped. Returns false at the first delete that fails, leaving the remaining rows untouched.
// The rows must be the caller's own copy, because the model changes during the loop.
bool CPvListView::DeleteRows(const std::vector<CPvListModel::Row>& rows, UINT progressText,
                             const std::function<bool(CPvItem&)>& spare, int* skipped, bool refillEach)
{
    auto progress = Progress(progressText, static_cast<int>(rows.size()));
    for (size_t i = rows.size(); i-- > 0;) {
        CPvItem* item = Live(rows[i].item, rows[i].key);
        if (item && spare && spare(*item)) {
            if (skipped)
                ++*skipped;
        } else if (item) {
            if (!RunDelete(item))
                return false;
            // The row goes at once, so the list does not show an item that no longer exists. Only
            // the old address is passed on.
            m_model.RemoveRowOf(rows[i].item);
            if (refillEach) {
                // OnUpdate refuses to fill while the view is busy, so the flag is lowered for this
                // one call.
                m_busy = false;
                OnUpdate();
                m_busy = true;
            }
        }
        // An item gone meanwhile needs no delete.
        progress->StepIt();
        ui::PumpPaint();
    }
    return true;
}

void CPvListView::OnDeleteSelected()
{
    if (m_busy || GetSelectedCount() == 0)
        return;
    if (Box(textid::IDS_DELETE_SELECTED_QUESTION, MB_YESNO | MB_ICONINFORMATION) != IDYES)
        return;
    // Empties both lists so that they do not go on naming items about to be deleted.
    ClearClipboard();
    // Read after the question has been answered, since the data can change while the box is open.
    const auto rows = SelectedRows();
    int spared = 0;
    bool ok = false;
    {
        BusyScope busy(*this);
        try {
            // Protected messages (statuses 4 to 7) are left alone.
            ok = DeleteRows(
                rows, textid::IDS_PROGRESS_DELETING,
                [](CPvItem& item) {
                    // The cast gives null for items that are not messages, so those are not held
                    // back.
                    const auto* sms = dynamic_cast<CSMSItem*>(&item);
                    return sms && sms->GetType() >= SMSTYPE_PRO_UNREAD && sms->GetType() <= SMSTYPE_PRO_SENT;
                },
                &spared, false);
        } catch (const _gsm_error&) {
            ok = false;
        }
    }
    // Shown after the scope has ended, so the box does not appear under the wait cursor.
    if (spared > 0)
        Box(textid::IDS_PROTECTED_NOT_DELETED, MB_OK | MB_ICONINFORMATION);
    Status(ok ? textid::IDS_DELETED : textid::IDS_DELETE_FAILED);
    EndOperation();
}

void CPvListView::OnDeleteAll()
{
    if (m_busy || m_model.rowCount() == 0)
        return;
    if (Box(textid::IDS_DELETE_ALL_QUESTION, MB_YESNO | MB_ICONINFORMATION) != IDYES)
        return;
    ClearClipboard();
    // Refills first, so the rows deleted are those the store holds now, not those from before the
    // question.
    OnUpdate();
    selectAll();
    // A copy, because DeleteRows removes rows from the model as it goes. No spare test is passed,
    // so this base version holds nothing back.
    std::vector<CPvListModel::Row> rows(m_model.Rows().begin(), m_model.Rows().end());
    bool ok = false;
    {
        BusyScope busy(*this);
        try {
            ok = DeleteRows(rows, textid::IDS_PROGRESS_DELETING_ALL, nullptr, nullptr, false);
        } catch (const _gsm_error&) {
            ok = false;
        }
    }
    Status(ok ? textid::IDS_DELETED : textid::IDS_DELETE_FAILED);
    EndOperation();
}

void CPvListView::BindCommands(ui::CommandRouter& commands)
{
    // The conditions are evaluated each time a command's state is asked for, so they follow the
    // busy flag and the selection. The handlers hold this view's address and must not be called
    // once it is gone.
    const auto idle = [this] { return !m_busy; };
    const auto selected = [this, idle] { return idle() && GetSelectedCount() > 0; };
    commands.OnCommand(ID_EDIT_CUT, [this] { Cut(); });
    commands.OnUpdate(ID_EDIT_CUT, [selected](ui::CCmdUI& cmd) { cmd.Enable(selected()); });
    commands.OnCommand(ID_EDIT_COPY, [this] { Copy(); });
    commands.OnUpdate(ID_EDIT_COPY, [selected](ui::CCmdUI& cmd) { cmd.Enable(selected()); });
    commands.OnCommand(ID_EDIT_PASTE, [this] { OnPaste(); });
    commands.OnUpdate(ID_EDIT_PASTE, [this](ui::CCmdUI& cmd) { cmd.Enable(CanPaste()); });
    commands.OnCommand(ID_EDIT_DELETE, [this] { OnDeleteSelected(); });
    commands.OnUpdate(ID_EDIT_DELETE, [selected](ui::CCmdUI& cmd) { cmd.Enable(selected()); });
    commands.OnCommand(ID_EDIT_DELETE_ALL, [this] { OnDeleteAll(); });
    commands.OnUpdate(ID_EDIT_DELETE_ALL,
                      [this, idle](ui::CCmdUI& cmd) { cmd.Enable(idle() && m_model.rowCount() > 0); });
    commands.OnCommand(ID_EDIT_SELECT_ALL, [this] { SelectAll(); });
    commands.OnUpdate(ID_EDIT_SELECT_ALL, [idle](ui::CCmdUI& cmd) { cmd.Enable(idle()); });
    commands.OnCommand(ID_FILE_PRINT, [this] { OnFilePrint(); });
    commands.OnUpdate(ID_FILE_PRINT, [idle](ui::CCmdUI& cmd) { cmd.Enable(idle()); });
    commands.OnCommand(ID_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreview(); });
    commands.OnUpdate(ID_FILE_PRINT_PREVIEW, [idle](ui::CCmdUI& cmd) { cmd.Enable(idle()); });
    // Keeps the sort column and sets only the direction; the column commands below do the reverse.
    commands.OnCommand(ID_SORT_ASCENDING, [this] { SortByColumn(m_sortColumn, true); });
    commands.OnCommand(ID_SORT_DESCENDING, [this] { SortByColumn(m_sortColumn, false); });
    // The command number is the base plus the column, so column 3 answers to ID_SORT_COLUMN_BASE +
    // 3. Column 0 has no command here and is sorted by its header.
    for (int c = 1; c < static_cast<int>(m_columns.size()); ++c) {
        const UINT id = ID_SORT_COLUMN_BASE + static_cast<UINT>(c);
        commands.OnCommand(id, [this, c] { SortByColumn(c, m_sortAscending); });
        commands.OnUpdate(id, [this, c](ui::CCmdUI& cmd) {
            cmd.Enable(!m_busy);
            cmd.SetRadio(m_sortColumn == c);
        });
    }
}

LRESULT CPvListView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // wParam carries the kind dropped on and lParam the operation. A drop that arrives during
    // another operation is ignored, as two must not run at once.
    if (message == PALVIO_DRAGDROP) {
        if (!m_busy)
            OnDropItems(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    }
    if (message == WM_CHANGELOCALE) {
        OnChangeLocale();
        return 0;
    }
    return 0;
}

void CPvListView::keyPressEvent(QKeyEvent* event)
{
    // Escape gives up a pending cut or copy and is not passed on to the table.
    if (event->key() == Qt::Key_Escape) {
        ClearClipboard();
        return;
    }
    QTableView::keyPressEvent(event);
}

void CPvListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (m_busy)
        return;
    // A double click on a row edits it, and one on the empty area starts a new item. The selection
    // is tested too, because a click with Ctrl held can deselect the row under the mouse.
    if (indexAt(event->position().toPoint()).isValid() && GetSelectedCount() > 0)
        OnEditItem();
    else
        OnNewItem();
}

void CPvListView::contextMenuEvent(QContextMenuEvent* event)
{
    // A position outside the view opens no menu.
    if (m_busy || !rect().contains(mapFromGlobal(event->globalPos())))
        return;
    // With a router its handlers run the commands; without one the chosen command goes to the
    // sink.
    auto menu = Router() ? ui::LoadPopupMenu(m_menuId, 0, *Router(), this)
                         : ui::LoadPopupMenu(m_menuId, 0, [](UINT command) { SendCommand(command); }, this);
    if (menu)
        menu->exec(event->globalPos());
}

// Replaces Qt's own drag and does not call the base. Nothing starts while busy, without a
// selection or when CanDrag refuses, which by default means the phone is offline.
void CPvListView::startDrag(Qt::DropActions)
{
    if (!m_busy && CanDrag() && GetSelectedCount() > 0)
        m_drag.BeginDrag(this);
}

// ---------------------------------------------------------------- printing

void CPvListView::OnFilePrint()
{
    if (m_busy || PageCount() == 0) {
        QPrinter none;
        Print(none);   // says there is nothing to print
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        Print(printer);
}

void CPvListView::OnFilePrintPreview()
{
    if (m_busy)
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, this);
    // The preview asks for the pages again whenever it needs them, for instance after a change of
    // paper, so Print must be repeatable; it collects its items anew each time.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) { Print(*target); });
    preview.exec();
}

int CPvListView::PageCount() const
{
    std::vector<CPvItem*> items;
    GetPrintItems(items);
    const int per = ItemsPerPage();
    // Rounds up so that a part-filled page counts: 9 items at 4 per page give (9 + 3) / 4 = 3.
    return static_cast<int>((items.size() + per - 1) / per);
}

// Draws a title, up to ItemsPerPage entries and a page number on each page. Returns false if there
// is nothing to print or the printer cannot be opened; only the first case shows a box.
bool CPvListView::Print(QPrinter& printer)
{
    std::vector<CPvItem*> items;
    GetPrintItems(items);
    if (items.empty()) {
        Box(textid::IDS_PRINT_NOTHING, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    CTwipsPainter twips(painter);
    const int per = ItemsPerPage();
    const int pages = static_cast<int>((items.size() + per - 1) / per);
    const QString title = ui::ResText(PrintTitleId());
    for (int page = 0; page < pages; ++page) {
        // The painter starts on the first page, so a new one is begun only between pages;
        // otherwise a blank sheet would come first.
        if (page > 0)
            printer.newPage();
        twips.TextCentred(0, 11000, -900, -1500, title, CTwipsPainter::kTitle);
        for (int i = 0; i < per; ++i) {
            // On the third page (page 2) with 4 entries per page, i = 1 gives item 2 * 4 + 1 = 9.
            // The last page stops early when the items run out.
            const size_t index = static_cast<size_t>(page) * per + i;
            if (index >= items.size())
                break;
            // y falls down the page, so each further entry is placed by subtracting the spacing:
            // -3450, then -6250 for the phonebook.
            PrintEntry(twips, *items[index], FirstEntryY() - i * EntrySpacing());
        }
        twips.TextCentred(4600, 6600, -15500, -15700, ui::FormatQText("-  %d  -", {page + 1}),
                          CTwipsPainter::kHeading);
    }
    painter.end();
    return true;
}
