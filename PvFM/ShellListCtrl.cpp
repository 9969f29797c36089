/*
 * Presents the PC's folders as a tree and the selected folder's entries as a list, and carries out
 * the list's file commands. A selection in the tree fills the list and the path box; the list in
 * turn asks the tree for the current folder when it refreshes, pastes or creates a folder, so the
 * two must be associated with each other. Each list item carries its full path and, unless it is a
 * folder, its size in hidden roles, which sorting, renaming and the commands rely on. Commands
 * pass through CommandEnabled, work on the disk with non-throwing calls, and then read the folder
 * again. Previews and button updates leave as messages to the notify window.
 */
#include "PvFM/ShellListCtrl.h"

#include "PvFM/FmIds.h"
#include "PvFM/FmNames.h"
#include "PvFM/FmText.h"
#include "PvFM/PreviewCtrl.h"

#include "Platform/Ui/Format.h"
#include "Platform/Win/MessageBox.h"
#include "Platform/Win/OleDate.h"
#include "PvLib/LocaleText.h"
#include "Resources/TextIds.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QMenu>
#include <QMimeDatabase>
#include <QVBoxLayout>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The full path stays in its own role, so the old name is still known after the user has edited
// the visible text.
constexpr int kPathRole = Qt::UserRole;
// Set for entries that are not folders, even when the size is 0; a missing value is what marks a
// folder when sorting.
constexpr int kSizeRole = Qt::UserRole + 1;
// The phone's date and time format, which the PC list shares.
constexpr const char* kDateFormat = "yyyy/MM/dd HH:mm:ss";

QString ToQ(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

bool IsFolder(const fs::path& path)
{
    // The error overload keeps a vanished or unreadable path from throwing; such a path counts as
    // no folder. Links to folders count as folders.
    std::error_code error;
    return fs::is_directory(path, error);
}

// A name in the folder that nothing holds yet: the name itself, else "name(n)".
fs::path FreeTarget(const fs::path& folder, const std::string& name)
{
    std::error_code error;
    // The link itself is looked at, not its target, so a dangling link still holds its name. A
    // status that cannot be read also counts as taken.
    auto taken = [&](const std::string& candidate) {
        return fs::symlink_status(folder / candidate, error).type() != fs::file_type::not_found;
    };
    std::string free = name;
    if (taken(free))
        ProposeFreeName(free, FmSide::Pc, 0, taken);
    return folder / free;
}

// Copies or moves one entry; a move across file systems copies and removes.
bool Transfer(const fs::path& from, const fs::path& to, bool move)
{
    std::error_code error;
    if (move) {
        fs::rename(from, to, error);
        if (!error)
            return true;
        // A rename cannot cross file systems, and that one error leads on to the copy below. Other
        // errors end the transfer with the source untouched.
        if (error != std::errc::cross_device_link)
            return false;
        error.clear();
    }
    // Links are copied as links, not as what they point to. No overwrite option is given, so an
    // existing target file is an error.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error)
        return false;
    // The source is removed after the whole copy has succeeded, so a failed copy does not cost the
    // user the original.
    if (move)
        fs::remove_all(from, error);
    return !error;
}

class EntryItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // The tree swaps the operands for a descending sort, so folders then come last.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        // Folders first, then by the column.
        const bool folder = data(0, kSizeRole).isNull();
        const bool otherFolder = other.data(0, kSizeRole).isNull();
        if (folder != otherFolder)
            return folder;
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        // Sizes compare as numbers, since as text "10KB" would sort before "9KB". Two folders both
        // read as 0 and stay equal.
        if (column == CShellListCtrl::COL_SIZE)
            return data(0, kSizeRole).toULongLong() < other.data(0, kSizeRole).toULongLong();
        // Dates can be compared as text because their format runs from year down to second with
        // fixed widths.
        return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
    }
};

} // namespace

