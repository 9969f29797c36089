#pragma once
// The address-book exchange dialog: the phonebook of the chosen store (PC,
// phone, SIM) beside the contacts of the address book file, and a copy of the
// selected row either way. Copies into the phone or the SIM run off the GUI
// thread.
#include "PvImportExport/PvImportExportApi.h"
#include "PvImportExport/WabExchange.h"
#include "PvImportExport/WabObj.h"

#include "PvData/Types.h"
#include "PvLib/PvButtonEx.h"
#include "PvLib/PvDialog.h"
#include "Resources/ControlIds.h"

#include <memory>
#include <string>
#include <vector>

class CPvDoc;
class CPvItem;
class QTreeWidget;

class PVIMPORTEXPORT_API CIEWabDlg : public CPvDialog {
public:
    explicit CIEWabDlg(QWidget* parent = nullptr);
    ~CIEWabDlg() override;

    void SetDocument(CPvDoc* document) { m_document = document; }
    CPvDoc* GetDocument() const;

    // Opens another address book file; false (and told) when it cannot be
    // read, the open one then stays. The choice is kept in the settings.
    bool OpenAddressBook(const std::string& path);

protected:
    BOOL OnInitDialog() override;
    void Online() override;
    void Offline() override;

private:
    void DisplayHeaders();
    void DisplayWAB();
    void GetPvData();
    void DisplayPv();
    void OnChangeStorage();
    void OnChooseFile();
    void OnButtonToWAB();
    void OnButtonToPv();
    void OnPvRowClicked();
    void OnWabRowClicked();
    void OnColumnClick(QTreeWidget* list, int& sortColumn, bool& ascending, int column);
    void Resort(QTreeWidget* list, int sortColumn, bool ascending);
    STORAGE CheckedStorage() const;
    QTreeWidget* PvList() const;
    QTreeWidget* WabList() const;

    CPvDoc* m_document = nullptr;
    std::unique_ptr<CWabObj> m_wab;
    std::vector<CPvItem*> m_items;          // the collection owns them
    std::vector<wabexchange::Row> m_wabRows;
    STORAGE m_storage = STORAGE_PC;
    int m_pvSortColumn = 0;
    bool m_pvAscending = true;
    int m_wabSortColumn = 0;
    bool m_wabAscending = true;
    CPvButtonEx m_closeButton;
};
