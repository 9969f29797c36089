/*
 * Joins the phone panes, the PC panes, the preview and the tool buttons into one dialog and passes
 * control between them. OnInitDialog attaches the controls, links the panes to each other and
 * names this dialog as their notify window, then loads the folders. Messages sent here afterwards
 * refresh button states, the phone path fields or the preview. Download and upload each gather a
 * snapshot into an FmTransferRun, hold the phone tree's reloads while it runs, and refresh the
 * receiving side if anything completed. The PC folder is saved on closing and tried first at the
 * next start.
 */
#include "PvFM/FileManagerDlg.h"

#include "PvFM/FileTypes.h"
#include "PvFM/FmIds.h"
#include "PvFM/FmNames.h"
#include "PvFM/FmText.h"

#include "Platform/Win/Settings.h"
#include "Resources/TextIds.h"
#include "VLMGSMAPI/Basic.h"

#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTimer>

#include <filesystem>

namespace {

// The buttons: id, the skins when enabled (normal, down) and disabled (0: never), tooltip.
struct ButtonSkin {
    UINT id;
    UINT normal, down, disabled;
    UINT tooltip;
};
// A row's position is also the index of its button in m_buttons, so a new row needs a larger array
// in the class too.
constexpr ButtonSkin kButtons[] = {
    {fmid::IDC_BTN_REFRESH, 1308, 1309, 0, textid::IDS_FM_TIP_REFRESH},
    {fmid::IDC_BTN_DOWNLOAD, 1296, 1297, 1298, textid::IDS_FM_TIP_DOWNLOAD},
    {fmid::IDC_BTN_UPLOAD, 1317, 1318, 1319, textid::IDS_FM_TIP_UPLOAD},
    {fmid::IDC_BTN_UNLOCK, 1314, 1315, 1316, textid::IDS_FM_TIP_UNLOCK},
    {fmid::IDC_BTN_HOME, 1301, 1302, 1303, textid::IDS_FM_TIP_HOME},
    {fmid::IDC_BTN_PLAY, 1305, 1306, 1307, textid::IDS_FM_TIP_PLAY},
    {fmid::IDC_BTN_STOP, 1311, 1312, 1313, textid::IDS_FM_TIP_STOP},
    {fmid::IDC_BTN_GO, 1299, 1300, 0, textid::IDS_FM_TIP_GO_PATH},
    {fmid::IDC_BTN_UP_FOLDER, 1320, 1321, 0, textid::IDS_FM_TIP_UP_FOLDER},
};

bool IsFolder(const std::string& path)
{
    // The overload with an error code reports an unreadable or missing path as false instead of
    // throwing.
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path, error);
}

} // namespace

// m_imageWnd keeps a reference to m_preview. The class declares m_preview first, so it is
// destroyed after the window that refers to it; keep that order.
CFileManagerDlg::CFileManagerDlg(QWidget* parent)
    : CPvDialog(fmid::IDD_FILE_MANAGER, fmid::IDI_FILE_MANAGER, parent), m_imageWnd(m_preview, this)
{
    OnClicked(fmid::IDC_BTN_REFRESH, [this] { OnBtnRefresh(); });
    OnClicked(fmid::IDC_BTN_DOWNLOAD, [this] { OnBtnDownload(); });
    OnClicked(fmid::IDC_BTN_UPLOAD, [this] { OnBtnUpload(); });
    OnClicked(fmid::IDC_BTN_HOME, [this] { OnBtnHome(); });
    OnClicked(fmid::IDC_BTN_PLAY, [this] { m_preview.Play(); });
    OnClicked(fmid::IDC_BTN_STOP, [this] { m_preview.Stop(); });
    OnClicked(fmid::IDC_BTN_GO, [this] {
        if (auto* box = Item<QComboBox>(fmid::IDC_PATH_BOX))
            GoToPath(box->currentText().toStdString());
    });
    OnClicked(fmid::IDC_BTN_UP_FOLDER, [this] { PcTree().SelectParent(); });
    OnMessage(WM_FM_SELCHANGEDIR, [this](WPARAM, LPARAM) {
        UpdateMobileEdit();
        return LRESULT(0);
    });
    OnMessage(WM_FM_REFRESHALL, [this](WPARAM, LPARAM) {
        OnBtnRefresh();
        return LRESULT(0);
    });
    OnMessage(WM_FM_UPDATEPREVIEW, [this](WPARAM w, LPARAM l) { return OnUpdatePreview(w, l); });
    OnMessage(WM_FM_UPDATEBTNSTATUS, [this](WPARAM w, LPARAM) { return OnUpdateBtnStatus(unsigned(w)); });
}

