#pragma once
// What one run of the import/export wizard holds: the user's choices (the
// operation, the data kind, the file), the CSV worker and the import progress
// window, and the work it hands out.
#include "PvImportExport/IECSV.h"
#include "PvImportExport/PvImportExportApi.h"

#include "Platform/Win/Window.h"

#include <memory>
#include <string>

class CPvDoc;

class PVIMPORTEXPORT_API CIEController {
public:
    CIEController();
    virtual ~CIEController();
    CIEController(const CIEController&) = delete;
    CIEController& operator=(const CIEController&) = delete;

    // The document whose collections the export writes; not owned.
    void SetDocument(CPvDoc* doc) { m_doc = doc; }
    CPvDoc* GetDocument() const { return m_doc; }

    void SetTypeInfo(int type) { m_type = type; }
    int GetTypeInfo() const { return m_type; }
    void SetCategoryInfo(int category) { m_category = category; }
    int GetCategoryInfo() const { return m_category; }
    void SetPathInfo(const std::string& path) { m_path = path; }
    const std::string& GetPathInfo() const { return m_path; }

    // The import progress window the imports report to (none: no reports).
    void SetProgressWindow(HWND window) { m_progress = window; }
    HWND GetProgressWindow() const { return m_progress; }

    CIECSV& GetCSV() { return *m_csv; }

    void CSVExport() { m_csv->CSVExport(); }
    // The Access-file import of the phonebook (0) or the SMS (1).
    void GSM2mdbImport(const std::string& path, int category);

private:
    std::unique_ptr<CIECSV> m_csv;
    CPvDoc* m_doc = nullptr;
    int m_type = 0;
    int m_category = 0;
    std::string m_path;
    HWND m_progress = NULL_HWND;
};
