// One run of the import/export wizard: its pages in their order, and the work
// they lead to.
#include "PvImportExport/IEController.h"

#include "PvImportExport/AccessImport.h"
#include "PvImportExport/IEWabDlg.h"
#include "PvImportExport/IEWizardPages.h"

#include "PvDlg/IEWaitDlg.h"
#include "PvLib/LocaleText.h"
#include "PvOutlookImpExp/OutlookItemManager.h"
#include "Resources/ControlIds.h"
#include "Resources/TextIds.h"

// The CSV worker keeps a plain pointer back to this object and asks it for the path, the kind and
// the progress window. The controller owns the worker and cannot be copied, so the pointer stays
// valid for the worker's life.
CIEController::CIEController() : m_csv(std::make_unique<CIECSV>())
{
    m_csv->SetIEControllerPtr(this);
}

// Defined here and not in the header, where the page classes are only declared: the unique_ptr
// members need the complete types to delete them.
CIEController::~CIEController() = default;

int CIEController::IEManager()
{
    // The pages are windows: made when the wizard runs, so that a controller
    // used for its work alone needs none.
    if (!m_typePage) {
        m_typePage = std::make_unique<CIETypeDlg>(m_parent);
        m_typePage->SetIEControllerPtr(this);
    }
    if (m_typePage->DoModal() != IDOK)
        return IDCANCEL;
    // The address-book exchange has a dialog of its own and needs neither a kind nor a file, so it
    // leaves before the other pages are made.
    if (m_type == IETYPE_WAB) {
        WABImportExport();
        return IDOK;
    }

    // Relies on the export types being numbered from IETYPE_CSV_EXPORT upwards. The icon depends
    // on the type just chosen, which is why these three pages are made anew in each run while the
    // type page is kept.
    const UINT icon = m_type >= IETYPE_CSV_EXPORT ? ieids::IDI_IE_EXPORT : ieids::IDI_IE_IMPORT;
    m_categoryPage = std::make_unique<CIECategoryDlg>(icon, m_parent);
    m_pathPage = std::make_unique<CIEPathDlg>(icon, m_parent);
    m_fieldPage = std::make_unique<CIEFieldDlg>(icon, m_parent);
    m_categoryPage->SetIEControllerPtr(this);
    m_pathPage->SetIEControllerPtr(this);
    m_fieldPage->SetIEControllerPtr(this);

    if (m_categoryPage->DoModal() == IDCANCEL)
        return IDCANCEL;
    for (;;) {
        // The Outlook operations use no file, so they leave the loop before the file page is
        // shown.
        if (m_type == IETYPE_OUTLOOK_IMPORT) {
            OutlookImport();
            return IDOK;
        }
        if (m_type == IETYPE_OUTLOOK_EXPORT) {
            OutlookExport();
            return IDOK;
        }
        const int path = m_pathPage->DoModal();
        if (path == ID_WIZBACK) {
            // Back from the file: the kind again, then on from there.
            if (m_categoryPage->DoModal() == IDCANCEL)
                return IDCANCEL;
            continue;
        }
        // Anything but Next or Back ends the wizard, including a closed window.
        if (path != ID_WIZNEXT)
            return IDCANCEL;
        switch (m_type) {
        case IETYPE_ACCESS_IMPORT:
            GSM2mdbImport(m_path, m_category);
            return IDOK;
        case IETYPE_CSV_EXPORT:
            CSVExport();
            return IDOK;
        // The types without a case here go on to the CSV import below.
        default:
            break;
        }
        switch (CSVImportAndPreview()) {
        case Import::Done:
            return IDOK;
        case Import::Stop:
            return IDCANCEL;
        case Import::Back:
            break;   // the file page again, with the path kept
        }
    }
}

