#pragma once
// Commands of menus, toolbars and accelerators by command id, with the update
// handlers that enable and check them (the class library's update-command
// mechanism). A command whose update handler disables it is refused at
// dispatch, whatever sent it: a disabled menu item, an accelerator, a posted
// WM_COMMAND.
#include "Platform/Ui/UiApi.h"
#include "Platform/Win/WinTypes.h"

#include <functional>
#include <map>
#include <optional>
#include <string>

class QAction;
class QObject;
class QWidget;

namespace ui {

// What an update handler says of one command or control; what it leaves unsaid
// stays as it is.
class UI_API CCmdUI {
public:
    explicit CCmdUI(UINT id) : m_nID(id) {}
    void Enable(bool on = true) { m_enabled = on; }
    void SetCheck(int check = 1) { m_check = check; }   // 0 unchecked, 1 checked
    void SetRadio(bool on = true) { m_check = on ? 1 : 0; }
    void SetText(const std::string& utf8) { m_text = utf8; }

    const UINT m_nID;
    std::optional<bool> m_enabled;
    std::optional<int> m_check;
    std::optional<std::string> m_text;

    // Applies what was said to an action, or to a control of a dialog.
    void ApplyTo(QAction& action) const;
    void ApplyTo(QWidget& control) const;
};

using CommandHandler = std::function<void()>;
using UpdateHandler = std::function<void(CCmdUI&)>;

class UI_API CommandRouter {
public:
    explicit CommandRouter(QObject* owner = nullptr);
    ~CommandRouter();
    CommandRouter(const CommandRouter&) = delete;
    CommandRouter& operator=(const CommandRouter&) = delete;

    void OnCommand(UINT id, CommandHandler handler);
    void OnUpdate(UINT id, UpdateHandler update);

    // The one action of a command, made at first use; menus, toolbars and
    // accelerators of the command share it. Triggering it dispatches.
    QAction* Action(UINT id);

    // Runs the command's handler unless its update handler disables it. False
    // when refused, when no handler is set, or when the handler threw (it is
    // then reported once through the message-box service).
    bool Dispatch(UINT id);
    bool IsEnabled(UINT id);
    bool HasHandler(UINT id) const;

    // Runs every update handler onto the commands' actions (at each idle
    // update and before a menu opens).
    void UpdateAll();

private:
    struct Entry {
        CommandHandler handler;
        UpdateHandler update;
        QAction* action = nullptr;
    };
    Entry& EntryOf(UINT id);

    QObject* m_owner;
    std::map<UINT, Entry> m_entries;
};

} // namespace ui
