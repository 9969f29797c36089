#pragma once
// The class library's dialog on Qt: a QDialog built from its template by id,
// whose controls are found by id, whose control notifications reach handlers by
// id, which moves values between controls and members (DoDataExchange), runs
// modal (DoModal, EndDialog) or modeless (Create), and is a message target of
// the message layer while its window exists.
//
//   class CSetupDlg : public ui::CDialog {
//   public:
//       CSetupDlg() : CDialog(22016) { OnClicked(22023, [this] { OnAutoLoad(); }); }
//   protected:
//       void DoDataExchange(ui::CDataExchange* pDX) override { DDX_Text(pDX, 22020, m_userName); }
//   };
#include "Platform/Ui/Commands.h"
#include "Platform/Ui/DialogTemplate.h"
#include "Platform/Ui/Notify.h"
#include "Platform/Ui/UiApi.h"
#include "Platform/Ui/WindowMap.h"
#include "Platform/Win/MessageBox.h"
#include "Platform/Win/Window.h"

#include <QDialog>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

class QButtonGroup;

namespace ui {

class CDataExchange;

class UI_API CDialog : public QDialog {
public:
    explicit CDialog(UINT templateId, QWidget* parent = nullptr);
    ~CDialog() override;

    UINT GetTemplateId() const { return m_templateId; }

    // Builds the window from the template and runs it until EndDialog; the
    // result given to EndDialog, or -1 when the template is missing or the
    // window could not be created. The window is destroyed before it returns.
    virtual int DoModal();
    // Builds the window and shows it without waiting; false when it cannot be built.
    bool Create();
    // Ends a modal run with `result`; a modeless dialog is hidden.
    void EndDialog(int result);
    // Destroys the window (WM_DESTROY first); the object stays.
    void DestroyWindow();
    bool HasWindow() const { return m_window != nullptr; }
    // The window's handle while it exists, else 0.
    HWND GetSafeHwnd() const;

    // Controls by id.
    QWidget* GetDlgItem(UINT id) const;
    template <class T>
    T* Item(UINT id) const { return qobject_cast<T*>(GetDlgItem(id)); }
    UINT GetDlgCtrlID(const QWidget* control) const;
    const CControlSet& Controls() const { return m_controls; }
    // Puts `control` (a member of the derived dialog, of a class of its own) in
    // the place of the template's control of `id`: same position in the layout
    // and the tab order, same text, state and notifications. False when the
    // template has no such control.
    bool SubclassDlgItem(UINT id, QWidget& control);

    // The text of a control (UTF-8): edits, combo boxes, buttons, statics.
    void SetDlgItemText(UINT id, const std::string& text);
    std::string GetDlgItemText(UINT id) const;
    void SetDlgItemInt(UINT id, int value);
    void EnableDlgItem(UINT id, bool enable);
    void ShowDlgItem(UINT id, bool show);
    void CheckDlgButton(UINT id, int check);
    int IsDlgButtonChecked(UINT id) const;
    // Checks `id` and clears the rest of its radio group.
    void CheckRadioButton(UINT id);
    // The checked radio button of the group `id` belongs to, 0 for none.
    UINT GetCheckedRadioButton(UINT id) const;
    QButtonGroup* RadioGroup(UINT id) const { return m_controls.RadioGroupOf(id); }
    void SetWindowText(const std::string& text);
    std::string GetWindowText() const;

    // Moves values: controls to members with `saveAndValidate` (false when a
    // field failed; it then has the focus), members to controls without.
    bool UpdateData(bool saveAndValidate = true);

    // Handlers by control id and notification; a later one for the same pair
    // replaces the earlier.
    using NotifyHandler = std::function<void(const NotifyInfo&)>;
    void OnNotify(UINT id, Notify code, NotifyHandler handler);
    void OnNotify(UINT id, Notify code, std::function<void()> handler);
    void OnClicked(UINT id, std::function<void()> handler) { OnNotify(id, Notify::Clicked, std::move(handler)); }
    void OnChanged(UINT id, std::function<void()> handler) { OnNotify(id, Notify::Changed, std::move(handler)); }
    void OnSelChange(UINT id, std::function<void()> handler) { OnNotify(id, Notify::SelChange, std::move(handler)); }
    // An update handler for a control, run at each idle update; controls
    // without one stay as they are.
    void OnUpdate(UINT id, UpdateHandler update);
    // A handler for a window message (frame messages, WM_USER + n).
    using MessageHandler = std::function<LRESULT(WPARAM, LPARAM)>;
    void OnMessage(UINT message, MessageHandler handler);

    // Delivers a notification as the control would (tests, and controls of
    // the dialog's own classes). True when a handler ran.
    bool SendNotify(const NotifyInfo& info);

protected:
    // After the window exists and before the controls are made; -1 stops the
    // creation (DoModal then returns -1).
    virtual int OnCreate() { return 0; }
    // After the controls are made: the base moves the members to the controls.
    // TRUE gives the focus to the first control of the tab order.
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange* pDX);
    // IDOK: UpdateData, then EndDialog(IDOK) when it succeeded.
    virtual void OnOK();
    // IDCANCEL, Escape, the window's close: EndDialog(IDCANCEL).
    virtual void OnCancel();
    // WM_DESTROY: the window is going; its controls still exist.
    virtual void OnDestroy() {}
    // The idle update: the base runs the controls' update handlers.
    virtual void OnKickIdle();
    // Every message to the window's handle, and WM_COMMAND for the
    // notifications. The base runs OnMessage's handlers, WM_COMMAND, WM_CLOSE,
    // WM_KICKIDLE and WM_DESTROY.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Runs the update handlers of the controls.
    void UpdateDialogControls();
    // The least size of the window beyond what its layout needs (what the
    // dialog draws around the layout itself); the window is never smaller.
    virtual QSize MinimumWindowSize() const { return QSize(); }

    // Qt's entry points lead to the handlers above.
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }
    void done(int result) override;

private:
    bool BuildWindow();
    void FitToTemplate();
    void FocusFirstControl();
    void ConnectNotifications(UINT id, QWidget* control);
    void FocusChanged(QWidget* from, QWidget* to);

    UINT m_templateId;
    CControlSet m_controls;
    std::unique_ptr<CWidgetTarget> m_window;
    std::map<std::pair<UINT, Notify>, NotifyHandler> m_notify;
    std::map<UINT, UpdateHandler> m_update;
    std::map<UINT, MessageHandler> m_messages;
    std::set<QWidget*> m_subclassed;
    QMetaObject::Connection m_focusConnection;
    bool m_ended = false;
    bool m_modal = false;
    int m_result = 0;
};

} // namespace ui