CIEController::Import CIEController::CSVImportAndPreview()
{
    CIECSV& csv = *m_csv;
    csv.CSVImport();
    // An unreadable file has been told already.
    if (csv.IsUnreadable())
        return Import::Stop;
    // The order of the tests picks the message. With no column mapped the rows are never parsed,
    // so the row count is zero as well; the mapping must be tested before it, or the user would be
    // told about the rows and not about the columns.
    UINT message = 0;
    if (csv.IsWidthError())
        message = textid::IDS_IE_ROWS_NOT_READ;
    else if (!csv.IsMapped())
        message = textid::IDS_IE_NO_COLUMN_MAPPED;
    else if (csv.IsNoData() || csv.GetRowCount() == 0)
        message = textid::IDS_IE_ROWS_NOT_READ;
    if (message) {
        AfxMessageBox2(message, MB_OK);
        return Import::Stop;
    }
    m_fieldPage->SetCSV(&csv);
    switch (m_fieldPage->DoModal()) {
    case IDOK:
        // The window argument is ignored because ImportRows asks the controller for it, and
        // WithProgress has stored it in m_progress by then.
        WithProgress([&](HWND) { csv.SaveImportedData(); });
        return Import::Done;
    case ID_WIZBACK:
        return Import::Back;
    default:
        return Import::Stop;
    }
}

void CIEController::WithProgress(const std::function<void(HWND)>& work)
{
    // A window set from outside is used as it is, and is neither closed nor forgotten afterwards.
    if (m_progress) {
        work(m_progress);
        return;
    }
    // The run's own progress window opens when the work tells its range (a
    // file refused before that shows none), and closes when the work ends it
    // or returns, however it returns.
    std::unique_ptr<CIEWaitDlg> window;
    // Once set, a late range message can no longer open a new window after the work has ended.
    bool ended = false;
    // The work reports to this relay and not to the window itself, as the window does not exist
    // yet. The handler refers to the locals above by reference, so they are declared first and
    // outlive it.
    CFunctionTarget relay([&](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        // Both ways of ending count: the OK command of the CSV import, whose number is in the low
        // 16 bits of wParam, and the destroy message of the Access import.
        const bool end = (message == WM_COMMAND && (wParam & 0xFFFF) == IDOK) || message == WM_DESTROY;
        if (end) {
            ended = true;
            if (window)
                window->Finish();
            return 0;
        }
        if (message == WM_IEWAIT_SETRANGE && !window && !ended) {
            window = std::make_unique<CIEWaitDlg>(m_parent);
            // If the window cannot be created, the work still runs and its reports are dropped.
            if (!window->Create())
                window.reset();
        }
        if (window && window->HasWindow())
            return SendMessage(window->GetSafeHwnd(), message, wParam, lParam);
        return 0;
    });
    // A destructor clears m_progress even when the work throws. Declared after the relay, it runs
    // before the relay is destroyed, so the controller never keeps the handle of a dead target.
    struct Restore {
        CIEController& controller;
        ~Restore() { controller.m_progress = NULL_HWND; }
    } restore{*this};
    m_progress = relay.GetSafeHwnd();
    work(m_progress);
    // Covers work that returned without sending an end message.
    ended = true;
    if (window)
        window->Finish();
}

void CIEController::OutlookImport()
{
    WithProgress([&](HWND window) {
        OutlookItemManager manager;
        manager.SetDocument(m_doc);
        manager.SetProgressWindow(window);
        manager.ReadAddressBook();
    });
}

void CIEController::OutlookExport()
{
    WithProgress([&](HWND window) {
        OutlookItemManager manager;
        manager.SetDocument(m_doc);
        manager.SetProgressWindow(window);
        manager.WriteAddressBook();
    });
}

void CIEController::WABImportExport()
{
    CIEWabDlg dialog(m_parent);
    dialog.SetDocument(m_doc);
    dialog.DoModal();
}

void CIEController::GSM2mdbImport(const std::string& path, int category)
{
    // The leading :: picks the free function; without it the name would find this member, which
    // takes no window.
    WithProgress([&](HWND window) { ::GSM2mdbImport(path, category, window); });
}
