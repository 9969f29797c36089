#pragma once
// The anniversary entry: its date, its alarm, the store and the texts.
#include "PvDlg/OrgNoteDlg.h"

class CAnniversaryItem;

class PVDLG_API CAnniversaryDlg : public COrgNoteDlg {
public:
    explicit CAnniversaryDlg(QWidget* parent = nullptr);
    void SetItemToEdit(CAnniversaryItem* item);
    // After IDOK: the entry as listed now.
    CAnniversaryItem* GetAnniversaryItem() const;
};
