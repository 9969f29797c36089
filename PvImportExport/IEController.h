#pragma once
// One run of the import/export wizard: the user's choices (the operation, the
// data kind, the file), the CSV worker, the pages, and the work it hands out.
#include "PvImportExport/IECSV.h"
#include "PvImportExport/PvImportExportApi.h"

#include "Platform/Win/Window.h"

#include <functional>
#include <memory>
#include <string>

class CPvDoc;
class CIETypeDlg;
class CIECategoryDlg;
class CIEPathDlg;
class CIEFieldDlg;
class QWidget;

class PVIMPORTEXPORT_API CIEController {
public:
    CIEController();
    virtual ~CIEController();
    CIEController(const CIEController&) = delete;
    CIEController& operator=(const CIEController&) = delete;

    // The document whose collections the work uses; not owned.
    void SetDocument(CPvDoc* doc) { m_doc = doc; }
    CPvDoc* GetDocument() const { return m_doc; }
    // The window the pages and the address-book dialog open over (none: they
    // stand alone).
    void SetParentWindow(QWidget* parent) { m_parent = parent; }
    QWidget* GetParentWindow() const { return m_parent; }

    void SetTypeInfo(int type) { m_type = type; }
    int GetTypeInfo() const { return m_type; }
    void SetCategoryInfo(int category) { m_category = category; }
    int GetCategoryInfo() const { return m_category; }
    void SetPathInfo(const std::string& path) { m_path = path; }
    const std::string& GetPathInfo() const { return m_path; }

    // The progress window the imports report to. Without one set here, each
    // import run gets a progress window of its own that closes when the run
    // ends, however it ends.
    void SetProgressWindow(HWND window) { m_progress = window; }
    HWND GetProgressWindow() const { return m_progress; }

    CIECSV& GetCSV() { return *m_csv; }

    // Runs the wizard, page after page, up to the work the user chose. IDOK
    // when the work ran, IDCANCEL when a page was cancelled or the work could
    // not start (the user has then been told why).
    int IEManager();

    void CSVExport() { m_csv->CSVExport(); }
    // The contacts folder read into the PC store, or the phonebook written to it.
    void OutlookImport();
    void OutlookExport();
    // The address-book exchange dialog, run modally.
    void WABImportExport();
    // The Access-file import of the phonebook (0) or the SMS (1).
    void GSM2mdbImport(const std::string& path, int category);

    // The pages once IEManager has made them, else null.
    CIETypeDlg* TypePage() const { return m_typePage.get(); }
    CIECategoryDlg* CategoryPage() const { return m_categoryPage.get(); }
    CIEPathDlg* PathPage() const { return m_pathPage.get(); }
    CIEFieldDlg* FieldPage() const { return m_fieldPage.get(); }

private:
    // Runs `work` with the progress window it reports to.
    void WithProgress(const std::function<void(HWND)>& work);
    // The CSV file read and checked, then the preview; false when it ended.
    enum class Import { Done, Back, Stop };
    Import CSVImportAndPreview();

    std::unique_ptr<CIECSV> m_csv;
    CPvDoc* m_doc = nullptr;
    QWidget* m_parent = nullptr;
    int m_type = 0;
    int m_category = 0;
    std::string m_path;
    HWND m_progress = NULL_HWND;
    std::unique_ptr<CIETypeDlg> m_typePage;
    std::unique_ptr<CIECategoryDlg> m_categoryPage;
    std::unique_ptr<CIEPathDlg> m_pathPage;
    std::unique_ptr<CIEFieldDlg> m_fieldPage;
};
