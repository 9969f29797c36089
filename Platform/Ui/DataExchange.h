#pragma once
// Data exchange between a dialog's controls and its members, one call per field
// in DoDataExchange: with m_bSaveAndValidate the controls' values go to the
// members, else the members' to the controls. A field that does not hold what
// its member needs (no number in a number field) says so, takes the focus and
// stops the exchange: UpdateData then answers false.
#include "Platform/Ui/UiApi.h"
#include "Platform/Win/WinTypes.h"

#include <QDateTime>
#include <QString>

#include <string>

class QWidget;

namespace ui {

class CDialog;

class UI_API CDataExchange {
public:
    CDataExchange(CDialog* dialog, bool saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}

    CDialog* const m_pDlgWnd;
    const bool m_bSaveAndValidate;

    // The control of `id`; null (and the exchange failed) when the template lacks it.
    QWidget* PrepareCtrl(UINT id);
    // Stops the exchange at the control last prepared, which takes the focus.
    void Fail();
    bool Failed() const { return m_failed; }

private:
    QWidget* m_last = nullptr;
    bool m_failed = false;
};

// Text of an edit, a combo box's edit, a static or a button (UTF-8 or QString).
UI_API void DDX_Text(CDataExchange* pDX, UINT id, std::string& value);
UI_API void DDX_Text(CDataExchange* pDX, UINT id, QString& value);
// A whole number in an edit; an edit that holds none fails with a message.
UI_API void DDX_Text(CDataExchange* pDX, UINT id, int& value);
// A check box: 0 unchecked, 1 checked.
UI_API void DDX_Check(CDataExchange* pDX, UINT id, int& value);
// The radio group of the button `id`: the index of the checked one, -1 for none.
UI_API void DDX_Radio(CDataExchange* pDX, UINT id, int& value);
// A combo box's or list box's current index (-1 none), a combo box's chosen text.
UI_API void DDX_CBIndex(CDataExchange* pDX, UINT id, int& value);
UI_API void DDX_CBString(CDataExchange* pDX, UINT id, std::string& value);
UI_API void DDX_LBIndex(CDataExchange* pDX, UINT id, int& value);
// A date and time control.
UI_API void DDX_DateTime(CDataExchange* pDX, UINT id, QDateTime& value);

} // namespace ui
