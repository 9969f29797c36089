#pragma once
// The number picker: one store's phonebook with its numbers, a find by part
// of a name, and the picked number, name and store. The column widths and
// order are kept in the settings per mode.
#include "PvDlg/PvDlgApi.h"

#include "PvData/Telephone.h"
#include "PvData/Types.h"
#include "PvLib/PvButtonEx.h"
#include "PvLib/PvDialog.h"
#include "Resources/ControlIds.h"

#include <string>

class QTreeWidget;
class CPhonebookItem;

class PVDLG_API CSelPhNoDlg : public CPvDialog {
public:
    // Where the column layout of each mode is kept.
    static constexpr const char* kSettingsSection = "1.0\\Tarvell\\Settings\\SelPhNo";
    static constexpr int kMaxColumnWidth = 200;

    // Name and mobile number only, or name and all five numbers.
    explicit CSelPhNoDlg(bool twoColumns = false, QWidget* parent = nullptr);

    const CTelephone& GetSelPhone() const { return m_selPhone; }
    const std::string& GetSelName() const { return m_selName; }
    STORAGE GetSelStorage() const { return m_selStorage; }

    static std::string SettingsSection(bool twoColumns);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;
    void Online() override;
    void Offline() override;

private:
    void InitListCtrl();
    void LoadPhoneBook(STORAGE storage);
    void OnFind();
    void OnColumnClick(int column);
    void OnListSelectionChanged();
    STORAGE CheckedStorage() const;
    QTreeWidget* List() const;
    const CPhonebookItem* SelectedEntry() const;

    bool m_bTwoColumn;
    CPvButtonEx m_findButton;
    int m_sortColumn = 0;
    bool m_sortAscending = true;
    CTelephone m_selPhone;
    std::string m_selName;
    STORAGE m_selStorage = STORAGE_PC;
};