CFileManagerDlg::~CFileManagerDlg() = default;

// An id that is not in kButtons yields the first row's button, Refresh, so callers must pass an id
// from the table.
CSkinButton& CFileManagerDlg::Button(UINT id)
{
    for (size_t i = 0; i < std::size(kButtons); ++i)
        if (kButtons[i].id == id)
            return m_buttons[i];
    return m_buttons[0];
}

std::string CFileManagerDlg::DocumentsFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    // mkpath also succeeds when the folder is already there, so no check is needed first.
    QDir().mkpath(folder);
    return folder.toStdString();
}

std::string CFileManagerDlg::StartFolder()
{
    const CSettings& settings = CSettings::Instance();
    const std::string last = settings.GetString(kSection, "FMFolder", "");
    if (IsFolder(last))
        return last;
    // A shared folder that has gone falls back as a missing last folder does.
    const std::string shared = settings.GetString(kSection, "ShareFolder", "");
    if (IsFolder(shared))
        return shared;
    return DocumentsFolder();
}

BOOL CFileManagerDlg::OnInitDialog()
{
    CPvDialog::OnInitDialog();
    for (size_t i = 0; i < std::size(kButtons); ++i) {
        const ButtonSkin& b = kButtons[i];
        SubclassDlgItem(b.id, m_buttons[i]);
        // A disabled skin of 0 is replaced by the normal one: Refresh passes 1308 in that place,
        // while Download passes its own 1298.
        m_buttons[i].SetSkin(b.normal, b.down, b.normal, b.disabled ? b.disabled : b.normal, b.normal, 0);
        m_buttons[i].SetToolTipText(fm::Text(b.tooltip));
        m_buttons[i].setFixedSize(m_buttons[i].sizeHint());
    }
    SubclassDlgItem(fmid::IDC_PHONE_TREE, m_mobileTree);
    SubclassDlgItem(fmid::IDC_PHONE_LIST, m_mobileList);
    SubclassDlgItem(fmid::IDC_PC_TREE_PLACE, m_pcTreeWnd);
    SubclassDlgItem(fmid::IDC_PC_LIST_PLACE, m_pcListWnd);
    SubclassDlgItem(fmid::IDC_PREVIEW_PLACE, m_preview);
    m_preview.setFixedSize(154, 117);

    auto* box = Item<QComboBox>(fmid::IDC_PATH_BOX);
    // All links and notify windows are set before FirstLoad and TunnelToPath below, so the panes
    // already know their partners when they are filled.
    PcTree().AssociateList(&PcList());
    PcTree().AssociatePathBox(box);
    PcList().AssociateTree(&PcTree());
    PcList().SetPreview(&m_preview);
    PcList().SetNotifyWindow(GetSafeHwnd());
    m_mobileTree.SetList(&m_mobileList);
    m_mobileList.SetTree(&m_mobileTree);
    m_mobileTree.SetNotifyWindow(GetSafeHwnd());
    m_mobileList.SetNotifyWindow(GetSafeHwnd());
    m_preview.SetNotifyWindow(GetSafeHwnd());
    m_preview.SetImageWindow(&m_imageWnd);

    m_mobileTree.FirstLoad();
    m_mobileList.SetUpColumns();
    // The columns share the list's width once the dialog is laid out.
    QTimer::singleShot(0, &m_mobileList, [this] { m_mobileList.SetUpColumns(); });
    // The frame geometry is in screen coordinates, which CreateHidden needs to centre the window
    // over the dialog.
    m_imageWnd.CreateHidden(frameGeometry());
    OnUpdateBtnStatus(FM_BTN_ALL);
    UpdateMobileEdit();
    PcTree().TunnelToPath(StartFolder());
    return TRUE;
}

void CFileManagerDlg::OnDestroy()
{
    // The folder is read while the list still exists, before the base class handles the
    // destruction. If it stays empty, StartFolder rejects it next time and tries the shared
    // folder.
    std::string folder;
    PcList().GetCurrentFolder(folder);
    CSettings::Instance().SetString(kSection, "FMFolder", folder);
    if (m_imageWnd.HasWindow())
        m_imageWnd.DestroyWindow();
    CPvDialog::OnDestroy();
}

