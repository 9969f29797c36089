#pragma once
// The installed version: the first window of the update, which the user
// confirms with OK before the update server is asked.
#include "PvLiveUpdate/LiveUpdateApi.h"
#include "PvLib/PvDialog.h"

#include <string>

class CVersionManager;

class PVLIVEUPDATE_API CCurVerDlg : public CPvDialog {
public:
    explicit CCurVerDlg(QWidget* parent = nullptr);
    // The version to show; not owned.
    void SetVersionManager(const CVersionManager* version) { m_pVersionManager = version; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(ui::CDataExchange* pDX) override;

private:
    std::string m_strVersion;
    const CVersionManager* m_pVersionManager = nullptr;
};
