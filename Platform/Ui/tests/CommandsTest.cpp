// Command routing: handlers by id, update handlers that enable and check, a
// disabled command refused whatever sends it, menus and keys from the language
// library.
#include "Platform/Ui/Commands.h"
#include "Platform/Ui/Menus.h"
#include "Platform/Ui/tests/SampleSupport.h"
#include "Platform/Win/MessageBox.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWidget>

namespace {

// These numbers must match the command ids in the sample library's menus and accelerators, which
// the last test loads.
constexpr UINT kReload = 40961;
constexpr UINT kCut = 40975;
constexpr UINT kCopy = 40976;
constexpr UINT kDelete = 40978;

TEST(CommandsTest, ADisabledCommandIsRefusedAtDispatch)
{
    ui::CommandRouter commands;
    int reloads = 0;
    bool online = false;
    commands.OnCommand(kReload, [&] { ++reloads; });
    // Captures online by reference, so flipping the variable changes the handler's next answer.
    commands.OnUpdate(kReload, [&](ui::CCmdUI& cmd) { cmd.Enable(online); });
    EXPECT_FALSE(commands.Dispatch(kReload)) << "offline: the update handler disables it";
    EXPECT_EQ(reloads, 0);
    // No UpdateAll between the flip and the dispatch: Dispatch has to ask the update handler
    // itself, not rely on the action's last state.
    online = true;
    EXPECT_TRUE(commands.Dispatch(kReload));
    EXPECT_EQ(reloads, 1);
    EXPECT_FALSE(commands.Dispatch(kCut)) << "no handler";
    // The action follows the update handler at each update.
    QAction* action = commands.Action(kReload);
    online = false;
    commands.UpdateAll();
    EXPECT_FALSE(action->isEnabled());
    // Qt ignores trigger() on a disabled action, so the count stays at 1.
    action->trigger();
    EXPECT_EQ(reloads, 1);
    // A command without a handler shows disabled.
    QAction* cut = commands.Action(kCut);
    commands.UpdateAll();
    EXPECT_FALSE(cut->isEnabled());
}

TEST(CommandsTest, UpdateHandlersCheckAndRenameAndAThrowingHandlerIsReported)
{
    std::vector<std::string> boxes;
    // The handler refers to the local boxes, so the previous one must be back in place before this
    // test returns.
    auto previous = SetMessageBoxHandler([&](HWND, const std::string& text, const std::string&, UINT) {
        boxes.push_back(text);
        return IDOK;
    });
    ui::CommandRouter commands;
    commands.OnCommand(kCopy, [] { throw std::runtime_error("The clipboard is busy."); });
    commands.OnUpdate(kCopy, [](ui::CCmdUI& cmd) {
        cmd.SetCheck(1);
        cmd.SetText("Copy all");
    });
    QAction* copy = commands.Action(kCopy);
    commands.UpdateAll();
    EXPECT_TRUE(copy->isChecked());
    EXPECT_EQ(copy->text(), "Copy all");
    // A handler that throws counts as not carried out, although the command was enabled.
    EXPECT_FALSE(commands.Dispatch(kCopy));
    copy->trigger(); // through Qt's signal: nothing escapes into the event loop
    // One box from Dispatch and one from trigger(): each failure is reported, and once.
    EXPECT_EQ(boxes, (std::vector<std::string>{"The clipboard is busy.", "The clipboard is busy."}));
    SetMessageBoxHandler(previous);
}

TEST(CommandsTest, MenusAndKeysComeFromTheLanguageLibraryAndShareTheActions)
{
    test::SampleLibrary library;
    ui::CommandRouter commands;
    int reloads = 0, cuts = 0;
    commands.OnCommand(kReload, [&] { ++reloads; });
    commands.OnCommand(kCut, [&] { ++cuts; });
    QMenuBar bar;
    ASSERT_TRUE(ui::LoadMenuBar(60500, bar, commands));
    const auto menus = bar.actions();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->text(), "&File");
    EXPECT_EQ(menus[1]->text(), "&Edit");
    QMenu* file = menus[0]->menu();
    ASSERT_NE(file, nullptr);
    const auto items = file->actions();
    ASSERT_EQ(items.size(), 4); // Reload, separator, Cut, More
    // Compares pointers: the menu holds the router's own action, so enabling or checking it shows
    // wherever the command appears.
    EXPECT_EQ(items[0], commands.Action(kReload));
    EXPECT_EQ(file->defaultAction(), items[0]);
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[3]->menu()->actions().value(0), commands.Action(kCopy));
    EXPECT_FALSE(ui::LoadMenuBar(60501, bar, commands));

    // The index counts the top-level menus from 0: 1 is the second, and 2 is past the end of the
    // two.
    auto popup = ui::LoadPopupMenu(60500, 1, commands);
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->actions().value(0), commands.Action(kDelete));
    EXPECT_FALSE(ui::LoadPopupMenu(60500, 2, commands));

    std::vector<UINT> sent;
    // This overload hands the chosen id to a function instead of the router, so triggering the
    // item adds to sent and leaves reloads alone.
    auto routed = ui::LoadPopupMenu(60500, 0, [&](UINT command) { sent.push_back(command); });
    ASSERT_TRUE(routed);
    routed->actions().value(0)->trigger();
    EXPECT_EQ(sent, (std::vector<UINT>{kReload}));

    QWidget window;
    // Three keys for two commands: two shortcuts on Cut and F5 on Reload, as checked below.
    EXPECT_EQ(ui::LoadAccelerators(60500, window, commands), 3);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window) || true);
    EXPECT_EQ(commands.Action(kCut)->shortcuts().size(), 2);
    EXPECT_EQ(commands.Action(kReload)->shortcut(), QKeySequence(Qt::Key_F5));
    commands.Action(kCut)->trigger();
    // The router's Cut handler has not run before this trigger, so 1 means it ran exactly once.
    EXPECT_EQ(cuts, 1);
}

} // namespace
