#pragma once
// The reserved call: when to call, its alarm, the store, the number (typed or
// picked from a phonebook, with the contact's name) and the memo.
#include "PvDlg/OrgNoteDlg.h"

#include "PvData/Telephone.h"
#include "PvLib/PvButtonEx.h"
#include "PvLib/PvPhoneEdit.h"

class CReservedCallItem;

class PVDLG_API CReservedCallDlg : public COrgNoteDlg {
public:
    explicit CReservedCallDlg(QWidget* parent = nullptr);
    void SetItemToEdit(CReservedCallItem* item);
    const std::string& GetName() const { return m_name; }
    const CTelephone& GetPhone() const { return m_phone; }
    // After IDOK: the entry as listed now.
    CReservedCallItem* GetReservedCallItem() const;

protected:
    void SubclassOwnControls() override;
    void InitOwnFields(const COrganizerItem& item) override;
    void SetOwnFieldLength() override;
    bool CheckOwnFields() override;
    void FillOwnFields(COrganizerItem& item) const override;

private:
    void OnSelPhoneNum();
    void OnEnChangePhoneNo();
    void ShowContactName();

    std::string m_name;
    std::string m_number;
    CTelephone m_phone;
    CPvPhoneEdit m_editNumber;
    CPvButtonEx m_pickButton;
};
