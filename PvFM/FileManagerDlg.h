#pragma once
// The file manager: the phone's folders and files beside the PC's, the tool
// buttons, the path box and the preview. It routes the panes' notifications
// and starts the transfer runs; RunFileManager is what the main window's
// command calls.
#include "PvFM/FMFTProgDlg.h"
#include "PvFM/FMImageWnd.h"
#include "PvFM/MobileListCtrl.h"
#include "PvFM/MobileTreeCtrl.h"
#include "PvFM/PreviewCtrl.h"
#include "PvFM/PvFMApi.h"
#include "PvFM/ShellListCtrl.h"

#include "PvLib/PvDialog.h"
#include "PvLib/SkinButton.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class PVFM_API CFileManagerDlg : public CPvDialog {
public:
    // The model whose connection closes the file manager.
    static constexpr const char* kClosingModel = "VRN-Z3W";
    static constexpr const char* kSection = "1.0\\Tarvell\\Settings";

    explicit CFileManagerDlg(QWidget* parent = nullptr);
    ~CFileManagerDlg() override;

    FM_FILE_TRANSFER_MODE GetFileTransMode() const { return m_mode; }
    void UpdateMobileEdit();
    LRESULT OnUpdateBtnStatus(unsigned bits);
    LRESULT OnUpdatePreview(WPARAM wParam, LPARAM lParam);
    bool CheckFileValid(const std::string& pcPath) const;
    // Opens the folder in the PC tree; the path box's rule drops a trailing '/'.
    bool GoToPath(std::string path);

    CMobileTreeCtrl& PhoneTree() { return m_mobileTree; }
    CMobileListCtrl& PhoneList() { return m_mobileList; }
    CShellTreeCtrl& PcTree() { return m_pcTreeWnd.Tree(); }
    CShellListCtrl& PcList() { return m_pcListWnd.List(); }
    CPreviewCtrl& Preview() { return m_preview; }
    CFMImageWnd& ImageWindow() { return m_imageWnd; }
    CSkinButton& Button(UINT id);
    // The folder the dialog opens at first: "FMFolder" when it exists, else
    // "ShareFolder" when it exists, else the documents folder (made when missing).
    static std::string StartFolder();

    void OnBtnRefresh();
    void OnBtnDownload();
    void OnBtnUpload();
    void OnBtnHome();

protected:
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    void Online() override;
    void Offline() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    static std::string DocumentsFolder();
    void SetButton(UINT id, bool enabled);

    std::array<CSkinButton, 9> m_buttons;
    CExplorerTreeWnd m_pcTreeWnd;
    CExplorerListWnd m_pcListWnd;
    CMobileTreeCtrl m_mobileTree;
    CMobileListCtrl m_mobileList;
    CPreviewCtrl m_preview;
    CFMImageWnd m_imageWnd;
    FM_FILE_TRANSFER_MODE m_mode = FM_PHONE_TO_PC;
};

// Runs the file manager modally; its result.
PVFM_API int RunFileManager(QWidget* parent = nullptr);
