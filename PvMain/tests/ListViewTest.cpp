// The list view base, through the phonebook view on the PC store: columns
// from the settings, the compare rule of each sort type, cut, copy, paste,
// Esc, delete and their status texts, driven as the user drives them.
#include "PvMain/PhoneBookView.h"
#include "ViewFixture.h"

#include "Resources/TextIds.h"

#include <gtest/gtest.h>

namespace {

using test::ViewEnvironment;
using test::ViewWindow;

// Saves one entry in the PC store and returns a pointer the caller does not own. The pointer is
// good only while the phonebook keeps the item; a later Load frees it.
CPhonebookItem* AddPc(const std::string& name, const std::string& mobile = "", const std::string& memo = "")
{
    auto e = std::make_unique<CPhonebookItem>(STORAGE_PC);
    e->SetName(name);
    e->SetPhone(mobile, -1);
    e->SetMemo(memo);
    // Taken before Save, which is handed the unique_ptr itself and may leave it empty.
    CPhonebookItem* raw = e.get();
    EXPECT_TRUE(CPvItem::Save(e));
    return raw;
}

// Packs each column number as four bytes, lowest byte first, the form the stored column order has.
// Order({2, 1, 0}) gives 02 00 00 00 01 00 00 00 00 00 00 00, twelve bytes.
std::vector<uint8_t> Order(std::initializer_list<uint32_t> columns)
{
    std::vector<uint8_t> bytes;
    for (uint32_t c : columns)
        for (int b = 0; b < 4; ++b)
            bytes.push_back(static_cast<uint8_t>(c >> (8 * b)));
    return bytes;
}

class ListViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT here keeps the test body from running. The phonebook is a singleton
        // shared by the tests, so each one loads it anew from its own environment.
        ASSERT_TRUE(env.opened);
        ASSERT_TRUE(CPhonebook::Instance().Load(STORAGE_PC, observer));
    }
    // Reads the cells from the top row down, so the result shows the current sort order as well as
    // the texts.
    std::vector<std::string> Column(ViewWindow<CPhoneBookView>& w, int column)
    {
        std::vector<std::string> out;
        for (int r = 0; r < w.view->model()->rowCount(); ++r)
            out.push_back(w.Cell(r, column).toStdString());
        return out;
    }
    // As a fixture member it outlives the view windows, which are locals of the test bodies and
    // may still need the settings and the store when they close.
    ViewEnvironment env;
    test::QuietObserver observer;
};

TEST_F(ListViewTest, ColumnWidthsAndOrderFromTheSettingsAreChecked)
{
    const std::string section = "1.0\\Tarvell\\Settings\\PhoneBook";
    // Widths above 800 are cut to 800 and negative ones fall back to 100. An order counts only if
    // it names each of the columns 0 to 10 once: three entries are too few, a second 2 leaves out
    // 1, and 11 is out of range. In the last case column 2 stands first, so logicalIndex(0) is 2.
    struct Case {
        const char* what;
        int width2;              // stored width of column 2 (0: none stored)
        std::vector<uint8_t> order;
        int expectedWidth2;
        int firstVisual;         // the column shown first
    } cases[] = {
        {"nothing stored: the table", 0, {}, 100, 0},
        {"1200 becomes 800", 1200, {}, 800, 0},
        {"800 stays 800", 800, {}, 800, 0},
        {"a negative width takes the default", -40, {}, 100, 0},
        {"an order of the wrong length is ignored", 150, Order({2, 1, 0}), 150, 0},
        {"an order that repeats a column is ignored", 150, Order({2, 2, 0, 3, 4, 5, 6, 7, 8, 9, 10}), 150, 0},
        {"an order past the columns is ignored", 150, Order({11, 1, 0, 3, 4, 5, 6, 7, 8, 9, 10}), 150, 0},
        {"a permutation is applied", 150, Order({2, 1, 0, 3, 4, 5, 6, 7, 8, 9, 10}), 150, 2},
    };
    for (const Case& c : cases) {
        CSettings& s = CSettings::Instance();
        // Each closing view writes its width and order back, so without these removals a case
        // would start from the values of the one before it.
        s.Remove(section, "ColumnOrder");
        s.Remove(section + "\\ColumnWidth", "02");
        if (c.width2 != 0)
            s.SetInt(section + "\\ColumnWidth", "02", c.width2);
        if (!c.order.empty())
            s.SetBinary(section, "ColumnOrder", c.order);
        {
            // The inner scope closes the view before the checks below, which read what its end has
            // stored.
            ViewWindow<CPhoneBookView> w;
            EXPECT_EQ(w.view->columnWidth(2), c.expectedWidth2) << c.what;
            EXPECT_EQ(w.view->horizontalHeader()->logicalIndex(0), c.firstVisual) << c.what;
        }
        // What the view had is written back when it goes.
        EXPECT_EQ(s.GetInt(section + "\\ColumnWidth", "02", 0), c.expectedWidth2) << c.what;
        // 11 columns of four bytes each make 44, so a rejected order of 12 bytes has been replaced
        // by a full one.
        EXPECT_EQ(s.GetBinary(section, "ColumnOrder")->size(), 44u) << c.what;
    }
}

