#include "PvDlg/IEWaitDlg.h"

#include "PvLib/SkinProgress.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QTimer>

CIEWaitDlg::CIEWaitDlg(QWidget* parent) : CDialog(pvdlg::IDD_IEWAIT, parent) {}

CIEWaitDlg::~CIEWaitDlg()
{
    // The base's destructor can no longer reach OnDestroy.
    Finish();
}

BOOL CIEWaitDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The bar takes the placeholder's place, so the layout must have put it first.
    if (layout())
        layout()->activate();
    adjustSize();
    const QWidget* owner = parentWidget();
    const QRect area = owner ? owner->geometry()
                             : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                                  : QRect());
    if (area.isValid())
        move(area.center() - rect().center());
    m_pProgress = std::make_unique<CSkinProgress>(GetDlgItem(pvdlg::IDC_IEWAIT_PROGRESS), kInitialUpper, nullptr,
                                                  nullptr, QString(), 0);
    return TRUE;
}

void CIEWaitDlg::Finish()
{
    DestroyWindow();
    m_pProgress.reset();
}

void CIEWaitDlg::OnOK()
{
    // A sent IDOK arrives inside the window's own message handling, so the
    // window goes once that has returned; it is hidden at once.
    hide();
    QTimer::singleShot(0, this, [this] { Finish(); });
}

void CIEWaitDlg::OnDestroy()
{
    m_pProgress.reset();
}

LRESULT CIEWaitDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_IEWAIT_SETPOS:
        if (m_pProgress) {
            m_pProgress->SetPos(static_cast<int>(lParam));
            // The caller loops on this thread without letting paints through.
            repaint();
        }
        return 0;
    case WM_IEWAIT_SETRANGE:
        if (m_pProgress) {
            m_pProgress->SetRange(0, static_cast<int>(lParam), 1);
            repaint();
        }
        return 0;
    case WM_DESTROY:
        // A caller that sends it ends the window as IDOK does; the window
        // itself sends it once more while it is destroyed.
        if (HasWindow()) {
            OnOK();
            return 0;
        }
        break;
    default:
        break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
