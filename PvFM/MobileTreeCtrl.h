#pragma once
// The phone's folders, read folder by folder as they are opened. A locked
// folder asks for its password each time it is selected; the selected folder
// goes to the phone list and to the file manager.
#include "PvFM/PvFMApi.h"

#include "Platform/Win/Window.h"
#include "VLMGSMAPI/FileSystem.h"

#include <QTreeWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

class CMobileListCtrl;

// What a tree item holds: the folder as the phone described it, and whether its
// subfolders have been read. Shared, so a list or a run that keeps one is never
// left with a freed record when the tree reloads.
struct FolderRecord {
    GSM_DIRINFO info;
    bool childrenLoaded = false;
};
using FolderRecordPtr = std::shared_ptr<const FolderRecord>;

// The cells of image list 1304.
enum FmImage : int {
    FM_IMAGE_PHONE = 0,
    FM_IMAGE_FOLDER = 1,
    FM_IMAGE_FOLDER_SELECTED = 2,
    FM_IMAGE_IMAGE_FILE = 3,
    FM_IMAGE_SOUND_FILE = 4,
    FM_IMAGE_LOCKED = 7,
    FM_IMAGE_LOCKED_SELECTED = 8,
    FM_IMAGE_OTHER_FILE = 13,
};
// The image of a cell of bitmap 1304 (16 x 16, magenta transparent).
PVFM_API QIcon FmImageIcon(int index);

// A phone path's components: the separator itself first, then each name.
PVFM_API std::vector<std::string> SplitPhonePath(const std::string& path, char separator);
// The folder a path lies in ("/Pictures" for "/Pictures/Holiday", "/" for
// "/Pictures") and its leaf name.
PVFM_API void SplitParentPath(const std::string& path, char separator, std::string& parent, std::string& leaf);

class PVFM_API CMobileTreeCtrl : public QTreeWidget {
public:
    static constexpr GSM_ERROR kWrongPassword = static_cast<GSM_ERROR>(0x800407E4);

    explicit CMobileTreeCtrl(QWidget* parent = nullptr);
    ~CMobileTreeCtrl() override;

    void SetList(CMobileListCtrl* list) { m_list = list; }
    // The window told of a selected folder (WM_FM_SELCHANGEDIR, lParam the
    // FolderRecord).
    void SetNotifyWindow(HWND window) { m_notify = window; }

    void FirstLoad();
    // Reads the root again; offline the tree holds only its root. While reloads
    // are held (a transfer runs) the reload waits until they are let go.
    void ReloadTree();
    void HoldReloads(bool hold);
    bool SelectPath(const std::string& path);
    void SelectParent();
    FolderRecordPtr SelectedFolder() const;
    char Separator() const { return m_separator; }
    // The phone's path separator; ReloadTree takes it from the phone's information.
    void SetSeparator(char separator) { m_separator = separator; }
    // The phone's current folder, asked of the phone.
    std::string GetCurrentDir();
    // Whether the selected folder takes files of the extension (without its dot).
    bool IsFileTypeAllowed(const std::string& extension) const;

    QTreeWidgetItem* FindItemByPath(const std::string& path) const;
    // Adds a folder under its parent; null when the parent is not in the tree.
    QTreeWidgetItem* InsertFolder(const GSM_DIRINFO& info);
    // Reads the folder's subfolders into the tree; their number.
    int LoadChildFolders(QTreeWidgetItem* item);
    FolderRecordPtr RecordOf(const QTreeWidgetItem* item) const;

private:
    void SelectionChanged(QTreeWidgetItem* item);
    void Expanding(QTreeWidgetItem* item);
    void SelectRoot();
    void Clear();

    CGSMFileSystem m_fs;
    GSM_FILESYSTEM_INFO m_info;
    char m_separator = '/';
    CMobileListCtrl* m_list = nullptr;
    HWND m_notify = NULL_HWND;
    std::map<const QTreeWidgetItem*, std::shared_ptr<FolderRecord>> m_records;
    bool m_closing = false;
    bool m_holdReloads = false;
    bool m_reloadWaiting = false;
    bool m_inSelection = false;
};