TEST_F(ListViewTest, HeaderClicksSortByTypeAndDescendingSurvivesARefill)
{
    AddPc("bert", "0302");
    AddPc("Anna", "0301");
    AddPc("Carl", "+49303");
    ViewWindow<CPhoneBookView> w;
    auto* header = w.view->horizontalHeader();
    auto click = [&](int column) {
        // The header's viewport receives the mouse events, not the header itself. Ten pixels from
        // the section's left edge keeps the click off the border, where a press would start a
        // resize.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
    };
    // The cases build on each other and must stay in this order: the second click on column 2
    // reverses the first, while a click on another column starts ascending. '+' (0x2B) sorts
    // before '0' (0x30), which puts Carl's number first. The identifiers follow the order of the
    // AddPc calls.
    struct Case {
        const char* what;
        int column;
        std::vector<std::string> names;
    } cases[] = {
        {"name ascending: case counts (upper before lower)", 2, {"Anna", "Carl", "bert"}},
        {"name again: descending", 2, {"bert", "Carl", "Anna"}},
        {"number column: as stored, '+' first", 3, {"Carl", "Anna", "bert"}},
        {"identifier: by number", 1, {"bert", "Anna", "Carl"}},
    };
    for (const Case& c : cases) {
        click(c.column);
        EXPECT_EQ(Column(w, 2), c.names) << c.what;
    }
    // The last case left the list sorted by identifier, so name descending is set again before the
    // refill. Dora must then land between bert and Carl, as 'b' is above 'D' in the character
    // codes, not at the end where a new row might be added.
    w.view->SortByColumn(2, false);
    AddPc("Dora");
    w.view->OnUpdate();
    EXPECT_EQ(Column(w, 2), (std::vector<std::string>{"bert", "Dora", "Carl", "Anna"}));
}

TEST_F(ListViewTest, CutCopyPasteAndEscAsTheUserDoesThem)
{
    AddPc("Anna", "0301");
    AddPc("Ben", "0302");
    ViewWindow<CPhoneBookView> w;
    w.view->SetCurrentKind(0);
    EXPECT_FALSE(w.commands.IsEnabled(ID_EDIT_PASTE)) << "both lists empty";

    w.ClickRow(0);
    ASSERT_TRUE(w.Command(ID_EDIT_CUT));
    EXPECT_TRUE(w.commands.IsEnabled(ID_EDIT_PASTE));
    // A cut only greys the row; the entry stays in the list, and Esc gives it back its black text.
    EXPECT_EQ(w.view->model()->index(0, 2).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
    QTest::keyClick(w.view, Qt::Key_Escape);
    EXPECT_FALSE(w.commands.IsEnabled(ID_EDIT_PASTE)) << "Esc clears the cut list";
    EXPECT_EQ(w.view->model()->index(0, 2).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));

    // A copied selection pasted twice is copied twice.
    w.ClickRow(0);
    w.ClickRow(1, Qt::ControlModifier);
    ASSERT_TRUE(w.Command(ID_EDIT_COPY));
    ASSERT_TRUE(w.Command(ID_EDIT_PASTE));
    ASSERT_TRUE(w.Command(ID_EDIT_PASTE));
    // Two entries plus two pastes of two make six. The first paste must leave the copy list
    // filled, or the second would add nothing.
    EXPECT_EQ(w.view->model()->rowCount(), 6);
    EXPECT_EQ(env.statuses.back(), ViewEnvironment::Text(textid::IDS_PASTE_COPIED));
    EXPECT_EQ(CPhonebook::Instance().GetItemCount(STORAGE_PC), 6);
}

TEST_F(ListViewTest, ADeleteThatFailsSaysSoAndAReloadInTheMiddleTouchesNothingFreed)
{
    CPhonebookItem* a = AddPc("Anna");
    AddPc("Ben");
    AddPc("Carl");
    ViewWindow<CPhoneBookView> w;
    w.view->SetCurrentKind(0);

    // Anna's row went from the file behind the list's back: her delete fails.
    ASSERT_EQ(env.store.Delete(PVDATA_PHONEBOOK, a->PeekID()), PimRowResult::Done);
    w.view->SelectAll();
    ASSERT_TRUE(w.Command(ID_EDIT_DELETE));
    EXPECT_EQ(env.boxes.Texts().front(), ViewEnvironment::Text(textid::IDS_DELETE_SELECTED_QUESTION));
    EXPECT_EQ(env.statuses.back(), ViewEnvironment::Text(textid::IDS_DELETE_FAILED));
    // One failure among three is enough for the failed status, even though Anna's turn comes last
    // and the other two deletes worked.
    EXPECT_EQ(w.view->model()->rowCount(), 1) << "Carl and Ben went, last to first; Anna stays listed";

    // A cut list whose items a reload freed is pasted without touching them.
    w.view->SelectAll();
    ASSERT_TRUE(w.Command(ID_EDIT_CUT));
    // The cut list still refers to the old Anna item here. Her row is gone from the file, so the
    // reload brings back no entry that could match it.
    ASSERT_TRUE(CPhonebook::Instance().Load(STORAGE_PC, observer));
    w.view->SetCurrentKind(1);
    EXPECT_FALSE(w.commands.IsEnabled(ID_EDIT_PASTE)) << "nothing of the cut list is left";
    // Command returns false for a disabled command, so this also shows that the paste never ran.
    ASSERT_FALSE(w.Command(ID_EDIT_PASTE));
}

TEST_F(ListViewTest, NoDeleteWithoutYes)
{
    AddPc("Anna");
    ViewWindow<CPhoneBookView> w;
    w.ClickRow(0);
    // Answers are queued before the command that asks. The refused delete still returns true,
    // because the command ran; only the row count shows that nothing was removed.
    env.boxes.answers.push_back(IDNO);
    ASSERT_TRUE(w.Command(ID_EDIT_DELETE));
    EXPECT_EQ(w.view->model()->rowCount(), 1);
    env.boxes.answers.push_back(IDYES);
    ASSERT_TRUE(w.Command(ID_EDIT_DELETE_ALL));
    EXPECT_EQ(w.view->model()->rowCount(), 0);
    EXPECT_EQ(env.statuses.back(), ViewEnvironment::Text(textid::IDS_DELETED));
}

} // namespace
