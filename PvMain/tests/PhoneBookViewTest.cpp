// The phonebook view: its cells, titles and caption lines, and copies and
// moves between the PC, the phone and the SIM of the simulated handset by
// paste and by dragging onto the kind bar; printing.
#include "PvMain/PhoneBookView.h"
#include "ViewFixture.h"

#include "Resources/TextIds.h"

#include <gtest/gtest.h>

namespace {

using test::ViewEnvironment;
using test::ViewWindow;

// Fills the phonebook store, opens a view window on it and checks both what the view shows and
// where the entries end up. The first test uses PC entries alone; the others run on a fixture that
// also loads the stores of a simulated handset. Entries go in through Save, and edits go through
// window commands or synthetic mouse events. Results are read back from the shared CPhonebook
// instance and from the view's model. The current kind decides which rows are shown and where a
// paste lands, so it is set before cutting and again before pasting.
TEST(PhoneBookViewPlain, CellsOfAnEntry)
{
    ViewEnvironment env;
    test::QuietObserver observer;
    ASSERT_TRUE(CPhonebook::Instance().Load(STORAGE_PC, observer));
    auto e = std::make_unique<CPhonebookItem>(STORAGE_PC);
    // The list must not reveal the three groups after **04*: 1234, 5678 and 5678 each come out as
    // four dashes in column 3.
    e->SetPhone("**04*1234*5678*5678#", -1);
    e->SetHome("0302", -1);
    e->SetURL("  https://example.org ");
    // Covers the three kinds of line break. Each becomes one space in the cell, so the pair \r\n
    // must not leave two.
    e->SetMemo("first\r\nsecond\rthird\nfourth");
    e->SetEmail("anna@example.org");
    ASSERT_TRUE(CPvItem::Save(e));
    ViewWindow<CPhoneBookView> w;
    struct Case {
        int column;
        const char* text;
    } cases[] = {
        {0, "PC"}, {1, "1"}, {2, "(No name)"}, {3, "**04*----*----*----#"}, {4, "0302"},
        {8, "anna@example.org"}, {9, "https://example.org"}, {10, "first second third fourth"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(w.Cell(0, c.column).toStdString(), c.text) << "column " << c.column;
    QString title;
    EXPECT_TRUE(w.view->GetTitleText(-1, title));
    EXPECT_EQ(title.toStdString(), "Phonebook");
    EXPECT_TRUE(w.view->GetDetailText(0, title));
    EXPECT_EQ(title.toStdString(), "1 entries on the PC");
    EXPECT_TRUE(w.view->GetDetailText(1, title));
    EXPECT_EQ(title.toStdString(), "0 of 0 entries used in the phone memory") << "not loaded: zeros";
    // A kind the view does not have is refused through the return value.
    EXPECT_FALSE(w.view->GetTitleText(5, title));
}

class PhoneBookViewPhone : public test::ViewPhone {
protected:
    void SetUp() override
    {
        test::ViewPhone::SetUp();
        ASSERT_TRUE(CPhonebook::Instance().Load(STORAGE_ALL, observer));
    }
    // Uses EXPECT because the ASSERT macros only work in functions returning void. The raw pointer
    // is fetched first, since Save is handed the unique_ptr itself.
    CPhonebookItem* AddPc(const std::string& name, const std::string& mobile)
    {
        auto e = std::make_unique<CPhonebookItem>(STORAGE_PC);
        e->SetName(name);
        e->SetPhone(mobile, -1);
        CPhonebookItem* raw = e.get();
        EXPECT_TRUE(CPvItem::Save(e));
        return raw;
    }
    // Lists names in the order of Items(), so comparisons with a fixed vector check the order as
    // well as the content.
    std::vector<std::string> Names(STORAGE storage)
    {
        std::vector<std::string> out;
        for (const auto& item : CPhonebook::Instance().Items())
            if (item->GetStorage() == storage)
                out.push_back(static_cast<CPhonebookItem&>(*item).GetName());
        return out;
    }
};

TEST_F(PhoneBookViewPhone, PasteAndDragBetweenThePcThePhoneAndTheSim)
{
    AddPc("Anna", "0301");
    AddPc("Ben", "0302");
    ViewWindow<CPhoneBookView> w;
    w.view->SetCurrentKind(0);

    // Cut on the PC, paste on the phone: both move.
    w.view->SelectAll();
    ASSERT_TRUE(w.Command(ID_EDIT_CUT));
    w.view->SetCurrentKind(1);
    ASSERT_TRUE(w.Command(ID_EDIT_PASTE));
    EXPECT_EQ(env->statuses.back(), ViewEnvironment::Text(textid::IDS_PASTE_MOVED));
    EXPECT_EQ(Names(STORAGE_PHONE), (std::vector<std::string>{"Anna", "Ben"}));
    EXPECT_TRUE(Names(STORAGE_PC).empty());
    EXPECT_EQ(w.view->model()->rowCount(), 2);
    EXPECT_FALSE(w.commands.IsEnabled(ID_EDIT_PASTE)) << "the cut list is used up";

    // Ben dragged onto the SIM with Ctrl: copied.
    w.ClickRow(1);
    const QModelIndex ben = w.view->model()->index(1, 2);
    const QPoint start = w.view->visualRect(ben).center();
    QTest::mousePress(w.view->viewport(), Qt::LeftButton, {}, start);
    // Moves in steps of 5 up to 40 pixels, so that the movement passes the distance at which a
    // press turns into a drag.
    for (int dx = 5; dx <= 40; dx += 5)
        QTest::mouseMove(w.view->viewport(), start + QPoint(dx, 0));
    const QRect sim = w.kinds->visualItemRect(w.kinds->topLevelItem(2));
    // The kind bar is another widget, so the centre of its third item goes through global
    // coordinates into those of the view, which receives the remaining events.
    const QPoint over = w.view->mapFromGlobal(w.kinds->viewport()->mapToGlobal(sim.center()));
    QTest::mouseMove(w.view, over);
    QTest::keyPress(w.view, Qt::Key_Control);
    QTest::mouseRelease(w.view, Qt::LeftButton, Qt::ControlModifier, over);
    EXPECT_EQ(Names(STORAGE_SIM), (std::vector<std::string>{"Ben"}));
    EXPECT_EQ(Names(STORAGE_PHONE).size(), 2u);
    EXPECT_EQ(env->statuses.back(), ViewEnvironment::Text(textid::IDS_DROP_COPIED));

    w.view->SetCurrentKind(-1);
    // Kind -1 shows every store: two entries on the phone, one on the SIM and none left on the PC.
    EXPECT_EQ(w.view->model()->rowCount(), 3);
    std::vector<std::string> stores;
    for (int r = 0; r < 3; ++r)
        stores.push_back(w.Cell(r, 0).toStdString());
    EXPECT_EQ(stores, (std::vector<std::string>{"Phone", "Phone", "SIM"}));
    QString detail;
    EXPECT_TRUE(w.view->GetDetailText(1, detail));
    // rfind with position 0 matches only at the start, so the text must begin with the used count
    // while the capacity stays open.
    EXPECT_EQ(detail.toStdString().rfind("2 of ", 0), 0u) << detail.toStdString();
}

TEST_F(PhoneBookViewPhone, ALinkLostInTheMiddleOfAPasteReportsWhatMoved)
{
    for (int i = 0; i < 5; ++i)
        AddPc("Entry " + std::to_string(i), "030" + std::to_string(i));
    ViewWindow<CPhoneBookView> w;
    w.view->SetCurrentKind(0);
    w.view->SelectAll();
    ASSERT_TRUE(w.Command(ID_EDIT_CUT));
    w.view->SetCurrentKind(1);

    // The phone goes silent after its second write.
    std::atomic<bool> stop{false};
    // The paste keeps the test thread busy, so a second thread polls the handset's request log and
    // silences it once two write commands are there.
    std::thread watcher([&] {
        while (!stop) {
            int writes = 0;
            for (const std::string& r : handset().requests())
                writes += r.rfind("AT+CPBW=", 0) == 0;
            if (writes >= 2) {
                handset().setSilent(true);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    ASSERT_TRUE(w.Command(ID_EDIT_PASTE));
    // Ends the watcher even if it never saw two writes; it must be joined before the thread object
    // is destroyed.
    stop = true;
    watcher.join();
    handset().setSilent(false);

    EXPECT_EQ(env->statuses.back(), ViewEnvironment::Text(textid::IDS_PASTE_MOVE_FAILED));
    const auto onPhone = Names(STORAGE_PHONE);
    const auto onPc = Names(STORAGE_PC);
    // How far the second write gets depends on when the watcher notices it, so only the sum is
    // exact: one entry moved leaves four on the PC, two leave three.
    EXPECT_GE(onPhone.size(), 1u);
    EXPECT_EQ(onPhone.size() + onPc.size(), 5u) << "each entry in one place, none twice";
    // What is left to paste is what is still on the PC.
    EXPECT_TRUE(w.commands.IsEnabled(ID_EDIT_PASTE));
    w.view->SetCurrentKind(-1);
    EXPECT_EQ(w.view->model()->rowCount(), 5);
}

} // namespace
