/*
 * Lists the contents of one phone folder in sortable rows and turns the user's actions on them
 * into calls to the tree and messages to the notify window. The tree hands over a folder through
 * OnSelChangeDir, which keeps the record and has RefreshList read the contents in a phone job.
 * Opening a subfolder only selects it in the tree, and that selection comes back here as the next
 * folder. A row holds the index of its entry in m_entries, so the rows and that vector have to be
 * filled and emptied together.
 */
#include "PvFM/MobileListCtrl.h"

#include "PvFM/FileTypes.h"
#include "PvFM/FmIds.h"
#include "PvFM/FmText.h"
#include "PvFM/PhoneJob.h"

#include "PvLib/LocaleText.h"
#include "Resources/TextIds.h"

#include <QAction>
#include <QHeaderView>
#include <QMetaObject>

namespace {

// On the name column this role holds the row's index into m_entries; the role after it holds the
// size as a number on the size column.
constexpr int kEntryRole = Qt::UserRole;

// Sorts the size column by its number, the others by their text.
class EntryItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        // Compared as text, "1000" would come before "9".
        if (column == CMobileListCtrl::COL_SIZE)
            return data(column, kEntryRole + 1).toULongLong() < other.data(column, kEntryRole + 1).toULongLong();
        return QTreeWidgetItem::operator<(other);
    }
};

QString Header(unsigned id)
{
    return fm::QText(id);
}

} // namespace

CMobileListCtrl::CMobileListCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("ctl_22809"));
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSortingEnabled(true);
    sortByColumn(COL_NAME, Qt::AscendingOrder);
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] { NotifyButtons(FM_BTN_DOWNLOAD); });
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) { OpenItem(item); });
    // The list's refresh command, on its key and its context menu.
    auto* refresh = new QAction(Header(textid::IDS_FM_TIP_REFRESH), this);
    refresh->setShortcut(QKeySequence::Refresh);
    // The key works only while this list has the focus, so other widgets of the window can use the
    // same key for themselves.
    refresh->setShortcutContext(Qt::WidgetShortcut);
    connect(refresh, &QAction::triggered, this, [this] { RefreshList(); });
    addAction(refresh);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

CMobileListCtrl::~CMobileListCtrl() = default;

void CMobileListCtrl::SetUpColumns()
{
    setHeaderLabels({Header(textid::IDS_FM_HEADER_NAME), Header(textid::IDS_FM_HEADER_SIZE),
                     Header(textid::IDS_FM_HEADER_TYPE), Header(textid::IDS_FM_HEADER_DATE)});
    // A viewport narrower than 320 counts as 320, which gives columns of 160, 48, 48 and 64.
    const int w = std::max(viewport()->width(), 320);
    header()->resizeSection(COL_NAME, int(w * 0.5));
    header()->resizeSection(COL_SIZE, int(w * 0.15));
    header()->resizeSection(COL_TYPE, int(w * 0.15));
    header()->resizeSection(COL_DATE, int(w * 0.2));
    headerItem()->setTextAlignment(COL_SIZE, Qt::AlignRight | Qt::AlignVCenter);
}

int CMobileListCtrl::IconOf(const GSM_FS_CONTENTINFO& entry)
{
    if (entry.kind == GSM_FS_ATTR_FOLDER)
        return FM_IMAGE_FOLDER;
    if (entry.kind == GSM_FS_ATTR_FILE) {
        // Both tests take a range of codes, so they depend on the numeric order of the GSM_FILE_
        // constants. A type outside both ranges gets the general file image.
        if (entry.fileType >= GSM_FILE_BMP && entry.fileType <= GSM_FILE_TIFF_F)
            return FM_IMAGE_IMAGE_FILE;
        if (entry.fileType >= GSM_FILE_MA1 && entry.fileType <= GSM_FILE_WAV)
            return FM_IMAGE_SOUND_FILE;
    }
    return FM_IMAGE_OTHER_FILE;
}

void CMobileListCtrl::Clear()
{
    // The rows go before the entries, because their stored indexes point into m_entries.
    clear();
    m_entries.clear();
}

void CMobileListCtrl::ClearFolder()
{
    // Without a folder a later RefreshList leaves the list empty until the tree selects one again.
    m_folder.reset();
    Clear();
}

void CMobileListCtrl::RefreshList()
{
    setUpdatesEnabled(false);
    Clear();
    if (_CGSMBase::IsOnline())
        Fill();
    setUpdatesEnabled(true);
    // Section and order come from the header, so a refresh keeps the sorting the user chose.
    sortByColumn(header()->sortIndicatorSection(), header()->sortIndicatorOrder());
    viewport()->update();
}

