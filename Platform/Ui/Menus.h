#pragma once
// Menus and accelerator tables by id from the language library. Menu items are
// the command router's actions, so a menu, a toolbar button and a key of one
// command share its state; a menu runs the update handlers before it opens.
#include "Platform/Ui/Commands.h"
#include "Platform/Ui/UiApi.h"

#include <functional>
#include <memory>

class QMenu;
class QMenuBar;
class QWidget;

namespace ui {

// Fills the menu bar with the top-level popups of menu `id`; false when the
// language library has no such menu.
UI_API bool LoadMenuBar(UINT id, QMenuBar& bar, CommandRouter& commands);

// Submenu `index` of menu `id` (a context menu), with its commands routed
// through `commands`; null when missing. The item marked default is bold.
UI_API std::unique_ptr<QMenu> LoadPopupMenu(UINT id, int index, CommandRouter& commands, QWidget* parent = nullptr);

// The same with each chosen command handed to `onCommand` (a menu whose
// commands go to another window as WM_COMMAND).
UI_API std::unique_ptr<QMenu> LoadPopupMenu(UINT id, int index, std::function<void(UINT)> onCommand,
                                             QWidget* parent = nullptr);

// Binds the keys of accelerator table `tableId` to the commands' actions and
// adds them to `window`; the number of keys bound.
UI_API int LoadAccelerators(UINT tableId, QWidget& window, CommandRouter& commands);

} // namespace ui
