/*
 * Builds the phone's folder tree piece by piece and passes an accepted selection on. ReloadTree
 * reads just the root; LoadChildFolders reads a folder's children when it is expanded or selected,
 * and InsertFolder places them by their paths. m_records ties the items to their folder records
 * and also tells whether an item still exists after a phone job. SelectionChanged unlocks a locked
 * folder, loads its children, then informs the list and last the notify window. m_closing silences
 * that handler while the tree itself removes items or adds the root.
 */
#include "PvFM/MobileTreeCtrl.h"

#include "PvLib/PasswordDlg.h"
#include "PvFM/FileTypes.h"
#include "PvFM/FmIds.h"
#include "PvFM/FmText.h"
#include "PvFM/MobileListCtrl.h"
#include "PvFM/PhoneJob.h"

#include "Platform/Ui/Draw.h"
#include "Platform/Ui/Images.h"
#include "PvLib/LocaleText.h"
#include "Resources/TextIds.h"
#include "VLMGSMAPI/Connection.h"

#include <QHeaderView>

namespace {

constexpr int kCellSize = 16;
const QColor kTransparent(0xFF, 0x00, 0xFF);

bool IsLocked(const GSM_DIRINFO& info)
{
    return info.lockState == 1 || info.lockState == 2;
}

bool IsFailure(GSM_ERROR code)
{
    // Codes with the top bit set, such as 0x800407E4, are negative when read as signed; positive
    // codes do not count as failures.
    return static_cast<int32_t>(code) < 0;
}

} // namespace

QIcon FmImageIcon(int index)
{
    // Loaded at the first call and kept for later ones. A global would be built before the
    // application object that QPixmap needs.
    static const QPixmap strip = ui::WithTransparentColor(ui::LoadBitmap(fmid::IDB_FM_IMAGES), kTransparent);
    if (strip.isNull())
        return {};
    return QIcon(strip.copy(index * kCellSize, 0, kCellSize, kCellSize));
}

std::vector<std::string> SplitPhonePath(const std::string& path, char separator)
{
    std::vector<std::string> parts;
    // A path that does not start at the root has no parts, and FindItemByPath then finds nothing.
    if (path.empty() || path[0] != separator)
        return parts;
    parts.emplace_back(1, separator);
    size_t start = 1;
    while (start < path.size()) {
        const size_t end = path.find(separator, start);
        const size_t stop = end == std::string::npos ? path.size() : end;
        // Empty names are dropped: "/Pictures//Holiday/" gives "/", "Pictures" and "Holiday".
        if (stop > start)
            parts.push_back(path.substr(start, stop - start));
        start = stop + 1;
    }
    return parts;
}

void SplitParentPath(const std::string& path, char separator, std::string& parent, std::string& leaf)
{
    const size_t last = path.find_last_of(separator);
    if (last == std::string::npos) {
        parent.clear();
        leaf = path;
        return;
    }
    // The separator is kept at first so that "/Pictures" has the parent "/" and not an empty one;
    // the loop below strips it from longer parents. A path ending in the separator has an empty
    // leaf, which InsertFolder refuses.
    parent = path.substr(0, last + 1);
    leaf = path.substr(last + 1);
    while (parent.size() > 1 && parent.back() == separator)
        parent.pop_back();
}

CMobileTreeCtrl::CMobileTreeCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("ctl_22808"));
    setHeaderHidden(true);
    setColumnCount(1);
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item, QTreeWidgetItem*) { SelectionChanged(item); });
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { Expanding(item); });
}

CMobileTreeCtrl::~CMobileTreeCtrl()
{
    m_closing = true;
    m_list = nullptr; // it may be gone already
    Clear();
}

void CMobileTreeCtrl::FirstLoad()
{
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(kCellSize, kCellSize));
    ReloadTree();
}

void CMobileTreeCtrl::HoldReloads(bool hold)
{
    m_holdReloads = hold;
    // Several reloads asked for during the hold end in a single one.
    if (!hold && m_reloadWaiting) {
        m_reloadWaiting = false;
        ReloadTree();
    }
}

void CMobileTreeCtrl::Clear()
{
    // The old value is put back rather than false, so the handler stays off when the destructor
    // calls this.
    const bool wasClosing = m_closing;
    m_closing = true; // no selection handling while the items go
    if (m_list)
        m_list->ClearFolder();
    clear();
    // The keys are addresses of deleted items. A new item could get the same address, so no old
    // key may remain.
    m_records.clear();
    m_closing = wasClosing;
}

