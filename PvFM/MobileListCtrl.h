#pragma once
// The files and subfolders of the phone folder selected in the tree, with
// size, type and date; the download takes its selection.
#include "PvFM/MobileTreeCtrl.h"
#include "PvFM/PvFMApi.h"

#include "Platform/Win/Window.h"
#include "VLMGSMAPI/FileSystem.h"

#include <QTreeWidget>

#include <cstdint>
#include <string>
#include <vector>

// A file picked for a transfer: its name and size in bytes.
struct FmFileEntry {
    std::string name;
    uint32_t size = 0;
};

class PVFM_API CMobileListCtrl : public QTreeWidget {
public:
    enum Column { COL_NAME = 0, COL_SIZE = 1, COL_TYPE = 2, COL_DATE = 3 };
    // The phone's date and time as the list shows it.
    static constexpr const char* kDateFormat = "%Y/%m/%d %H:%M:%S";

    explicit CMobileListCtrl(QWidget* parent = nullptr);
    ~CMobileListCtrl() override;

    void SetTree(CMobileTreeCtrl* tree) { m_tree = tree; }
    // The window told which buttons to re-evaluate (WM_FM_UPDATEBTNSTATUS).
    void SetNotifyWindow(HWND window) { m_notify = window; }

    void SetUpColumns();
    void RefreshList();
    // A folder was selected in the tree; the same folder again lists nothing anew.
    void OnSelChangeDir(FolderRecordPtr folder);
    // The tree reloaded: the folder shown is no longer the tree's.
    void ClearFolder();
    FolderRecordPtr CurrentFolder() const { return m_folder; }

    const std::vector<GSM_FS_CONTENTINFO>& Entries() const { return m_entries; }
    // The selected entries of kind file, in list order.
    std::vector<FmFileEntry> SelectedFiles() const;
    // The size of the entry of that whole name (without regard to case); 0 for none.
    uint32_t SizeOf(const std::string& name) const;
    static int IconOf(const GSM_FS_CONTENTINFO& entry);

private:
    void Fill();
    void Clear();
    void OpenItem(QTreeWidgetItem* item);
    void NotifyButtons(unsigned bits);

    CMobileTreeCtrl* m_tree = nullptr;
    HWND m_notify = NULL_HWND;
    FolderRecordPtr m_folder;
    std::vector<GSM_FS_CONTENTINFO> m_entries;
    CGSMFileSystem m_fs;
};
