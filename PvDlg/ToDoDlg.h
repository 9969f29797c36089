#pragma once
// The to-do entry: until when, its alarm, the store (PC or phone) and the
// texts. The store is given at construction; OK saves as the other organizer
// dialogs do: a new entry passes to the collection, an edit changes the
// listed entry only when the store took it.
#include "PvDlg/PvDlgApi.h"

#include "PvData/Types.h"
#include "PvLib/PvDialog.h"
#include "PvLib/UTF8Edit.h"
#include "Platform/Win/OleDate.h"
#include "Resources/ControlIds.h"

#include <string>

class CToDoListItem;

class PVDLG_API CToDoDlg : public CPvDialog {
public:
    enum OPEN_MODE { OPEN_ADD = 1, OPEN_EDIT = 2 };
    static constexpr int kSubjectLength = 50;

    // storage 2 is the phone, anything else the PC.
    CToDoDlg(int storage, OPEN_MODE mode, CToDoListItem* item = nullptr, QWidget* parent = nullptr);

    STORAGE GetStorage() const;
    void SetStorage(STORAGE storage);
    // After IDOK: the entry as listed now.
    CToDoListItem* GetToDoListItem() const { return m_pItem; }
    // After IDOK: the until date's day at the alarm picker's hour and minute.
    const COleDateTime& GetAlarmTime() const { return m_alarmTime; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void Online() override;
    void Offline() override;

private:
    void CopyFromItem();
    bool IsMemoryFull();
    void SetFieldLength();
    void DisplayMaxCount();
    void FillItem(CToDoListItem& item) const;

    int m_storageIndex = 1; // 0 phone, 1 PC
    OPEN_MODE m_openMode;
    CToDoListItem* m_pItem;
    COleDateTime m_untilDate, m_alarmTime;
    bool m_alarmOn = true;
    std::string m_subject, m_memo;
    CUTF8Edit m_editMemo{CALC_UTF8, 255};
    CUTF8Edit m_editSubject{CALC_UTF8, 255};
};
