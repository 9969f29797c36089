#pragma once
// Which of the four organizer kinds a new entry is.
#include "PvDlg/PvDlgApi.h"

#include "PvLib/PvDialog.h"
#include "Resources/ControlIds.h"

class PVDLG_API COrgCategoryDlg : public CPvDialog {
public:
    explicit COrgCategoryDlg(QWidget* parent = nullptr);
    // 1 schedule, 2 to-do, 3 reserved call, 4 anniversary; -1 for none.
    int GetType() const { return m_type; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    int m_type = -1;
};
