#pragma once
// The preset messages by subject with the selected one's text: new, edit,
// delete and, when opened from the composer, select. A new or changed message
// is listed only when the local store took it.
#include "PvDlg/PvDlgApi.h"

#include "PvLib/PvButtonEx.h"
#include "PvLib/PvDialog.h"
#include "PvLib/UTF8Edit.h"
#include "Resources/ControlIds.h"

#include <array>
#include <string>

class CPresetMsgItem;
class QListWidget;

class PVDLG_API CPreSetMsgDlg : public CPvDialog {
public:
    explicit CPreSetMsgDlg(QWidget* parent = nullptr);

    // For managing only: no select button, and a double click does nothing.
    void SetSelectDisable() { m_bSelectAllowed = false; }
    const std::string& GetPresetMsg() const { return m_strText; }
    void SetCurSel(int n);

protected:
    BOOL OnInitDialog() override;

private:
    void InitData();
    void AdjustButtonState();
    void AdjustMessageText();
    void OnNew();
    void OnEdit();
    void OnDelete();
    void OnSelect();
    QListWidget* List() const;
    CPresetMsgItem* Selected() const;
    void Tell(UINT textId);

    bool m_bSelectAllowed = true;
    std::string m_strText;
    std::array<CPvButtonEx, 4> m_buttons4;
    CUTF8Edit m_editPreview{CALC_SMS, 255};
};