void CMobileTreeCtrl::ReloadTree()
{
    if (m_holdReloads) {
        m_reloadWaiting = true;
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor gives the cursor back on the offline return as well as at the end.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    Clear();
    auto root = std::make_shared<FolderRecord>();
    auto* item = new QTreeWidgetItem(QStringList(fm::QText(textid::IDS_FM_PHONE_ROOT)));
    item->setIcon(0, FmImageIcon(FM_IMAGE_PHONE));
    m_records[item] = root;
    if (!_CGSMBase::IsOnline()) {
        m_closing = true;
        addTopLevelItem(item);
        m_closing = false;
        return;
    }
    GSM_FILESYSTEM_INFO info;
    GSM_DIRINFO rootInfo;
    fm::RunPhoneJob([&] {
        m_fs.GetFileSystemInfo(&info);
        m_info = info;
        // Set before GetDirInfo is called, because the root's path consists of the separator
        // alone.
        m_separator = info.separatorFlag != 0 ? '/' : '\\';
        m_fs.GetDirInfo(std::string(1, m_separator), &rootInfo);
    });
    // A failed read leaves the root without types and limits, but it is still the root.
    if (rootInfo.path.empty())
        rootInfo.path = std::string(1, m_separator);
    root->info = rootInfo;
    // The root has no child items yet; the sign lets the user open it, and opening it is what
    // loads them.
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    m_closing = true;
    addTopLevelItem(item);
    m_closing = false;
}

FolderRecordPtr CMobileTreeCtrl::RecordOf(const QTreeWidgetItem* item) const
{
    const auto found = m_records.find(item);
    // A null item is never a key, so SelectedFolder returns null when nothing is current.
    return found == m_records.end() ? nullptr : found->second;
}

FolderRecordPtr CMobileTreeCtrl::SelectedFolder() const
{
    return RecordOf(currentItem());
}

bool CMobileTreeCtrl::IsFileTypeAllowed(const std::string& extension) const
{
    const FolderRecordPtr folder = SelectedFolder();
    // The :: is needed, as the member of the same name would hide the free function here. Without
    // a selected folder no type is allowed.
    return folder && ::IsFileTypeAllowed(folder->info.fileTypes, extension);
}

std::string CMobileTreeCtrl::GetCurrentDir()
{
    std::string path;
    fm::RunPhoneJob([&] { m_fs.GetCurrentDir(path); });
    return path;
}

QTreeWidgetItem* CMobileTreeCtrl::FindItemByPath(const std::string& path) const
{
    const std::vector<std::string> target = SplitPhonePath(path, m_separator);
    if (target.empty())
        return nullptr;
    // Goes down a level on a match and to the next sibling otherwise, never back up. For
    // "/Pictures/Holiday" the root matches "/", then its children are compared with "Pictures",
    // then the children of that one with "Holiday". Folders not yet loaded are not found.
    QTreeWidgetItem* candidate = topLevelItem(0);
    size_t i = 0;
    while (candidate) {
        const FolderRecordPtr record = RecordOf(candidate);
        const std::vector<std::string> parts =
            record ? SplitPhonePath(record->info.path, m_separator) : std::vector<std::string>();
        // Comparing component i alone is enough, since the levels above matched on the way down.
        if (i < parts.size() && parts[i] == target[i]) {
            if (i + 1 == target.size())
                return candidate;
            candidate = candidate->childCount() ? candidate->child(0) : nullptr;
            ++i;
        } else {
            QTreeWidgetItem* parent = candidate->parent();
            const int index = parent ? parent->indexOfChild(candidate) : indexOfTopLevelItem(candidate);
            const int count = parent ? parent->childCount() : topLevelItemCount();
            candidate = index + 1 < count ? (parent ? parent->child(index + 1) : topLevelItem(index + 1)) : nullptr;
        }
    }
    return nullptr;
}

QTreeWidgetItem* CMobileTreeCtrl::InsertFolder(const GSM_DIRINFO& info)
{
    std::string parentPath, leaf;
    SplitParentPath(info.path, m_separator, parentPath, leaf);
    QTreeWidgetItem* parent = FindItemByPath(parentPath);
    if (!parent || leaf.empty())
        return nullptr;
    auto record = std::make_shared<FolderRecord>();
    record->info = info;
    auto* item = new QTreeWidgetItem(QStringList(QString::fromStdString(leaf)));
    QIcon icon = FmImageIcon(IsLocked(info) ? FM_IMAGE_LOCKED : FM_IMAGE_FOLDER);
    const QIcon selected = FmImageIcon(IsLocked(info) ? FM_IMAGE_LOCKED_SELECTED : FM_IMAGE_FOLDER_SELECTED);
    icon.addPixmap(selected.pixmap(kCellSize, kCellSize), QIcon::Selected);
    item->setIcon(0, icon);
    // Whether the folder has subfolders is not known until it is read, so it can be opened in any
    // case.
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    m_records[item] = record;
    // Sorted among its siblings by name.
    int at = 0;
    // The comparison goes by character codes, so "Zoo" stands before "art".
    while (at < parent->childCount() && parent->child(at)->text(0) < item->text(0))
        ++at;
    parent->insertChild(at, item);
    return item;
}

int CMobileTreeCtrl::LoadChildFolders(QTreeWidgetItem* item)
{
    const auto found = m_records.find(item);
    if (found == m_records.end())
        return 0;
    // This reference keeps the record alive if a reload empties m_records during the job.
    const std::shared_ptr<FolderRecord> record = found->second;
    std::vector<GSM_DIRINFO> children;
    GSM_ERROR result = GSM_OK;
    fm::RunPhoneJob([&] { result = m_fs.GetChildDirInfo(record->info.path, children); });
    // The tree may have been reloaded while the phone answered.
    if (m_records.find(item) == m_records.end() || IsFailure(result))
        return 0;
    for (const GSM_DIRINFO& child : children)
        InsertFolder(child);
    // Set only after a successful read, so a failed one is tried again at the next opening or
    // selection.
    record->childrenLoaded = true;
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    // Counts the folders the phone reported, including any that InsertFolder did not place.
    return int(children.size());
}

void CMobileTreeCtrl::Expanding(QTreeWidgetItem* item)
{
    const FolderRecordPtr record = RecordOf(item);
    if (record && !record->childrenLoaded && _CGSMBase::IsOnline())
        LoadChildFolders(item);
}

void CMobileTreeCtrl::SelectRoot()
{
    if (QTreeWidgetItem* root = topLevelItem(0))
        setCurrentItem(root);
}

void CMobileTreeCtrl::SelectParent()
{
    QTreeWidgetItem* item = currentItem();
    if (item && item->parent())
        setCurrentItem(item->parent());
}

bool CMobileTreeCtrl::SelectPath(const std::string& path)
{
    QTreeWidgetItem* item = FindItemByPath(path);
    if (!item)
        return false;
    // This runs SelectionChanged, which may move on to the root when a locked folder is not
    // opened. True therefore means that the path was found, not that it stayed selected.
    setCurrentItem(item);
    return true;
}

void CMobileTreeCtrl::SelectionChanged(QTreeWidgetItem* item)
{
    if (m_closing || !item)
        return;
    const FolderRecordPtr record = RecordOf(item);
    if (!record)
        return;
    if (VLMGSM_IsConnected() && IsLocked(record->info)) {
        CPasswordDlg password(window());
        if (password.DoModal() != IDOK) {
            // Selecting the root runs this handler again for the root; the return keeps the
            // refused folder from reaching the list and the notify window.
            SelectRoot();
            return;
        }
        GSM_ERROR result = GSM_OK;
        const std::string path = record->info.path;
        fm::RunPhoneJob([&] {
            result = m_fs.SetLockState(-1, path, GSM_FS_ATTR_FOLDER, GSM_FS_UNLOCK, password.GetPassword());
        });
        if (result != GSM_OK) {
            // Other failures go back to the root without a message.
            if (result == kWrongPassword)
                AfxMessageBox2(textid::IDS_FM_WRONG_PASSWORD, 0);
            SelectRoot();
            return;
        }
        // The record keeps its lock state: the password is asked at each selection.
    }
    // Selecting loads the children too, because the list opens a subfolder through SelectPath,
    // which finds only folders already in the tree.
    if (!record->childrenLoaded && _CGSMBase::IsOnline())
        LoadChildFolders(item);
    if (currentItem() != item)
        return; // reloaded or moved meanwhile
    // The list comes first, so it already shows the new folder when the notify window gets its
    // message.
    if (m_list)
        m_list->OnSelChangeDir(record);
    // The message carries a bare pointer, which the local record keeps valid during the call; a
    // receiver that wants the folder for longer needs a shared reference of its own.
    if (m_notify != NULL_HWND)
        SendMessage(m_notify, WM_FM_SELCHANGEDIR, 0, reinterpret_cast<LPARAM>(record.get()));
}
