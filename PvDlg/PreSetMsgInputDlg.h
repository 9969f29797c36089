#pragma once
// The subject and text of one preset message. It never changes the message it
// shows: the caller takes the typed values and saves them.
#include "PvDlg/PvDlgApi.h"

#include "PvLib/PvDialog.h"
#include "PvLib/UTF8Edit.h"
#include "Resources/ControlIds.h"

#include <string>

class CPresetMsgItem;

class PVDLG_API CPreSetMsgInputDlg : public CPvDialog {
public:
    explicit CPreSetMsgInputDlg(QWidget* parent = nullptr);

    // The message to show for an edit (not changed here); none for a new one.
    void SetMsgItem(const CPresetMsgItem* item) { m_pItem = item; }
    // After IDOK: what the user typed (UTF-8).
    const std::string& GetSubject() const { return m_subject; }
    const std::string& GetMessage() const { return m_message; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    const CPresetMsgItem* m_pItem = nullptr;
    std::string m_subject, m_message;
    CUTF8Edit m_editSubject{CALC_UTF8, 50};
    CUTF8Edit m_editText{CALC_SMS, 160};
};
