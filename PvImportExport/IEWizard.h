#pragma once
// The way into import and export: the main window's command runs the wizard
// here, with the thread's locale switched to the user's default for the run.
#include "PvImportExport/PvImportExportApi.h"

#include <locale.h>

class CPvDoc;
class QWidget;

// Runs the import/export wizard on the document, its pages over `parent`
// (none: they stand alone). IDOK when the chosen work ran, IDCANCEL when the
// user cancelled a page or the work could not start (the user was told why).
// The calling thread's locale is the user's default locale for the run and is
// restored afterwards on every path.
PVIMPORTEXPORT_API int RunImportExportWizard(CPvDoc* doc, QWidget* parent = nullptr);

namespace iewizard {

// The calling thread's locale switched to the user's default (the one the
// environment names) while it lives; the previous one comes back when it goes.
// When the user's locale cannot be made, the thread's stays as it is.
class PVIMPORTEXPORT_API UserLocaleGuard {
public:
    UserLocaleGuard();
    ~UserLocaleGuard();
    UserLocaleGuard(const UserLocaleGuard&) = delete;
    UserLocaleGuard& operator=(const UserLocaleGuard&) = delete;

private:
    locale_t m_user = static_cast<locale_t>(0);
    locale_t m_previous = static_cast<locale_t>(0);
};

} // namespace iewizard