bool PassesUploadRule(const fs::path& path)
{
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return false;
    // Asks for read permission without opening the file.
    return ::access(path.c_str(), R_OK) == 0;
}

uint32_t PcFileSize(const fs::path& path)
{
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return 0;
    const auto size = fs::file_size(path, error);
    // A size that does not fit 32 bits is reported as 0 instead of being cut off: 5 GiB would
    // otherwise come out as 1 GiB.
    return error || size > UINT32_MAX ? 0 : uint32_t(size);
}

std::string PcSizeText(uint64_t size)
{
    // The division drops the remainder: 1023 bytes give 0 + 1 = 1KB, 1024 give 2KB and 2560 give
    // 3KB.
    return std::to_string(size / 1024 + 1) + "KB";
}

// ---- the folder tree -------------------------------------------------------------

CShellTreeCtrl::CShellTreeCtrl(QWidget* parent) : QTreeView(parent)
{
    setObjectName(QStringLiteral("ctl_22826"));
    m_model.setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_model.setRootPath(QStringLiteral("/"));
    setModel(&m_model);
    setHeaderHidden(true);
    // Column 0 holds the folder name; the model's further columns are of no use in a tree of
    // folders.
    for (int column = 1; column < m_model.columnCount(); ++column)
        hideColumn(column);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Connected after setModel, because setting a model gives the view a new selection model and a
    // connection to the earlier one would not fire.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index, const QModelIndex&) { SelectionChanged(index); });
}

bool CShellTreeCtrl::TunnelToPath(const std::string& path)
{
    if (!IsFolder(path))
        return false;
    // The path is normalised before the lookup, so "/home/a/../b/" finds the entry for "/home/b".
    const QModelIndex index = m_model.index(QDir::cleanPath(QString::fromStdString(path)));
    if (!index.isValid())
        return false;
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        expand(up);
    // Setting the index that is already current emits no change signal, so the list and path box
    // are refreshed by a direct call.
    if (currentIndex() == index)
        SelectionChanged(index);
    else
        setCurrentIndex(index);
    scrollTo(index);
    return true;
}

std::string CShellTreeCtrl::GetSelectedFolderPath() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? m_model.filePath(index).toStdString() : std::string();
}

void CShellTreeCtrl::SelectParent()
{
    const QModelIndex index = currentIndex();
    // A top-level entry has no valid parent, and the selection then stays where it is.
    if (index.isValid() && index.parent().isValid())
        setCurrentIndex(index.parent());
}

void CShellTreeCtrl::RefreshKeepingFolder()
{
    setUpdatesEnabled(false);
    const std::string folder = GetSelectedFolderPath();
    // The list and the path box are detached while the model is reset, so that selection changes
    // during the reset do not fill them with some other folder. They are back in place before
    // TunnelToPath, which updates them for the folder noted above.
    CShellListCtrl* list = m_list;
    QComboBox* box = m_pathBox;
    m_list = nullptr;
    m_pathBox = nullptr;
    // Setting a root path the model already has does nothing, so it is switched away and back.
    m_model.setRootPath(QString());
    m_model.setRootPath(QStringLiteral("/"));
    m_list = list;
    m_pathBox = box;
    if (!folder.empty())
        TunnelToPath(folder);
    setUpdatesEnabled(true);
}

void CShellTreeCtrl::SelectionChanged(const QModelIndex& index)
{
    // When the current index is lost, the list and path box keep what they last showed.
    if (!index.isValid())
        return;
    const QString path = m_model.filePath(index);
    if (m_list)
        m_list->ShowFolder(path.toStdString());
    if (m_pathBox) {
        // Each path appears once in the box. A new one goes in at the top, hence index 0.
        int at = m_pathBox->findText(path, Qt::MatchExactly);
        if (at < 0) {
            m_pathBox->insertItem(0, m_model.fileIcon(index), path);
            at = 0;
        }
        m_pathBox->setCurrentIndex(at);
    }
}

