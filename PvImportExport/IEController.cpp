// One run of the import/export wizard: its choices and the work it hands out.
#include "PvImportExport/IEController.h"

#include "PvImportExport/AccessImport.h"

CIEController::CIEController() : m_csv(std::make_unique<CIECSV>())
{
    m_csv->SetIEControllerPtr(this);
}

CIEController::~CIEController() = default;

void CIEController::GSM2mdbImport(const std::string& path, int category)
{
    ::GSM2mdbImport(path, category, m_progress);
}
