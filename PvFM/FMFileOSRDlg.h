#pragma once
// Name collisions of a transfer. The worker keeps one CFMFileOSRDlg for its
// run: the target folder, the name asked about and its budget, and what the
// user chose. Asking shows the collision window on the GUI thread (through
// the UI layer's bridge) while the worker waits; Rename proposes a free name and
// lets the user edit it in CFMRenameDlg.
#include "PvFM/FmNames.h"
#include "PvFM/PvFMApi.h"

#include "PvLib/PvDialog.h"
#include "PvLib/PvExcludeEdit.h"

#include <atomic>
#include <set>
#include <string>
#include <vector>

// The user's choice.
enum FmCollisionResult : int {
    FM_OSR_CANCEL = 0,
    FM_OSR_NO_COLLISION = 1,
    FM_OSR_OVERWRITE = 2,
    FM_OSR_OVERWRITE_ALL = 3,
    FM_OSR_SKIP = 4,
    FM_OSR_SKIP_ALL = 5,
    FM_OSR_RENAME = 6,
};

class PVFM_API CFMFileOSRDlg {
public:
    static constexpr int kPcBudget = 160;

    // `owner`: the window the question belongs to (the progress dialog).
    explicit CFMFileOSRDlg(QWidget* owner = nullptr) : m_owner(owner) {}

    void SetTransferInfo(const std::string& folder, const std::string& name, int budget);
    // The phone folder's names as listed before the run; names written during
    // the run are added with AddWrittenName and count as taken too.
    void SetPhoneNames(std::vector<std::string> names);
    void AddWrittenName(const std::string& name);

    // 1 without asking when the name is free; otherwise the user's choice.
    int AskOverwrite(FmSide side);
    bool TargetNameExists(FmSide side);
    bool TargetExists(const std::string& name, FmSide side) const;
    const std::string& GetCandidateName() const { return m_candidate; }
    int GetResult() const { return m_result; }
    void SetResult(int result) { m_result = result; }
    int Budget() const { return m_budget; }
    const std::string& AskedName() const { return m_name; }
    FmSide Side() const { return m_side; }

    // Closes a question that is open, as its Cancel does (GUI thread): the run
    // is ending.
    void CancelQuestion();

    // The collision window's Rename (GUI thread): true when a free name was
    // taken, which is then the candidate.
    bool RunRenameFlow(QWidget* parent);

private:
    QWidget* m_owner;
    std::string m_folder, m_name, m_candidate;
    int m_budget = kPcBudget;
    FmSide m_side = FmSide::Pc;
    std::atomic<int> m_result{FM_OSR_NO_COLLISION};
    std::vector<std::string> m_phoneNames;
    std::atomic<bool> m_cancelled{false};
    // The open question and rename windows, GUI thread only.
    ui::CDialog* m_window = nullptr;
    ui::CDialog* m_rename = nullptr;
};

// The collision window (GUI thread only).
class PVFM_API CFMFileOSRWnd : public CPvDialog {
public:
    CFMFileOSRWnd(CFMFileOSRDlg& state, QWidget* owner);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override { Choose(FM_OSR_OVERWRITE); }
    void OnCancel() override;

private:
    void Choose(int result);
    CFMFileOSRDlg& m_state;
};

// A new name, the extension kept aside (GUI thread only).
class PVFM_API CFMRenameDlg : public CPvDialog {
public:
    explicit CFMRenameDlg(QWidget* parent = nullptr);
    void SetName(const std::string& name) { m_name = name; }
    void SetLimit(int limit) { m_limit = limit; }
    const std::string& GetName() const { return m_name; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::string m_name;
    std::string m_extension;
    int m_limit = CFMFileOSRDlg::kPcBudget;
    CPvExcludeEdit m_edit;
};
