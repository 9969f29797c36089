#pragma once
// The import/export wizard's pages, run one after another by the controller:
// the operation, the kind of data, the file, and the preview of the records a
// CSV file holds. Each page reads the controller's choices when it opens and
// stores its own when the user goes on. None of them reacts to the phone
// coming or going.
#include "PvImportExport/PvImportExportApi.h"

#include "PvLib/PvButtonEx.h"
#include "PvLib/PvDialog.h"

#include <optional>
#include <string>

class CIEController;
class CIECSV;

// The operations, as the type page lists them.
enum IETYPE : int {
    IETYPE_WAB = 0,
    IETYPE_CSV_IMPORT = 1,
    IETYPE_OUTLOOK_IMPORT = 2,
    IETYPE_ACCESS_IMPORT = 3,
    IETYPE_CSV_EXPORT = 4,
    IETYPE_OUTLOOK_EXPORT = 5,
};

namespace iewizard {

// The category list's text of a kind (an index of the category list).
PVIMPORTEXPORT_API unsigned CategoryTextId(int category);

// What Next on the path page makes of the edit's text, in the current folder
// `currentDir`: the path to store, or none when the page must stay (an empty
// text, a path ending in "/", a folder that does not exist). A bare name goes
// into the current folder; the CSV types get ".csv" unless the name ends so in
// any letter case.
PVIMPORTEXPORT_API std::optional<std::string> PathForNext(const std::string& text, int type, const std::string& currentDir);

} // namespace iewizard

// What the four pages share: the controller whose choices they show and
// store, and no reaction to the phone coming or going.
class PVIMPORTEXPORT_API CIEPage : public CPvDialog {
public:
    CIEPage(UINT templateId, UINT headerIcon, QWidget* parent) : CPvDialog(templateId, headerIcon, parent) {}
    void SetIEControllerPtr(CIEController* controller) { m_controller = controller; }
    CIEController* GetIEControllerPtr() const { return m_controller; }

protected:
    void Online() override {}
    void Offline() override {}

    CIEController* m_controller = nullptr;
};

// The operation.
class PVIMPORTEXPORT_API CIETypeDlg : public CIEPage {
public:
    explicit CIETypeDlg(QWidget* parent = nullptr);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
};

// The kind of data; the Outlook types offer the phonebook only, the Access
// import the phonebook and the SMS.
class PVIMPORTEXPORT_API CIECategoryDlg : public CIEPage {
public:
    CIECategoryDlg(UINT headerIcon, QWidget* parent = nullptr);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override { OnNext(); }

private:
    void OnNext();
};

// The file: chosen with the file dialog, or typed for the CSV export.
class PVIMPORTEXPORT_API CIEPathDlg : public CIEPage {
public:
    CIEPathDlg(UINT headerIcon, QWidget* parent = nullptr);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override { OnNext(); }

private:
    void OnBrowse();
    void OnNext();
    void OnBack();
    // The edit gets the focus with all its text selected: the path was refused.
    void RefusePath();

    CPvButtonEx m_browse;
    // The path the save dialog itself asked about before it was chosen.
    std::string m_confirmed;
};

// The records read from a CSV file, one at a time: a line per column of the
// file with the record's value beside it.
class PVIMPORTEXPORT_API CIEFieldDlg : public CIEPage {
public:
    CIEFieldDlg(UINT headerIcon, QWidget* parent = nullptr);
    // The worker whose header and rows are shown.
    void SetCSV(const CIECSV* csv) { m_csv = csv; }

protected:
    BOOL OnInitDialog() override;
    // Enter finishes, as the Finish button does.
    void OnOK() override { EndDialog(IDOK); }

private:
    void ShowRecord(int record);

    const CIECSV* m_csv = nullptr;
    int m_record = 0;
    CPvButtonEx m_previous;
    CPvButtonEx m_next;
};
