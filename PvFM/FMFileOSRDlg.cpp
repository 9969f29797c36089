/*
 * Settles what happens when a transferred file's name is already taken in its target folder.
 * SetTransferInfo has to come before AskOverwrite for a file, since it sets the folder, name and
 * budget the checks rely on. AskOverwrite returns at once for a free name; otherwise it runs the
 * collision window on the GUI thread, whose buttons store their choice in the shared state that
 * AskOverwrite then returns. Rename opens a second dialog nested in the first and leaves the new
 * name as the candidate. A cancel from the run overrides whatever was chosen.
 */
#include "PvFM/FMFileOSRDlg.h"

#include "PvFM/FmIds.h"

#include "Platform/Ui/GuiThread.h"
#include "PvLib/LocaleText.h"
#include "Resources/TextIds.h"

#include <QApplication>
#include <QKeyEvent>
#include <QString>

#include <filesystem>

namespace {

// The strings are decoded as UTF-8 before comparing, so letters outside ASCII also match without
// regard to case.
bool SameName(const std::string& a, const std::string& b)
{
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

} // namespace

void CFMFileOSRDlg::SetTransferInfo(const std::string& folder, const std::string& name, int budget)
{
    m_folder = folder;
    m_name = name;
    m_candidate = name;
    m_budget = budget;
}

void CFMFileOSRDlg::SetPhoneNames(std::vector<std::string> names)
{
    m_phoneNames = std::move(names);
}

void CFMFileOSRDlg::AddWrittenName(const std::string& name)
{
    m_phoneNames.push_back(name);
}

// The PC side looks at the disk on each call, while the phone side knows only the names it was
// given. A PC path whose status can't be read counts as taken, because only a definite "not found"
// makes a name free.
bool CFMFileOSRDlg::TargetExists(const std::string& name, FmSide side) const
{
    if (side == FmSide::Pc) {
        std::error_code error;
        // A dangling link holds the name as well.
        return std::filesystem::symlink_status(std::filesystem::path(m_folder) / name, error).type() !=
               std::filesystem::file_type::not_found;
    }
    // Whole names without regard to case: "song.mmf.bak" is not "song.mmf".
    for (const std::string& taken : m_phoneNames)
        if (SameName(taken, name))
            return true;
    return false;
}

// Checks the candidate, which differs from the name asked about once a rename has succeeded.
bool CFMFileOSRDlg::TargetNameExists(FmSide side)
{
    m_side = side;
    return TargetExists(m_candidate, side);
}

int CFMFileOSRDlg::AskOverwrite(FmSide side)
{
    m_side = side;
    if (m_cancelled) {
        m_result = FM_OSR_CANCEL;
        return m_result;
    }
    if (!TargetExists(m_name, side)) {
        m_result = FM_OSR_NO_COLLISION;
        return m_result;
    }
    // Set before asking, so a window that closes without a choice counts as Cancel.
    m_result = FM_OSR_CANCEL;
    // The worker waits here while the GUI thread asks; an application that is
    // going away cancels the run.
    const auto asked = ui::CallOnGuiThread([this] {
        // The run may have been cancelled between the worker's check above and this call reaching
        // the GUI thread.
        if (m_cancelled)
            return int(FM_OSR_CANCEL);
        CFMFileOSRWnd window(*this, m_owner);
        m_window = &window;
        window.DoModal();
        m_window = nullptr;
        return m_cancelled ? int(FM_OSR_CANCEL) : m_result.load();
    });
    m_result = asked ? *asked : FM_OSR_CANCEL;
    return m_result;
}

// The flag is set first so that the rename loop can't reopen its dialog, and it is not cleared
// again: later questions on this object return Cancel at once. The rename dialog ends before the
// collision window because its loop runs inside that window's.
void CFMFileOSRDlg::CancelQuestion()
{
    // The windows end as their Cancel ends them; their loops unwind by themselves.
    m_cancelled = true;
    m_result = FM_OSR_CANCEL;
    if (m_rename)
        m_rename->EndDialog(IDCANCEL);
    if (m_window)
        m_window->EndDialog(IDCANCEL);
}

bool CFMFileOSRDlg::RunRenameFlow(QWidget* parent)
{
    m_result = FM_OSR_RENAME;
    // Proposed from the name asked about each time, so a second Rename after a
    // cancelled one proposes "pic(2).jpg" again, not "pic(2)(1).jpg".
    m_candidate = m_name;
    ProposeFreeName(m_candidate, m_side, m_budget, [this](const std::string& name) { return TargetExists(name, m_side); });
    CFMRenameDlg rename(parent);
    rename.SetName(m_candidate);
    rename.SetLimit(m_budget);
    m_rename = &rename;
    // Clears the pointer on every way out, before the dialog it points to is destroyed, so
    // CancelQuestion can't reach a dead window.
    struct Forget {
        ui::CDialog*& window;
        ~Forget() { window = nullptr; }
    } forget{m_rename};
    while (!m_cancelled && rename.DoModal() == IDOK && !m_cancelled) {
        m_candidate = rename.GetName();
        if (!TargetExists(m_candidate, m_side))
            return true;
        AfxMessageBox2(textid::IDS_FM_NAME_EXISTS, 0);
        rename.SetName(m_candidate);
    }
    return false;
}

// ---- the collision window --------------------------------------------------------

CFMFileOSRWnd::CFMFileOSRWnd(CFMFileOSRDlg& state, QWidget* owner)
    : CPvDialog(fmid::IDD_COLLISION, owner, true), m_state(state)
{
    OnClicked(fmid::IDC_OVERWRITE, [this] { Choose(FM_OSR_OVERWRITE); });
    OnClicked(fmid::IDC_OVERWRITE_ALL, [this] { Choose(FM_OSR_OVERWRITE_ALL); });
    OnClicked(fmid::IDC_SKIP, [this] { Choose(FM_OSR_SKIP); });
    OnClicked(fmid::IDC_SKIP_ALL, [this] { Choose(FM_OSR_SKIP_ALL); });
    OnClicked(fmid::IDC_RENAME, [this] {
        if (m_state.RunRenameFlow(this))
            Choose(FM_OSR_RENAME);
        else
            m_state.SetResult(FM_OSR_CANCEL); // until the user chooses again
    });
}

BOOL CFMFileOSRWnd::OnInitDialog()
{
    CPvDialog::OnInitDialog();
    SetDlgItemText(fmid::IDC_COLLISION_NAME, m_state.AskedName());
    return TRUE;
}

// The choice travels in the shared state, so the window ends with IDOK even for Cancel.
void CFMFileOSRWnd::Choose(int result)
{
    m_state.SetResult(result);
    EndDialog(IDOK);
}

void CFMFileOSRWnd::OnCancel()
{
    Choose(FM_OSR_CANCEL);
}

// ---- the rename dialog -----------------------------------------------------------

CFMRenameDlg::CFMRenameDlg(QWidget* parent) : CPvDialog(fmid::IDD_RENAME, parent, true)
{
    // Characters that would take the name out of its folder or end a phone request.
    m_edit.SetExcludeString("\"/\\\t");
}

BOOL CFMRenameDlg::OnInitDialog()
{
    CPvDialog::OnInitDialog();
    SubclassDlgItem(fmid::IDC_RENAME_EDIT, m_edit);
    std::string editable = m_name;
    m_extension.clear();
    const size_t dot = m_name.find_last_of('.');
    // The last dot splits the name: "a.tar.gz" gives "a.tar" to edit and ".gz" kept aside. A name
    // whose only dot comes first, such as ".profile", stays whole.
    if (dot != std::string::npos && dot != 0) {
        editable = m_name.substr(0, dot);
        m_extension = m_name.substr(dot);
    }
    m_edit.SetLimitText(unsigned(m_limit > 0 ? m_limit : CFMFileOSRDlg::kPcBudget));
    m_edit.SetWindowText(editable);
    m_edit.setFocus();
    // Enter in the name takes it, as the OK button does.
    m_edit.installEventFilter(this);
    return FALSE;
}

bool CFMRenameDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OnOK();
            return true;
        }
    }
    return CPvDialog::eventFilter(watched, event);
}

void CFMRenameDlg::OnOK()
{
    const std::string typed = Trimmed(m_edit.GetWindowText());
    if (typed.empty()) {
        AfxMessageBox2(textid::IDS_FM_NO_NAME, 0);
        return;
    }
    if (!IsSafeTypedName(typed)) {
        AfxMessageBox2(textid::IDS_FM_BAD_NAME, 0);
        return;
    }
    // With ".jpg" kept aside, "cat" becomes "cat.jpg" and "cat.jpg" stays as typed.
    const bool endsWithExtension = typed.size() > m_extension.size() &&
                                   typed.compare(typed.size() - m_extension.size(), m_extension.size(), m_extension) == 0;
    m_name = endsWithExtension || m_extension.empty() ? typed : typed + m_extension;
    EndDialog(IDOK);
}
