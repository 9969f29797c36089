#pragma once
// The small window with a progress bar that the imports and the address-book
// exchange show while they work. The caller makes it, sends the range and then
// the position after each record, and ends it; every way of ending it goes
// through the same path, so the bar is released once.
#include "PvDlg/PvDlgApi.h"

#include "Platform/Ui/Dialog.h"
#include "Resources/ControlIds.h"

#include <memory>

class CSkinProgress;

constexpr UINT WM_IEWAIT_SETPOS = WM_USER + 1;   // lParam: the position
constexpr UINT WM_IEWAIT_SETRANGE = WM_USER + 2; // lParam: the upper bound

class PVDLG_API CIEWaitDlg : public ui::CDialog {
public:
    // The bar's range before the caller sends one.
    static constexpr int kInitialUpper = 20;

    explicit CIEWaitDlg(QWidget* parent = nullptr);
    ~CIEWaitDlg() override;

    // Ends the window: the bar is released and the window destroyed. What
    // WM_COMMAND IDOK and a sent WM_DESTROY lead to as well; a second call does nothing.
    void Finish();

    // The bar while the window is initialised, else null.
    CSkinProgress* Progress() const { return m_pProgress.get(); }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    std::unique_ptr<CSkinProgress> m_pProgress;
};
