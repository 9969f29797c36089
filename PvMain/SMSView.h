/*
 * Declares the list view for messages, which supplies the data, cell texts, sort keys and print
 * layout that its base class CPvListView asks for through virtual methods. Editing and creating
 * are only passed on as commands.
 */
#pragma once
// The message view: the messages of the PC store, the phone and the SIM.
#include "PvMain/PvListView.h"

#include "Resources/TextIds.h"

class PVMAIN_API CSMSView : public CPvListView {
    Q_OBJECT
public:
    static constexpr UINT kViewId = 162;
    static constexpr UINT kMenuId = 12548;
    static constexpr UINT ID_NEW_SMS = 41015;

    explicit CSMSView(QWidget* parent = nullptr);

    bool GetDetailText(int kind, QString& text) override;
    // The status name of SMSTYPE 0 to 8.
    QString StatusName(int status) const;
    // The row image of a message.
    static int RowImage(const CPvItem& item);

protected:
    UINT TitleTextId() const override { return textid::IDS_TITLE_SMS; }
    void GetDocData(int mask, std::vector<CPvItem*>& items) const override;
    void LoadTexts() override;
    void FillDispInfo(LVDispInfo& info) override;
    void OnEditItem() override { SendCommand(ID_EDIT_ITEM); }
    void OnNewItem() override { SendCommand(ID_NEW_SMS); }
    std::vector<UINT> LoadIcons() const override;
    std::string GetSortText(CPvItem& item, int column) const override;
    COleDateTime GetSortDate(CPvItem& item, int column) const override;

    // These values belong together: with the first entry at -2700 and a spacing of 2500, the fifth
    // starts at -12700. A taller entry needs a larger spacing and perhaps fewer per page.
    int ItemsPerPage() const override { return 5; }
    UINT PrintTitleId() const override { return 28957; }
    void PrintEntry(CTwipsPainter& painter, CPvItem& item, int y) override;
    int FirstEntryY() const override { return -2700; }
    int EntrySpacing() const override { return 2500; }

private:
    // Filled by LoadTexts; StatusName returns an empty string for an index outside it.
    QString m_status[9];
};
