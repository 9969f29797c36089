#include "PvImportExport/IEWizard.h"

#include "PvImportExport/IEController.h"

#include "Platform/Ui/Guard.h"
#include "Platform/Win/MessageBox.h"

namespace iewizard {

UserLocaleGuard::UserLocaleGuard()
{
    m_user = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
    if (m_user)
        m_previous = uselocale(m_user);
}

UserLocaleGuard::~UserLocaleGuard()
{
    if (!m_user)
        return;
    uselocale(m_previous);
    freelocale(m_user);
}

} // namespace iewizard

int RunImportExportWizard(CPvDoc* doc, QWidget* parent)
{
    const iewizard::UserLocaleGuard locale;
    int result = IDCANCEL;
    // Nothing the wizard's work throws leaves the library: it is reported and
    // the wizard ends.
    ui::Guarded([&] {
        CIEController controller;
        controller.SetDocument(doc);
        controller.SetParentWindow(parent);
        result = controller.IEManager();
    });
    return result;
}
