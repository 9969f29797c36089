#include "PvImportExport/IEWizard.h"

#include "Platform/Win/MessageBox.h"

int RunImportExportWizard(CPvDoc* doc, QWidget* parent)
{
    (void)doc;
    (void)parent;
    return IDCANCEL;
}