// ---- the file list ---------------------------------------------------------------

CShellListCtrl::CShellListCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("ctl_22827"));
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    setHeaderLabels({fm::QText(textid::IDS_FM_HEADER_NAME), fm::QText(textid::IDS_FM_HEADER_SIZE),
                     fm::QText(textid::IDS_FM_HEADER_TYPE), fm::QText(textid::IDS_FM_HEADER_DATE)});
    header()->setMinimumSectionSize(15);
    header()->resizeSection(COL_NAME, 160);
    header()->resizeSection(COL_SIZE, 70);
    header()->resizeSection(COL_TYPE, 70);
    header()->resizeSection(COL_DATE, 120);
    headerItem()->setTextAlignment(COL_SIZE, Qt::AlignRight | Qt::AlignVCenter);
    setSortingEnabled(true);
    sortByColumn(COL_NAME, Qt::AscendingOrder);
    // This signal fires for changes made by code as well as by the user. The m_filling flag keeps
    // ShowFolder's own writes from being taken for renames.
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (!m_filling && column == COL_NAME)
            Renamed(item);
    });
}

void CShellListCtrl::Notify(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_notify != NULL_HWND)
        SendMessage(m_notify, message, wParam, lParam);
}

void CShellListCtrl::ShowFolder(const std::string& folder)
{
    m_filling = true;
    // With sorting on, items could move while their columns are still being filled.
    setSortingEnabled(false);
    clear();
    m_folder = folder;
    QDir dir(QString::fromStdString(folder));
    static QFileIconProvider icons;
    static QMimeDatabase types;
    // The System filter brings in dangling links, FIFOs, sockets and devices, so the list shows
    // them although the upload rule turns them away.
    for (const QFileInfo& info : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden)) {
        auto* item = new EntryItem(this);
        item->setText(COL_NAME, info.fileName());
        item->setData(COL_NAME, kPathRole, info.filePath());
        item->setIcon(COL_NAME, icons.icon(info));
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        item->setText(COL_TYPE, info.isDir() ? QStringLiteral("Folder") : types.mimeTypeForFile(info).comment());
        if (!info.isDir()) {
            // Entries such as FIFOs and devices get size 0 and so show as 1KB; storing that 0
            // keeps them from sorting as folders.
            const uint64_t size = info.isFile() ? uint64_t(info.size()) : 0;
            item->setData(COL_NAME, kSizeRole, qulonglong(size));
            item->setText(COL_SIZE, QString::fromStdString(PcSizeText(size)));
            item->setTextAlignment(COL_SIZE, Qt::AlignRight | Qt::AlignVCenter);
            // Some file systems keep no creation time: the last change stands in.
            QDateTime when = info.birthTime();
            if (!when.isValid())
                when = info.lastModified();
            item->setText(COL_DATE, when.toLocalTime().toString(QString::fromLatin1(kDateFormat)));
        }
    }
    setSortingEnabled(true);
    // The header still holds the column and direction the user chose last, so they survive a
    // change of folder.
    sortByColumn(header()->sortIndicatorSection(), header()->sortIndicatorOrder());
    m_filling = false;
    Notify(WM_FM_UPDATEBTNSTATUS, FM_BTN_UPLOAD | FM_BTN_DOWNLOAD | FM_BTN_HOME, 0);
}

void CShellListCtrl::Refresh()
{
    // The folder comes from the tree, not from m_folder. Without a selection there the list is
    // left as it is.
    std::string folder;
    if (GetCurrentFolder(folder))
        ShowFolder(folder);
}

bool CShellListCtrl::GetCurrentFolder(std::string& folder) const
{
    folder = m_tree ? m_tree->GetSelectedFolderPath() : std::string();
    return !folder.empty();
}