void CMobileListCtrl::Fill()
{
    if (!m_tree || !m_folder)
        return;
    std::vector<GSM_FS_CONTENTINFO> contents;
    GSM_ERROR result = GSM_OK;
    // Copied before the job starts, so the job does not depend on m_folder, which a new selection
    // can replace.
    const std::string path = m_folder->info.path;
    fm::RunPhoneJob([&] { result = m_fs.GetContentsInfo(path, contents); });
    // On any other result the list stays empty, as RefreshList has already cleared it. The step to
    // the parent is queued so that the OnSelChangeDir it causes does not run inside this Fill.
    if (result != GSM_OK) {
        // The folder has gone from the phone: its parent lists instead.
        QMetaObject::invokeMethod(m_tree, [tree = m_tree] { tree->SelectParent(); }, Qt::QueuedConnection);
        return;
    }
    m_entries = std::move(contents);
    // With sorting on, a row could move while its columns are still being set.
    setSortingEnabled(false);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const GSM_FS_CONTENTINFO& entry = m_entries[i];
        auto* item = new EntryItem(this);
        item->setData(COL_NAME, kEntryRole, qulonglong(i));
        item->setIcon(COL_NAME, FmImageIcon(IconOf(entry)));
        item->setText(COL_NAME, QString::fromStdString(entry.name));
        // The phone's size is a byte count: shown unsigned.
        const uint32_t size = static_cast<uint32_t>(entry.size);
        item->setText(COL_SIZE, QString::number(size));
        item->setData(COL_SIZE, kEntryRole + 1, qulonglong(size));
        item->setTextAlignment(COL_SIZE, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(COL_TYPE, QString::fromStdString(GetFileTypeName(entry.fileType, false)));
        item->setText(COL_DATE, QString::fromStdString(entry.date1.Format(kDateFormat)));
    }
    setSortingEnabled(true);
}

void CMobileListCtrl::OnSelChangeDir(FolderRecordPtr folder)
{
    // Records are compared by identity, not by path: after a reload the same path has a new record
    // and is read again.
    if (folder == m_folder)
        return;
    m_folder = std::move(folder);
    RefreshList();
    // Sent after the refresh, so the receiver evaluates the buttons against the new contents.
    NotifyButtons(FM_BTN_UPLOAD | FM_BTN_DOWNLOAD | FM_BTN_HOME);
}

std::vector<FmFileEntry> CMobileListCtrl::SelectedFiles() const
{
    std::vector<FmFileEntry> files;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = topLevelItem(i);
        if (!item->isSelected())
            continue;
        // Sorting moves the rows, so the entry is found by the stored index and not by the row
        // number.
        const GSM_FS_CONTENTINFO& entry = m_entries[item->data(COL_NAME, kEntryRole).toULongLong()];
        if (entry.kind == GSM_FS_ATTR_FILE)
            files.push_back({entry.name, static_cast<uint32_t>(entry.size)});
    }
    return files;
}

uint32_t CMobileListCtrl::SizeOf(const std::string& name) const
{
    const QString wanted = QString::fromStdString(name);
    for (const GSM_FS_CONTENTINFO& entry : m_entries)
        if (QString::fromStdString(entry.name).compare(wanted, Qt::CaseInsensitive) == 0)
            return static_cast<uint32_t>(entry.size);
    // An entry of size 0 gives the same answer as a name that is not listed.
    return 0;
}

void CMobileListCtrl::OpenItem(QTreeWidgetItem* item)
{
    if (!item || !m_tree || !m_folder || !_CGSMBase::IsOnline())
        return;
    const GSM_FS_CONTENTINFO& entry = m_entries[item->data(COL_NAME, kEntryRole).toULongLong()];
    // The subfolder of the folder listed: the listing named it, whatever folder
    // the phone holds as its current one.
    if (entry.kind == GSM_FS_ATTR_FOLDER)
        {
        const char sep = m_tree->Separator();
        std::string path = m_folder->info.path;
        // The root's path already ends in the separator: "/" leads to "/Pictures", while
        // "/Pictures" needs one added before "Holiday".
        if (path.empty() || path.back() != sep)
            path += sep;
        // The full path is built before the call, because the selection it causes can refill
        // m_entries and leave entry pointing at nothing.
        m_tree->SelectPath(path + entry.name);
    }
}

void CMobileListCtrl::NotifyButtons(unsigned bits)
{
    if (m_notify != NULL_HWND)
        SendMessage(m_notify, WM_FM_UPDATEBTNSTATUS, bits, 0);
}
