#pragma once
// The schedule entry: the event's date and time, its alarm, the store (PC or
// phone) and its texts. OK checks first and then saves: a new entry passes to
// the collection, an edit changes the listed entry only when the store took it.
#include "PvDlg/PvDlgApi.h"

#include "PvData/Types.h"
#include "PvLib/PvDialog.h"
#include "PvLib/UTF8Edit.h"
#include "Platform/Win/OleDate.h"
#include "Resources/ControlIds.h"

#include <string>

class CScheduleItem;

class PVDLG_API CScheduleDlg : public CPvDialog {
public:
    enum OPEN_MODE { OPEN_ADD = 1, OPEN_EDIT = 2 };
    static constexpr int kSubjectLength = 50;

    explicit CScheduleDlg(QWidget* parent = nullptr);

    void SetOpenMode(OPEN_MODE mode) { m_openMode = mode; }
    void SetItemToEdit(CScheduleItem* item) { m_pItem = item; }
    void SetStorageType(STORAGE storage) { m_storage = storage; }
    STORAGE GetStorageType();
    const COleDateTime& GetDateTime() const { return m_date; }
    const COleDateTime& GetAlarmTime() const { return m_alarmTime; }
    const COleDateTime& GetWriteTime() const { return m_writeTime; }
    bool IsAlarmOn() const { return m_alarmIndex == 0; }
    const std::string& GetMemo() const { return m_memo; }
    const std::string& GetSubject() const { return m_subject; }
    // After IDOK: the entry as listed now.
    CScheduleItem* GetScheduleItem() const { return m_pItem; }

    // The alarm's moment: the event's day at the alarm's hour and minute;
    // invalid when either is.
    static COleDateTime AlarmMoment(const COleDateTime& day, const COleDateTime& time);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void Online() override;
    void Offline() override;

private:
    bool IsMemoryFull();
    void OnAt();
    void SetFieldLength();
    void DisplayMaxCount();
    void ToStrings();
    void ToControls();
    void FillItem(CScheduleItem& item) const;

    COleDateTime m_date;
    int m_alarmIndex = 0;
    COleDateTime m_alarmTime;
    COleDateTime m_writeTime;
    std::string m_memo, m_subject;
    STORAGE m_storage = STORAGE_PC;
    OPEN_MODE m_openMode = OPEN_ADD;
    CScheduleItem* m_pItem = nullptr;
    CUTF8Edit m_editMemo{CALC_UTF8, 255};
    CUTF8Edit m_editSubject{CALC_UTF8, 255};
};