std::string CShellListCtrl::PathOf(int row) const
{
    // Row -1, which stands for no item, gives an empty path, as does a row past the end.
    const QTreeWidgetItem* item = row >= 0 ? topLevelItem(row) : nullptr;
    return item ? item->data(COL_NAME, kPathRole).toString().toStdString() : std::string();
}

std::vector<fs::path> CShellListCtrl::SelectedPaths(bool withFolders) const
{
    std::vector<fs::path> paths;
    // Walking the rows gives list order, whatever order the user selected them in.
    for (int row = 0; row < topLevelItemCount(); ++row) {
        if (!topLevelItem(row)->isSelected())
            continue;
        const fs::path path = PathOf(row);
        if (path.empty())
            continue;
        // The disk is asked again here, so a file that has vanished since the list was read drops
        // out.
        if (PassesUploadRule(path) || (withFolders && IsFolder(path)))
            paths.push_back(path);
    }
    return paths;
}

std::vector<FmFileEntry> CShellListCtrl::UploadSelection() const
{
    std::vector<FmFileEntry> files;
    for (const fs::path& path : SelectedPaths(false))
        files.push_back({path.string(), PcFileSize(path)});
    return files;
}

bool CShellListCtrl::CommandEnabled(UINT command, int hit) const
{
    // Each selected path is checked on disk, so this costs file system calls for every menu item.
    // A selection of folders alone does not count as uploadable.
    const bool anyUpload = !SelectedPaths(false).empty();
    std::string folder;
    const bool treeFolder = GetCurrentFolder(folder);
    switch (command) {
    case ID_NEW_FOLDER:
        return hit < 0 && treeFolder;
    case ID_CUT:
    case ID_COPY:
    case ID_DELETE:
        return anyUpload;
    case ID_PASTE:
        // On a row the paste goes by that row's path; on empty space it needs a folder selected in
        // the tree.
        return m_clipMode != CLIP_EMPTY && (hit >= 0 ? !PathOf(hit).empty() : treeFolder);
    case ID_RENAME:
        return anyUpload && hit >= 0;
    case ID_PROPERTIES:
        return hit >= 0;
    case ID_REFRESH:
        return true;
    default:
        return false;
    }
}

void CShellListCtrl::RunCommand(UINT command, int hit)
{
    // Checked again because the Delete key arrives here without a menu, and files may have changed
    // since the menu was built.
    if (!CommandEnabled(command, hit))
        return;
    switch (command) {
    case ID_COPY:
    case ID_CUT:
        // Paths are remembered, not contents, and the desktop's clipboard is not involved. Cut
        // files stay where they are until a paste moves them.
        m_clipboard = SelectedPaths(false);
        m_clipMode = m_clipboard.empty() ? CLIP_EMPTY : command == ID_COPY ? CLIP_COPY : CLIP_MOVE;
        break;
    case ID_PASTE:
        Paste(hit);
        break;
    case ID_DELETE:
        Delete();
        break;
    case ID_RENAME:
        // This just opens the editor. The rename itself happens in Renamed, once the edit changes
        // the item's text.
        editItem(topLevelItem(hit), COL_NAME);
        break;
    case ID_PROPERTIES:
        Properties(hit);
        break;
    case ID_NEW_FOLDER:
        NewFolder();
        break;
    case ID_REFRESH:
        Refresh();
        break;
    }
}

void CShellListCtrl::Paste(int hit)
{
    fs::path target = hit >= 0 ? fs::path(PathOf(hit)) : fs::path(m_tree ? m_tree->GetSelectedFolderPath() : "");
    // A paste onto a file goes to the folder beside it: a hit on /a/b.txt pastes into /a.
    if (!IsFolder(target))
        target = target.parent_path();
    const bool move = m_clipMode == CLIP_MOVE;
    for (const fs::path& source : m_clipboard) {
        std::error_code error;
        if (!fs::exists(fs::symlink_status(source, error)))
            continue; // moved away by an earlier paste
        // Moving a file into its own folder would find its name taken and rename it to a numbered
        // one, so it is skipped. A copy does go ahead and leaves a numbered duplicate.
        if (source.parent_path() == target && move)
            continue;
        // A name the folder holds already gets a free one: nothing is overwritten.
        Transfer(source, FreeTarget(target, source.filename().string()), move);
    }
    Refresh();
}