void CFileManagerDlg::UpdateMobileEdit()
{
    // Can be called when the dialog's controls do not exist; it then does nothing.
    if (!GetDlgItem(fmid::IDC_PHONE_PATH) || !GetDlgItem(fmid::IDC_PHONE_TYPES))
        return;
    if (!m_fOnline) {
        SetDlgItemText(fmid::IDC_PHONE_TYPES, fm::Text(textid::IDS_FM_OFFLINE));
        SetDlgItemText(fmid::IDC_PHONE_PATH, fm::Text(textid::IDS_FM_OFFLINE));
        return;
    }
    const FolderRecordPtr folder = m_mobileTree.SelectedFolder();
    // With no folder selected both fields are cleared, so they do not keep the text of an earlier
    // folder.
    SetDlgItemText(fmid::IDC_PHONE_TYPES, folder ? FileTypesText(folder->info.fileTypes) : std::string());
    SetDlgItemText(fmid::IDC_PHONE_PATH, folder ? folder->info.path : std::string());
}

void CFileManagerDlg::SetButton(UINT id, bool enabled)
{
    Button(id).setEnabled(enabled);
}

// Only the extension of the file name counts; the file itself is not opened. The answer depends on
// the phone tree's current state, so it can change with the folder.
bool CFileManagerDlg::CheckFileValid(const std::string& pcPath) const
{
    return m_mobileTree.IsFileTypeAllowed(GetFileExtension(GetFileNameFromPath(pcPath)));
}

// Each bit selects one button to recompute, and the others keep their state. Callers pass the bits
// of what may have changed, or FM_BTN_ALL as OnInitDialog does.
LRESULT CFileManagerDlg::OnUpdateBtnStatus(unsigned bits)
{
    if (!HasWindow())
        return 0;
    if (bits & FM_BTN_DOWNLOAD) {
        std::string folder;
        // Download needs a connection, at least one selected phone file and a PC folder to receive
        // it; the folder's name is not used here.
        SetButton(fmid::IDC_BTN_DOWNLOAD,
                  m_fOnline && !m_mobileList.SelectedFiles().empty() && PcList().GetCurrentFolder(folder));
    }
    if (bits & FM_BTN_UPLOAD) {
        bool any = false;
        // One acceptable file in the selection is enough to enable Upload. Offline the loop is
        // skipped and the button goes off.
        if (m_fOnline)
            for (const FmFileEntry& file : PcList().UploadSelection())
                any |= CheckFileValid(file.name);
        SetButton(fmid::IDC_BTN_UPLOAD, any);
    }
    if (bits & FM_BTN_UNLOCK)
        SetButton(fmid::IDC_BTN_UNLOCK, false);
    if (bits & FM_BTN_HOME) {
        const std::string shared = CSettings::Instance().GetString(kSection, "ShareFolder", "");
        std::string folder;
        PcList().GetCurrentFolder(folder);
        // Home is off when no shared folder is set or when the list already shows it. The two
        // paths are compared as plain text.
        SetButton(fmid::IDC_BTN_HOME, !shared.empty() && shared != folder);
    }
    const bool sound = m_preview.IsSound();
    // Play and Stop are never enabled together, and both are off when the preview holds no sound.
    const bool playing = sound && m_preview.GetMediaStatus() == MO_STATUS_PLAYING;
    if (bits & FM_BTN_PLAY)
        SetButton(fmid::IDC_BTN_PLAY, sound && !playing);
    if (bits & FM_BTN_STOP)
        SetButton(fmid::IDC_BTN_STOP, playing);
    return 0;
}

// A wParam of 1 closes the preview. Otherwise lParam must point to a null-terminated path, and a
// null pointer leaves everything as it is.
LRESULT CFileManagerDlg::OnUpdatePreview(WPARAM wParam, LPARAM lParam)
{
    const std::string caption = fm::Text(textid::IDS_FM_PREVIEW_CAPTION);
    if (wParam == 1) {
        SetDlgItemText(fmid::IDC_PREVIEW_CAPTION, caption);
        m_preview.CloseFile();
        return 0;
    }
    if (!lParam)
        return 0;
    const std::string path = reinterpret_cast<const char*>(lParam);
    const bool opened = m_preview.OpenFile(path);
    // The file name joins the caption only when the preview could open the file.
    SetDlgItemText(fmid::IDC_PREVIEW_CAPTION, opened ? caption + GetFileNameFromPath(path) : caption);
    // A hidden image window needs no message, since ShowImage asks for a repaint itself.
    if (m_imageWnd.isVisible())
        SendMessage(m_imageWnd.GetSafeHwnd(), WM_FM_UPDATEPREVIEW, 0, 0);
    return 0;
}

