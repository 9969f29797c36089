#pragma once
// The organizer view: schedule, anniversary, reserved-call and to-do items of
// the PC store and the phone together; paste and drop go kind by kind.
#include "PvMain/PvListView.h"

#include "Resources/TextIds.h"

class PVMAIN_API COrganizerView : public CPvListView {
    Q_OBJECT
public:
    static constexpr UINT kViewId = 163;
    static constexpr UINT kMenuId = 12546;
    static constexpr UINT ID_NEW_ORGANIZER_ITEM = 40972;

    explicit COrganizerView(QWidget* parent = nullptr);

    bool GetDetailText(int kind, QString& text) override;
    void OnPaste() override;
    void OnDropItems(int kind, int operation) override;

    // Schedule 0, anniversary 1, reserved call 2, to-do 3, else -1.
    static int ItemKind(const CPvItem& item);
    // The date a row shows: the item's date, a to-do item's write date.
    static COleDateTime ItemDate(const CPvItem& item);
    // 0 today, 1 later than now, -1 earlier (an invalid date too).
    static int DateAgainstToday(const COleDateTime& date, const COleDateTime& now);
    // The clock "today" is read from; tests set their own.
    static void SetClock(std::function<COleDateTime()> clock);

protected:
    UINT TitleTextId() const override { return textid::IDS_TITLE_ORGANIZER; }
    void GetDocData(int mask, std::vector<CPvItem*>& items) const override;
    void LoadTexts() override;
    void FillDispInfo(LVDispInfo& info) override;
    void OnEditItem() override { SendCommand(ID_EDIT_ITEM); }
    void OnNewItem() override { SendCommand(ID_NEW_ORGANIZER_ITEM); }
    std::vector<UINT> LoadIcons() const override { return {2887, 2888, 2885}; }
    long GetSortNumber(CPvItem& item, int column) const override;
    std::string GetSortText(CPvItem& item, int column) const override;
    COleDateTime GetSortDate(CPvItem& item, int column) const override;

    int ItemsPerPage() const override { return 6; }
    UINT PrintTitleId() const override { return 28843; }
    void PrintEntry(CTwipsPainter& painter, CPvItem& item, int y) override;
    int FirstEntryY() const override { return -3300; }
    int EntrySpacing() const override { return 2100; }

private:
    // Copies or moves the items group by group to the target.
    void Transfer(const std::vector<std::pair<CPvItem*, ItemKey>>& items, STORAGE target, bool copying,
                  UINT progressText, UINT doneText, UINT failedText, UINT fullText);
    QString Column5(const CPvItem& item, bool noName) const;
    QString m_kindNames[4];
    QString m_alarm[2];
};