void CShellListCtrl::Delete()
{
    // Folders selected together with a file are deleted too, although the command needs at least
    // one uploadable file to be enabled.
    const std::vector<fs::path> paths = SelectedPaths(true);
    if (paths.empty())
        return;
    // The preview lets go of a file it shows before the file goes.
    Notify(WM_FM_UPDATEPREVIEW, 1, 0);
    bool failed = false;
    // One failure does not stop the rest, and the user gets a single message at the end.
    for (const fs::path& path : paths)
        failed |= !QFile::moveToTrash(ToQ(path));
    if (failed)
        AfxMessageBox2(textid::IDS_FM_DELETE_FAILED, 0);
    Refresh();
}

void CShellListCtrl::Renamed(QTreeWidgetItem* item)
{
    // The role still has the path from before the edit, while the item's text is already the new
    // name.
    const fs::path from = item->data(COL_NAME, kPathRole).toString().toStdString();
    const std::string typed = item->text(COL_NAME).toStdString();
    if (from.empty() || typed == from.filename().string())
        return;
    if (!IsSafeLocalName(typed)) {
        AfxMessageBox2(textid::IDS_FM_BAD_NAME, 0);
    } else {
        if (m_preview)
            m_preview->ReleaseMedia();
        // A typed name that is already in use gets a free variant, so the rename does not replace
        // another file.
        const fs::path to = FreeTarget(from.parent_path(), typed);
        std::error_code error;
        fs::rename(from, to, error);
    }
    // The list shows the names as the folder holds them now.
    QMetaObject::invokeMethod(
        this,
        [this, name = QString::fromStdString(typed)] {
            // Queued because Renamed runs inside the item's own change signal, and a refresh
            // deletes that item; it must wait until the signal and the editor have finished.
            Refresh();
            const auto found = findItems(name, Qt::MatchFixedString);
            if (!found.isEmpty())
                setCurrentItem(found.first());
            Notify(WM_FM_UPDATEBTNSTATUS, FM_BTN_UPLOAD, 0);
        },
        Qt::QueuedConnection);
}

void CShellListCtrl::NewFolder()
{
    const fs::path base = m_tree ? fs::path(m_tree->GetSelectedFolderPath()) : fs::path();
    if (base.empty() || !IsFolder(base))
        return;
    const std::string stem = fm::Text(textid::IDS_FM_NEW_FOLDER);
    std::string name = stem;
    std::error_code error;
    // Tries the plain name first, then the name followed by 1, 2 and so on, until one is free.
    for (int n = 1; fs::exists(base / name, error); ++n)
        name = stem + std::to_string(n);
    if (!fs::create_directory(base / name, error))
        return;
    Refresh();
    const auto found = findItems(QString::fromStdString(name), Qt::MatchFixedString);
    if (!found.isEmpty()) {
        setCurrentItem(found.first());
        // The new folder opens for editing at once, so the typed name goes through Renamed like
        // any other.
        editItem(found.first(), COL_NAME);
    }
}

void CShellListCtrl::Properties(int hit)
{
    const QFileInfo info(QString::fromStdString(PathOf(hit)));
    static QMimeDatabase types;
    const QString permissions = QString::number(uint(info.permissions()) & 0xFFF, 8);
    const std::string text = ui::FormatText(fm::Text(textid::IDS_FM_PROPERTIES),
                                            {info.filePath().toStdString(), types.mimeTypeForFile(info).comment().toStdString(),
                                             std::to_string(info.isFile() ? info.size() : 0),
                                             info.lastModified().toString(QString::fromLatin1(kDateFormat)).toStdString(),
                                             permissions.toStdString()});
    ::MessageBox(m_notify, text, fm::Text(textid::IDS_FM_CMD_PROPERTIES), MB_OK);
}

