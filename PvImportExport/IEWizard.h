#pragma once
// The way into import and export: the main window's command runs the wizard
// here, with the thread's locale switched to the user's default for the run.
#include "PvImportExport/PvImportExportApi.h"

class CPvDoc;
class QWidget;

// Runs the import/export wizard on the document and returns what its first
// page ended with (IDOK or IDCANCEL). The thread's locale is the user's
// default locale during the run and is restored afterwards on every path.
// The pages are parented to `parent` (none: the application's main window).
PVIMPORTEXPORT_API int RunImportExportWizard(CPvDoc* doc, QWidget* parent = nullptr);
