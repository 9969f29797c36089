#pragma once
// Asks for a password of the phone: a locked phone folder, a locked phonebook,
// message store or call list. At most eight characters, typed hidden.
#include "PvLib/PvDialog.h"
#include "PvLib/PvLibApi.h"

#include "Resources/ControlIds.h"

#include <string>

class PVLIB_API CPasswordDlg : public CPvDialog {
public:
    static constexpr int kMaxLength = 8;

    // The template's title and prompt unless other texts are named.
    explicit CPasswordDlg(QWidget* parent = nullptr, UINT titleId = 0, UINT promptId = 0);
    const std::string& GetPassword() const { return m_password; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    UINT m_titleId;
    UINT m_promptId;
    std::string m_password;
};
