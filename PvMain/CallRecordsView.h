#pragma once
// The call-record view: the phone's three call lists, one at a time or all
// together. Records are only listed and deleted.
#include "PvMain/PvListView.h"

#include "Resources/TextIds.h"

class PVMAIN_API CCallRecordsView : public CPvListView {
    Q_OBJECT
public:
    static constexpr UINT kViewId = 168;
    static constexpr UINT kMenuId = 12544;

    explicit CCallRecordsView(QWidget* parent = nullptr);

    bool GetDetailText(int kind, QString& text) override;
    void OnDeleteSelected() override;
    void OnDeleteAll() override;

    // The models whose phone keeps one record per number and call type: a
    // delete there takes every record of the number.
    static bool KeepsOneRecordPerNumber(MODELID model);
    // Of rows with the same number (exact text) and call type only the first
    // in list order stays.
    static std::vector<CPvListModel::Row> FirstPerNumberAndType(const std::vector<CPvListModel::Row>& rows);

protected:
    STORAGE KindToStorage(int) const override { return STORAGE_PHONE; }
    UINT TitleTextId() const override { return textid::IDS_TITLE_CALL_RECORDS; }
    void GetDocData(int mask, std::vector<CPvItem*>& items) const override;
    void LoadTexts() override;
    void FillDispInfo(LVDispInfo& info) override;
    bool CanDrag() const override { return false; }
    void GetItems(std::vector<CPvItem*>& items) const override;
    std::vector<UINT> LoadIcons() const override { return {2865}; }
    std::string GetSortText(CPvItem& item, int column) const override;
    COleDateTime GetSortDate(CPvItem& item, int column) const override;

    void GetPrintItems(std::vector<CPvItem*>& items) const override;
    int ItemsPerPage() const override { return 7; }
    UINT PrintTitleId() const override { return 28845; }
    void PrintEntry(CTwipsPainter& painter, CPvItem& item, int y) override;
    int FirstEntryY() const override { return -3100; }
    int EntrySpacing() const override { return 1700; }

private:
    void DeleteOnePerNumber(const std::vector<CPvListModel::Row>& rows, UINT progressText);
    QString TypeName(const CPvItem& item) const;
    QString m_typeNames[3];
};
