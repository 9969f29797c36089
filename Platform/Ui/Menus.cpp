/*
 * Builds menus and key bindings from flat resource tables, in which a popup's items lie between
 * its opening item and a matching end item. TopLevelPopups finds where each top-level popup opens,
 * and Fill walks on from there, recursing into nested ones. Fill leaves the making of actions to a
 * callback: RouterActions supplies the router's shared actions, while the onCommand variant
 * creates actions owned by the menu. Menus built on a router keep a reference to it for their
 * update handlers, so the router must outlive them.
 */
#include "Platform/Ui/Menus.h"

#include "Platform/Ui/DialogTemplate.h"
#include "Platform/Ui/Text.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <map>

namespace ui {

namespace {

// The first library in search order that has the menu supplies all of it; items of several
// libraries are not merged.
std::span<const RES_MENU_ITEM> FindMenu(UINT id)
{
    for (const auto& library : ResourceSearchOrder()) {
        const auto items = library->FindMenu(id);
        if (!items.empty())
            return items;
    }
    return {};
}

// Makes the action of one command item; `route` gives the action to put in.
using ActionFor = std::function<QAction*(const RES_MENU_ITEM&, QMenu&)>;

// Fills `menu` from `items` starting after a popup's opening item; returns the
// index after its closing item.
size_t Fill(QMenu& menu, std::span<const RES_MENU_ITEM> items, size_t at, const ActionFor& actionFor)
{
    while (at < items.size()) {
        const RES_MENU_ITEM& item = items[at++];
        switch (item.kind) {
        case RES_MENU_END:
            return at;
        case RES_MENU_SEPARATOR:
            menu.addSeparator();
            break;
        case RES_MENU_POPUP: {
            QMenu* sub = menu.addMenu(ResText(item.textId));
            // The nested call consumes the submenu's end item and returns the index after it, so
            // this loop resumes with the submenu's next sibling.
            at = Fill(*sub, items, at, actionFor);
            break;
        }
        case RES_MENU_COMMAND: {
            QAction* action = actionFor(item, menu);
            if (item.flags & RES_MENU_DEFAULT) {
                // A router's action is shared with the menu bar and the
                // toolbar: only a menu's own action is made bold.
                if (action->parent() == &menu) {
                    QFont bold = action->font();
                    bold.setBold(true);
                    action->setFont(bold);
                }
                menu.setDefaultAction(action);
            }
            break;
        }
        default:
            break;
        }
    }
    return at;
}

// The top-level popups of a menu as (opening index) list.
std::vector<size_t> TopLevelPopups(std::span<const RES_MENU_ITEM> items)
{
    std::vector<size_t> popups;
    int depth = 0;
    // Item 0 is skipped as the menu's own opening item, so its end item takes the depth below zero
    // and stops the scan. For open, popup, command, end, popup, end, end the result is 1 and 4.
    for (size_t i = 1; i < items.size(); ++i) {
        if (items[i].kind == RES_MENU_POPUP) {
            if (depth == 0)
                popups.push_back(i);
            ++depth;
        } else if (items[i].kind == RES_MENU_END) {
            if (--depth < 0)
                break;
        }
    }
    return popups;
}

ActionFor RouterActions(CommandRouter& commands)
{
    return [&commands](const RES_MENU_ITEM& item, QMenu& menu) {
        QAction* action = commands.Action(item.id);
        // The text is set on the shared action, so it changes wherever that action is shown, and
        // the menu loaded last decides it.
        action->setText(ResText(item.textId));
        menu.addAction(action);
        return action;
    };
}

std::unique_ptr<QMenu> Popup(UINT id, int index, const ActionFor& actionFor, QWidget* parent)
{
    const auto items = FindMenu(id);
    const std::vector<size_t> popups = TopLevelPopups(items);
    // The index counts top-level popups only, not commands or separators beside them. A menu that
    // was not found has no popups, so every index ends here.
    if (index < 0 || static_cast<size_t>(index) >= popups.size())
        return nullptr;
    auto menu = std::make_unique<QMenu>(parent);
    const size_t at = popups[static_cast<size_t>(index)];
    menu->setTitle(ResText(items[at].textId));
    Fill(*menu, items, at + 1, actionFor);
    return menu;
}

} // namespace

bool LoadMenuBar(UINT id, QMenuBar& bar, CommandRouter& commands)
{
    const auto items = FindMenu(id);
    if (items.empty())
        return false;
    for (size_t at : TopLevelPopups(items)) {
        QMenu* menu = bar.addMenu(ResText(items[at].textId));
        Fill(*menu, items, at + 1, RouterActions(commands));
        // Only the top-level menu is connected: one UpdateAll as it opens also serves the submenus
        // inside it.
        QObject::connect(menu, &QMenu::aboutToShow, menu, [&commands] { commands.UpdateAll(); });
    }
    return true;
}

std::unique_ptr<QMenu> LoadPopupMenu(UINT id, int index, CommandRouter& commands, QWidget* parent)
{
    auto menu = Popup(id, index, RouterActions(commands), parent);
    if (menu)
        QObject::connect(menu.get(), &QMenu::aboutToShow, menu.get(), [&commands] { commands.UpdateAll(); });
    return menu;
}

std::unique_ptr<QMenu> LoadPopupMenu(UINT id, int index, std::function<void(UINT)> onCommand, QWidget* parent)
{
    return Popup(
        id, index,
        [onCommand](const RES_MENU_ITEM& item, QMenu& menu) {
            QAction* action = menu.addAction(ResText(item.textId));
            const UINT command = item.id;
            // The handler is copied into the connection, and the menu as context object ends the
            // connection when it is destroyed.
            QObject::connect(action, &QAction::triggered, &menu, [onCommand, command] { onCommand(command); });
            return action;
        },
        parent);
}

int LoadAccelerators(UINT tableId, QWidget& window, CommandRouter& commands)
{
    // Keys are gathered per command first because setShortcuts replaces an action's whole list;
    // binding them one by one would leave only the last.
    std::map<UINT, QList<QKeySequence>> keys;
    for (const auto& library : ResourceSearchOrder()) {
        const auto table = library->FindAccelerators(tableId);
        if (table.empty())
            continue;
        for (const RES_ACCEL& key : table) {
            const QKeySequence sequence = QKeySequence::fromString(QString::fromUtf8(key.keys), QKeySequence::PortableText);
            if (!sequence.isEmpty())
                keys[key.commandId].append(sequence);
        }
        // As with menus, the first library with a non-empty table supplies it alone.
        break;
    }
    int bound = 0;
    for (const auto& [command, sequences] : keys) {
        QAction* action = commands.Action(command);
        action->setShortcuts(sequences);
        action->setShortcutContext(Qt::WindowShortcut);
        // A window shortcut works through the widgets its action was added to, so without this the
        // keys would do nothing in a window that shows the action nowhere else.
        window.addAction(action);
        // Counts keys, not commands: one command with two keys adds 2.
        bound += static_cast<int>(sequences.size());
    }
    return bound;
}

} // namespace ui
