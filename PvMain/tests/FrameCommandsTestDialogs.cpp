/*
 * Lets tests name and drive dialogs through plain QWidget pointers, so the concrete dialog classes
 * stay inside this source. A test learns what a window is from DialogName, then types or clicks;
 * each helper that takes a window casts it itself and does nothing if the class does not match.
 * Text entry runs through TypeInto, which gets the focus before it sends keys.
 */
#include "PvMain/tests/FrameCommandsTestDialogs.h"

#include "PvDlg/AnniversaryDlg.h"
#include "PvDlg/NewMsgDlg.h"
#include "PvDlg/OrgCategoryDlg.h"
#include "PvDlg/PBNewDlg.h"
#include "PvDlg/PreSetMsgDlg.h"
#include "PvDlg/ReservedCallDlg.h"
#include "PvDlg/ScheduleDlg.h"
#include "PvDlg/ToDoDlg.h"
#include "PvFM/FileManagerDlg.h"
#include "PvImgToPhn/ImgToPhnDlg.h"
#include "PvLib/PvDialog.h"
#include "PvLiveUpdate/CurVerDlg.h"
#include "PvMain/SetupDlg.h"
#include "PvMelToPhn/MelToPhnDlg.h"
#include "tests/support/Pump.h"

#include <QPrintDialog>
#include <QTest>

namespace cmdtest {

// The first cast that succeeds decides the name, so a class derived from another one listed here
// would have to be tested before its base. A null window fails each cast and ends at the last
// return.
std::string DialogName(QWidget* window)
{
    if (dynamic_cast<CPBNewDlg*>(window))
        return "CPBNewDlg";
    if (dynamic_cast<COrgCategoryDlg*>(window))
        return "COrgCategoryDlg";
    if (dynamic_cast<CScheduleDlg*>(window))
        return "CScheduleDlg";
    if (dynamic_cast<CAnniversaryDlg*>(window))
        return "CAnniversaryDlg";
    if (dynamic_cast<CReservedCallDlg*>(window))
        return "CReservedCallDlg";
    if (dynamic_cast<CToDoDlg*>(window))
        return "CToDoDlg";
    if (dynamic_cast<CNewMsgDlg*>(window))
        return "CNewMsgDlg";
    if (dynamic_cast<CPreSetMsgDlg*>(window))
        return "CPreSetMsgDlg";
    if (dynamic_cast<CSetupDlg*>(window))
        return "CSetupDlg";
    if (dynamic_cast<CImgToPhnDlg*>(window))
        return "CImgToPhnDlg";
    if (dynamic_cast<CMelToPhnDlg*>(window))
        return "CMelToPhnDlg";
    if (dynamic_cast<CFileManagerDlg*>(window))
        return "CFileManagerDlg";
    if (dynamic_cast<CCurVerDlg*>(window))
        return "CCurVerDlg";
    if (qobject_cast<QPrintDialog*>(window))
        return "QPrintDialog";
    return "";
}

void SetDialogsOnline(bool online)
{
    // The flag is static, so it applies to all dialogs and stays set until the next call.
    CPvDialog::SetOnlineFlag(online);
}

void ClickDialogButton(QWidget* window, UINT id)
{
    auto* dialog = dynamic_cast<CPvDialog*>(window);
    // An id the dialog does not have is ignored, so a test must check the click's effect to notice
    // it.
    if (dialog && dialog->GetDlgItem(id))
        QTest::mouseClick(dialog->GetDlgItem(id), Qt::LeftButton);
}

void TypeInto(QWidget* field, const QString& text)
{
    field->window()->activateWindow();
    field->setFocus();
    // Activation and focus arrive through the event loop, so events are pumped until the field has
    // the focus, for 500 ms at most.
    test::pumpUntil([&] { return field->hasFocus(); }, std::chrono::milliseconds(500));
    QTest::keyClicks(field, text);
}

void TypeEntry(QWidget* window, const QString& name, const QString& number)
{
    auto* dialog = dynamic_cast<CPBNewDlg*>(window);
    if (!dialog)
        return;
    TypeInto(dialog->GetDlgItem(pvdlg::IDC_PB_NAME), name);
    TypeInto(dialog->GetDlgItem(pvdlg::IDC_PB_MOBILE), number);
}

void AppendToName(QWidget* window, const QString& text)
{
    auto* dialog = dynamic_cast<CPBNewDlg*>(window);
    if (!dialog)
        return;
    QWidget* name = dialog->GetDlgItem(pvdlg::IDC_PB_NAME);
    TypeInto(name, "");
    // End puts the cursor behind the existing name and drops a selection, so the next keys extend
    // the name instead of replacing it.
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClicks(name, text);
}

} // namespace cmdtest
