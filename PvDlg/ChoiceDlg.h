#pragma once
// The numbers of one name to choose from, when a recipient's name has several.
#include "PvDlg/PvDlgApi.h"

#include "PvData/Telephone.h"
#include "PvLib/PvDialog.h"
#include "Resources/ControlIds.h"

#include <string>
#include <vector>

class PVDLG_API CChoiceDlg : public CPvDialog {
public:
    // The candidates stay the caller's.
    CChoiceDlg(const std::string& name, const std::vector<CTelephone>& candidates, QWidget* parent = nullptr);

    const CTelephone& GetChoice() const { return m_choice; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    std::string m_name;
    const std::vector<CTelephone>* m_candidates;
    CTelephone m_choice;
};