bool CFileManagerDlg::GoToPath(std::string path)
{
    // The size test keeps a lone "/" intact, while "/srv/music//" becomes "/srv/music".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    // "~/Music" loses its "~" and gets the home path in front. "~/" has already become "~" above,
    // which the second test catches; a form such as "~name" is passed on unchanged.
    if (path.rfind("~/", 0) == 0 || path == "~")
        path = QDir::homePath().toStdString() + path.substr(1);
    return PcTree().TunnelToPath(path);
}

void CFileManagerDlg::OnBtnRefresh()
{
    PcTree().RefreshKeepingFolder();
    m_mobileTree.ReloadTree();
}

void CFileManagerDlg::OnBtnHome()
{
    const std::string shared = CSettings::Instance().GetString(kSection, "ShareFolder", "");
    // The button's state only tells that a shared folder is set, so its existence is tested here,
    // with the documents folder as the fallback.
    PcTree().TunnelToPath(IsFolder(shared) ? shared : DocumentsFolder());
}

void CFileManagerDlg::OnBtnDownload()
{
    FmTransferRun run;
    run.mode = FM_PHONE_TO_PC;
    run.files = m_mobileList.SelectedFiles();
    // This check comes before the current folder is dereferenced below and before reloads are
    // held, so leaving here needs no clean-up.
    if (run.files.empty() || !m_mobileList.CurrentFolder())
        return;
    PcList().GetCurrentFolder(run.pcFolder);
    run.phoneFolder = m_mobileList.CurrentFolder()->info;
    run.separator = m_mobileTree.Separator();
    m_mode = FM_PHONE_TO_PC;
    int completed = 0;
    // While the run works on its snapshot the phone tree stays as it is.
    m_mobileTree.HoldReloads(true);
    RunFileTransfer(run, this, &completed);
    m_mobileTree.HoldReloads(false);
    // The completed count alone decides on the refresh; the return value of RunFileTransfer is not
    // used.
    if (completed > 0)
        PcList().Refresh();
}

void CFileManagerDlg::OnBtnUpload()
{
    FmTransferRun run;
    run.mode = FM_PC_TO_PHONE;
    run.files = PcList().UploadSelection();
    const FolderRecordPtr folder = m_mobileList.CurrentFolder();
    if (run.files.empty() || !folder)
        return;
    run.phoneFolder = folder->info;
    // The run receives the name of every entry in the phone list, not just of a selected one.
    for (const GSM_FS_CONTENTINFO& entry : m_mobileList.Entries())
        run.phoneNames.push_back(entry.name);
    run.separator = m_mobileTree.Separator();
    run.modelId = VLMGSM_GetModelId();
    m_mode = FM_PC_TO_PHONE;
    int completed = 0;
    m_mobileTree.HoldReloads(true);
    RunFileTransfer(run, this, &completed);
    // Reloads are released as soon as the run returns, before the phone list is refreshed. Each
    // hold must be paired with a release on the same path.
    m_mobileTree.HoldReloads(false);
    if (completed > 0) {
        update();
        m_mobileList.RefreshList();
    }
}

void CFileManagerDlg::Online()
{
    // Letter case is ignored, so "vrn-z3w" closes the dialog too. The early return keeps the phone
    // tree from being reloaded for a dialog that is ending.
    if (QString::fromStdString(GetModelName()).compare(kClosingModel, Qt::CaseInsensitive) == 0) {
        EndDialog(IDCANCEL);
        return;
    }
    UpdateMobileEdit();
    m_mobileTree.ReloadTree();
}

void CFileManagerDlg::Offline()
{
    UpdateMobileEdit();
    m_mobileTree.ReloadTree();
}

void CFileManagerDlg::keyPressEvent(QKeyEvent* event)
{
    // Neither Enter nor Escape closes the file manager: Enter goes to the typed path.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto* box = Item<QComboBox>(fmid::IDC_PATH_BOX))
            GoToPath(box->currentText().toStdString());
        // Accepting the event and skipping the base class keeps Enter from reaching the usual
        // dialog handling or the parent widget.
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    CPvDialog::keyPressEvent(event);
}

int RunFileManager(QWidget* parent)
{
    // The dialog lives on the stack, so it and its panes are gone when this returns; only the
    // result code and the saved settings remain.
    CFileManagerDlg dialog(parent);
    return dialog.DoModal();
}
