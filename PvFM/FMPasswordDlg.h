#pragma once
// Asks for the password of a locked phone folder.
#include "PvFM/PvFMApi.h"

#include "PvLib/PvDialog.h"

#include <string>

class PVFM_API CFMPasswordDlg : public CPvDialog {
public:
    static constexpr int kMaxLength = 8;

    explicit CFMPasswordDlg(QWidget* parent = nullptr);
    const std::string& GetPassword() const { return m_password; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    std::string m_password;
};
