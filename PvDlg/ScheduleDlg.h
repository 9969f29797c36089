#pragma once
// The schedule entry: the event's date and time, its alarm, the store and the texts.
#include "PvDlg/OrgNoteDlg.h"

class CScheduleItem;

class PVDLG_API CScheduleDlg : public COrgNoteDlg {
public:
    explicit CScheduleDlg(QWidget* parent = nullptr);
    void SetItemToEdit(CScheduleItem* item);
    // After IDOK: the entry as listed now.
    CScheduleItem* GetScheduleItem() const;
};
