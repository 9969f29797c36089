/*
 * Declares the phonebook's list view as a set of overrides that the shared list view calls to
 * fill, sort, edit and print; it adds no state of its own.
 */
#pragma once
// The phonebook view: the entries of the PC store, the phone memory and the
// SIM, one store at a time or all together.
#include "PvMain/PvListView.h"

#include "Resources/TextIds.h"

class PVMAIN_API CPhoneBookView : public CPvListView {
    Q_OBJECT
public:
    static constexpr UINT kViewId = 161;
    static constexpr UINT kMenuId = 12547;
    static constexpr UINT ID_NEW_PHONEBOOK_ENTRY = 40970;

    explicit CPhoneBookView(QWidget* parent = nullptr);

    bool GetDetailText(int kind, QString& text) override;

protected:
    UINT TitleTextId() const override { return textid::IDS_TITLE_PHONEBOOK; }
    void GetDocData(int mask, std::vector<CPvItem*>& items) const override;
    void FillDispInfo(LVDispInfo& info) override;
    void OnEditItem() override { SendCommand(ID_EDIT_ITEM); }
    void OnNewItem() override { SendCommand(ID_NEW_PHONEBOOK_ENTRY); }
    // FillDispInfo picks these by position: PC, phone, SIM.
    std::vector<UINT> LoadIcons() const override { return {2890, 2889, 2891}; }
    std::string GetSortText(CPvItem& item, int column) const override;

    int ItemsPerPage() const override { return 4; }
    UINT PrintTitleId() const override { return 28956; }
    void PrintEntry(CTwipsPainter& painter, CPvItem& item, int y) override;
    int FirstEntryY() const override { return -3450; }
    // Four entries start at -3450, -6250, -9050 and -11850, so the last one's closing line, 1750
    // lower at -13600, stays above the page number at -15500.
    int EntrySpacing() const override { return 2800; }
};
