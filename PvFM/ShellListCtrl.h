#pragma once
// The PC side of the file manager: the folders (a tree over Qt's file system
// model) and the files of the selected folder (a list read at once, so what it
// shows is what the folder held when it was read), the rule for which files may
// go to the phone, and the list's clipboard, delete, rename, new-folder and
// properties commands. Deletes go to the desktop's trash.
#include "PvFM/MobileListCtrl.h"
#include "PvFM/PvFMApi.h"

#include "Platform/Win/Window.h"

#include <QComboBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QTreeView>
#include <QTreeWidget>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class CPreviewCtrl;
class CShellListCtrl;

// What may go to the phone: a regular file (after links) that can be read.
// Folders, FIFOs, sockets, devices and dangling links never are, and are never opened.
PVFM_API bool PassesUploadRule(const std::filesystem::path& path);
// The size of a PC file, 0 when it cannot be read.
PVFM_API uint32_t PcFileSize(const std::filesystem::path& path);
// The list's size text: whole KiB plus one, so an empty file shows 1KB.
PVFM_API std::string PcSizeText(uint64_t size);

class PVFM_API CShellTreeCtrl : public QTreeView {
public:
    explicit CShellTreeCtrl(QWidget* parent = nullptr);

    void AssociateList(CShellListCtrl* list) { m_list = list; }
    void AssociatePathBox(QComboBox* box) { m_pathBox = box; }
    // Opens and selects the folder; false when it is not a folder.
    bool TunnelToPath(const std::string& path);
    // The selected folder's path; empty without a selection.
    std::string GetSelectedFolderPath() const;
    void SelectParent();
    // Reads the folders again and goes back to the one selected.
    void RefreshKeepingFolder();

private:
    void SelectionChanged(const QModelIndex& index);

    QFileSystemModel m_model;
    CShellListCtrl* m_list = nullptr;
    QComboBox* m_pathBox = nullptr;
};

class PVFM_API CShellListCtrl : public QTreeWidget {
public:
    enum Column { COL_NAME = 0, COL_SIZE = 1, COL_TYPE = 2, COL_DATE = 3 };
    // The list's commands (its context menu).
    enum Command : UINT {
        ID_CUT = 40975,
        ID_COPY = 40976,
        ID_PASTE = 40977,
        ID_DELETE = 40978,
        ID_NEW_FOLDER = 41029,
        ID_REFRESH = 41030,
        ID_RENAME = 41035,
        ID_PROPERTIES = 41036,
    };
    enum ClipboardMode { CLIP_EMPTY = 0, CLIP_COPY = 1, CLIP_MOVE = 2 };

    explicit CShellListCtrl(QWidget* parent = nullptr);

    void AssociateTree(CShellTreeCtrl* tree) { m_tree = tree; }
    void SetPreview(CPreviewCtrl* preview) { m_preview = preview; }
    // The file manager: previews (WM_FM_UPDATEPREVIEW) and buttons (WM_FM_UPDATEBTNSTATUS).
    void SetNotifyWindow(HWND window) { m_notify = window; }

    // Shows a folder's entries.
    void ShowFolder(const std::string& folder);
    // The tree's selected folder, read again.
    void Refresh();
    // The tree's selected folder; false without one.
    bool GetCurrentFolder(std::string& folder) const;
    const std::string& FolderShown() const { return m_folder; }
    // The selected files that pass the upload rule, full paths and sizes, in list order.
    std::vector<FmFileEntry> UploadSelection() const;

    // Whether a command can run now, as its menu item shows it (`hit`: the row
    // under the pointer, -1 for none).
    bool CommandEnabled(UINT command, int hit) const;
    void RunCommand(UINT command, int hit);
    ClipboardMode ClipboardState() const { return m_clipMode; }

    std::string PathOf(int row) const;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::vector<std::filesystem::path> SelectedPaths(bool withFolders) const;
    void PreviewCurrent();
    void NewFolder();
    void Paste(int hit);
    void Delete();
    void Renamed(QTreeWidgetItem* item);
    void Properties(int hit);
    void Notify(UINT message, WPARAM wParam, LPARAM lParam);

    CShellTreeCtrl* m_tree = nullptr;
    CPreviewCtrl* m_preview = nullptr;
    HWND m_notify = NULL_HWND;
    std::string m_folder;
    ClipboardMode m_clipMode = CLIP_EMPTY;
    std::vector<std::filesystem::path> m_clipboard;
    bool m_filling = false;
};

// The hosts that give the panes their place in the dialog.
class PVFM_API CExplorerTreeWnd : public QWidget {
public:
    static constexpr int kCaptionHeight = 19;
    explicit CExplorerTreeWnd(QWidget* parent = nullptr);
    CShellTreeCtrl& Tree() { return *m_tree; }

private:
    QLabel* m_caption;
    CShellTreeCtrl* m_tree;
};

class PVFM_API CExplorerListWnd : public QWidget {
public:
    explicit CExplorerListWnd(QWidget* parent = nullptr);
    CShellListCtrl& List() { return *m_list; }

private:
    CShellListCtrl* m_list;
};