void CShellListCtrl::PreviewCurrent()
{
    const std::string path = PathOf(indexOfTopLevelItem(currentItem()));
    // The pointer refers to a local string, so the receiver must copy the path if it needs it
    // after the call. With no current item the path is empty.
    Notify(WM_FM_UPDATEPREVIEW, 0, reinterpret_cast<LPARAM>(path.c_str()));
}

void CShellListCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class goes first, so that the selection is settled before the preview reads the
    // current item. The key handler below does the same.
    QTreeWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        PreviewCurrent();
}

void CShellListCtrl::keyPressEvent(QKeyEvent* event)
{
    QTreeWidget::keyPressEvent(event);
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)
        PreviewCurrent();
    else if (event->key() == Qt::Key_Delete)
        RunCommand(ID_DELETE, -1);
}

void CShellListCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    PreviewCurrent();
    // itemAt expects viewport coordinates, which leave out the header, so the global position is
    // mapped through the viewport.
    QTreeWidgetItem* item = itemAt(viewport()->mapFromGlobal(event->globalPos()));
    const int hit = item ? indexOfTopLevelItem(item) : -1;
    QMenu menu(this);
    // A zero command stands for a separator.
    const std::pair<UINT, unsigned> entries[] = {
        {ID_NEW_FOLDER, textid::IDS_FM_CMD_NEW_FOLDER}, {0, 0},
        {ID_CUT, textid::IDS_FM_CMD_CUT},   {ID_COPY, textid::IDS_FM_CMD_COPY}, {ID_PASTE, textid::IDS_FM_CMD_PASTE},
        {0, 0}, {ID_DELETE, textid::IDS_FM_CMD_DELETE}, {ID_RENAME, textid::IDS_FM_CMD_RENAME},
        {ID_PROPERTIES, textid::IDS_FM_CMD_PROPERTIES}, {0, 0}, {ID_REFRESH, textid::IDS_FM_CMD_REFRESH},
    };
    for (const auto& [command, text] : entries) {
        if (!command) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(fm::QText(text));
        action->setEnabled(CommandEnabled(command, hit));
        // The command is copied into a capture of its own because capturing a structured binding
        // directly is not portable before C++20. The row is captured by value as well, since the
        // handler runs later.
        connect(action, &QAction::triggered, this, [this, command = command, hit] { RunCommand(command, hit); });
    }
    menu.exec(event->globalPos());
}

// ---- the hosts -------------------------------------------------------------------

CExplorerTreeWnd::CExplorerTreeWnd(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ctl_22806"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_caption = new QLabel(fm::QText(textid::IDS_FM_PC_FOLDERS), this);
    m_caption->setObjectName(QStringLiteral("ctl_22825"));
    m_caption->setFixedHeight(kCaptionHeight);
    // A label does not paint its background by default, so without this the caption colour set
    // below would not show.
    m_caption->setAutoFillBackground(true);
    m_caption->setContentsMargins(4, 0, 4, 0);
    QPalette palette = m_caption->palette();
    palette.setColor(QPalette::Window, QColor(148, 150, 214));
    palette.setColor(QPalette::WindowText, Qt::white);
    m_caption->setPalette(palette);
    // The tree belongs to this widget through its Qt parent. It still has to be associated with a
    // list and a path box by whoever builds the dialog.
    m_tree = new CShellTreeCtrl(this);
    layout->addWidget(m_caption);
    layout->addWidget(m_tree);
}

CExplorerListWnd::CExplorerListWnd(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ctl_22807"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Created without a tree: until AssociateTree is called, Refresh does nothing and the
    // new-folder command stays disabled.
    m_list = new CShellListCtrl(this);
    layout->addWidget(m_list);
}
