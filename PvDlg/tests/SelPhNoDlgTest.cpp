// The number picker: the stores' entries with their numbers, the find, what a
// pick returns, and the column layout kept in the settings.
#include "PvDlg/ColumnLayout.h"
#include "PvDlg/SelPhNoDlg.h"

#include "PvDlg/tests/DialogPhone.h"
#include "PvDlg/tests/DlgSupport.h"
#include "Platform/Ui/tests/SampleSupport.h"
#include "Platform/Win/Settings.h"
#include "Resources/TextIds.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>

namespace {

// A kept order is accepted when it holds one index for each column, with none missing, repeated or
// out of range. The two-entry order {1, 0} is therefore good for two columns and refused for six,
// and three bytes are refused because they do not make up whole integers. No columns with no bytes
// is refused as well, rather than taken as an empty order.
TEST(ColumnLayoutTest, AKeptOrderIsTakenOnlyWhenItIsAnOrderOfTheColumns)
{
    using columnlayout::OrderFromBytes;
    using columnlayout::OrderToBytes;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int columns;
        // An empty optional means the bytes are refused, which differs from an accepted order with
        // no entries.
        std::optional<std::vector<int>> order;
    } cases[] = {
        {"two columns swapped", OrderToBytes({1, 0}), 2, std::vector<int>{1, 0}},
        {"six columns", OrderToBytes({0, 5, 1, 2, 3, 4}), 6, std::vector<int>{0, 5, 1, 2, 3, 4}},
        {"written in the other mode", OrderToBytes({1, 0}), 6, std::nullopt},
        {"not whole integers", {1, 0, 0}, 2, std::nullopt},
        {"a column twice", OrderToBytes({1, 1}), 2, std::nullopt},
        {"a column that does not exist", OrderToBytes({0, 7}), 2, std::nullopt},
        {"a negative index", OrderToBytes({-1, 0}), 2, std::nullopt},
        {"empty, for no columns", {}, 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrderFromBytes(c.bytes, c.columns), c.order) << c.what;
}

// The picker writes its layout to the settings, which are reached through one shared instance.
// Reloading them on both sides of a test keeps the layout of one test from showing up in the next.
class SelPhNoPhone : public dlgtest::DialogPhone {
protected:
    void SetUp() override
    {
        dlgtest::DialogPhone::SetUp();
        CSettings::Instance().Reload();
    }
    void TearDown() override
    {
        // The settings are reloaded after the base class has finished its own clean-up, so that
        // what they hold matches the state it leaves behind.
        dlgtest::DialogPhone::TearDown();
        CSettings::Instance().Reload();
    }
    static QTreeWidget* list(CSelPhNoDlg& d) { return d.Item<QTreeWidget>(pvdlg::IDC_SELPHNO_LIST); }
    // Rows are read by their position in the tree, so the result shows the order after sorting,
    // not the order in which the entries were made.
    static std::vector<std::string> rows(CSelPhNoDlg& d, int column = 0)
    {
        std::vector<std::string> out;
        for (int i = 0; i < list(d)->topLevelItemCount(); ++i)
            out.push_back(list(d)->topLevelItem(i)->text(column).toStdString());
        return out;
    }
    // A tree can have a current item that is not selected, so both are asked for. An empty string
    // therefore stands for no selection, which the find test expects after a search without a
    // match.
    static std::string current(CSelPhNoDlg& d)
    {
        auto* item = list(d)->currentItem();
        return item && item->isSelected() ? item->text(0).toStdString() : "";
    }
    // The old text is cleared first, as the typed keys would otherwise be added to the text of the
    // previous search.
    void find(CSelPhNoDlg& d, const QString& text)
    {
        auto* edit = d.Item<QLineEdit>(pvdlg::IDC_SELPHNO_FIND_TEXT);
        edit->clear();
        QTest::keyClicks(edit, text);
        QTest::mouseClick(d.GetDlgItem(pvdlg::IDC_SELPHNO_FIND), Qt::LeftButton);
    }
};

// Comparing names as text puts the capital Z ahead of the small a, so Zora comes before anton. In
// the number column the digits after the second star are masked, turning *35*1234# into *35*----#.
// The first row is selected on opening, which is why OK is enabled at once.
TEST_F(SelPhNoPhone, ListsOneStoreSortedByNameWithTheNumbersMasked)
{
    entry(STORAGE_PC, "Zora", "0301", "*35*1234#");
    entry(STORAGE_PC, "anton", "0302");
    entry(STORAGE_SIM, "Sim Sepp", "0170");
    CSelPhNoDlg dialog;
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(list(dialog)->columnCount(), 6);
    EXPECT_EQ(rows(dialog), (std::vector<std::string>{"Zora", "anton"})) << "sorted as text";
    EXPECT_EQ(rows(dialog, 3), (std::vector<std::string>{"*35*----#", ""}));
    EXPECT_EQ(current(dialog), "Zora");
    EXPECT_TRUE(dialog.GetDlgItem(IDOK)->isEnabled());

    QTest::mouseClick(dialog.GetDlgItem(pvdlg::IDC_SELPHNO_SIM), Qt::LeftButton);
    EXPECT_EQ(rows(dialog), (std::vector<std::string>{"Sim Sepp"}));
    // A header click sorts by that column, a second one the other way round.
    QTest::mouseClick(dialog.GetDlgItem(pvdlg::IDC_SELPHNO_PC), Qt::LeftButton);
    QHeaderView* header = list(dialog)->header();
    // The point lies five pixels inside the left edge of the second column, away from the middle
    // where its width would matter, and at half the header's height.
    const QPoint mobile(header->sectionViewportPosition(1) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, mobile);
    EXPECT_EQ(rows(dialog, 1), (std::vector<std::string>{"0301", "0302"}));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, mobile);
    EXPECT_EQ(rows(dialog, 1), (std::vector<std::string>{"0302", "0301"}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // An empty store: nothing selected, OK disabled.
    test::DataEnvironment::reset();
    QTest::mouseClick(dialog.GetDlgItem(pvdlg::IDC_SELPHNO_SIM), Qt::LeftButton);
    EXPECT_EQ(rows(dialog), std::vector<std::string>{});
    EXPECT_FALSE(dialog.GetDlgItem(IDOK)->isEnabled());
}

// The steps share one dialog, and each search starts from the selection the step before left
// behind. From Anna Berg, "berg" skips the selected row and finds Carla Berger; "BERG" then passes
// Dieter, goes round and finds Anna Berg. Only after a full round does "anna" reach the selected
// row itself. A failed search clears the selection, so "e" begins at the top, while an empty text
// leaves the selection alone.
TEST_F(SelPhNoPhone, FindLooksFromTheRowAfterTheSelectionAndTheSelectedOneLast)
{
    for (const char* name : {"Anna Berg", "Bernd", "Carla Berger", "Dieter"})
        entry(STORAGE_PC, name, "0301");
    CSelPhNoDlg dialog;
    ASSERT_TRUE(dialog.Create());
    struct Step {
        const char* what;
        QString text;
        std::string selected;
        // Zero means that the step must show no message; otherwise exactly one box with this text
        // is expected.
        unsigned box;
    } steps[] = {
        {"the next containing entry", "berg", "Carla Berger", 0},
        {"round past the end", "BERG", "Anna Berg", 0},
        {"the only match is the selected row itself, found last", "anna", "Anna Berg", 0},
        {"no match", "xyz", "", textid::IDS_NO_CANDIDATE},
        {"after no match from the start", "e", "Anna Berg", 0},
        {"an empty text", "", "Anna Berg", textid::IDS_NO_FIND_TEXT},
    };
    for (const Step& s : steps) {
        boxes().clear();
        find(dialog, s.text);
        EXPECT_EQ(current(dialog), s.selected) << s.what;
        if (s.box) {
            ASSERT_EQ(boxes().size(), 1u) << s.what;
            EXPECT_EQ(boxes()[0], test::DataEnvironment::text(s.box)) << s.what;
        } else {
            EXPECT_TRUE(boxes().empty()) << s.what;
        }
    }
    // Focus should be back in the find field for the next search. The check gives way when the
    // window is not active, since no field can hold the focus then.
    EXPECT_TRUE(dialog.Item<QLineEdit>(pvdlg::IDC_SELPHNO_FIND_TEXT)->hasFocus() || !dialog.isActiveWindow());
}

TEST_F(SelPhNoPhone, APickReturnsTheNumberTheNameAndTheStore)
{
    entry(STORAGE_PC, "Mona", "0170111", "0302222");
    entry(STORAGE_PHONE, "Paul", "", "0303333");
    entry(STORAGE_SIM, "Sina", "0170999");
    {
        // Mobile and office: both offered, mobile first; the office one taken.
        CSelPhNoDlg dialog;
        ASSERT_TRUE(dialog.Create());
        std::vector<std::string> offered;
        // The handler is set up before OK is clicked because that click opens the choice as a
        // modal window and does not return until it is closed.
        test::WhenModalOpens([&](QWidget* modal) {
            auto* choices = modal->findChild<QListWidget*>(ui::ControlObjectName(pvdlg::IDC_CHOICE_LIST));
            for (int i = 0; i < choices->count(); ++i)
                offered.push_back(choices->item(i)->text().toStdString());
            // Row 1 is the second number offered, the office one. Taking it shows that the picker
            // returns the choice made and not simply the first number.
            choices->setCurrentRow(1);
            QTest::mouseClick(modal->findChild<QWidget*>(ui::ControlObjectName(IDOK)), Qt::LeftButton);
        });
        QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
        EXPECT_EQ(offered, (std::vector<std::string>{"0170111", "0302222"}));
        EXPECT_EQ(dialog.GetSelPhone(), "0302222");
        EXPECT_EQ(dialog.GetSelName(), "Mona");
        EXPECT_EQ(dialog.GetSelStorage(), STORAGE_PC);
    }
    {
        // One number: taken without asking; a double click picks.
        CSelPhNoDlg dialog;
        ASSERT_TRUE(dialog.Create());
        QTest::mouseClick(dialog.GetDlgItem(pvdlg::IDC_SELPHNO_PHONE), Qt::LeftButton);
        QTreeWidget* l = list(dialog);
        ASSERT_EQ(rows(dialog), std::vector<std::string>{"Paul"});
        ASSERT_EQ(rows(dialog, 3), std::vector<std::string>{"0303333"});
        // Events are processed for a moment so that the rows are laid out before their rectangle
        // is asked for; the clicks depend on that position.
        test::pumpFor(std::chrono::milliseconds(20));
        const QRect row = l->visualItemRect(l->topLevelItem(0));
        // Qt's item views accept a double click only on the item that was pressed before it, so a
        // plain click on the same spot comes first.
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, row.center());
        EXPECT_EQ(dialog.GetSelPhone(), "0303333");
        EXPECT_EQ(dialog.GetSelStorage(), STORAGE_PHONE);
        EXPECT_FALSE(dialog.isVisible());
    }
    {
        // In two-column mode an entry without mobile number is refused.
        CSelPhNoDlg dialog(true);
        ASSERT_TRUE(dialog.Create());
        EXPECT_EQ(list(dialog)->columnCount(), 2);
        QTest::mouseClick(dialog.GetDlgItem(pvdlg::IDC_SELPHNO_PHONE), Qt::LeftButton);
        QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
        EXPECT_EQ(boxes(), std::vector<std::string>{test::DataEnvironment::text(textid::IDS_NO_CANDIDATE)});
        EXPECT_TRUE(dialog.isVisible());
    }
    {
        CSelPhNoDlg dialog;
        ASSERT_TRUE(dialog.Create());
        QTest::mouseClick(dialog.GetDlgItem(pvdlg::IDC_SELPHNO_SIM), Qt::LeftButton);
        QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
        EXPECT_EQ(dialog.GetSelPhone(), "0170999");
        EXPECT_EQ(dialog.GetSelName(), "Sina");
        EXPECT_EQ(dialog.GetSelStorage(), STORAGE_SIM);
    }
}

// The SIM list is showing when the phone goes away, so the dialog has to switch the store and
// refill the list, not just disable the buttons. Coming back online enables the SIM button again.
TEST_F(SelPhNoPhone, OfflineLeavesThePcStoreOnly)
{
    entry(STORAGE_PC, "Pia", "0301");
    entry(STORAGE_SIM, "Sven", "0170");
    CSelPhNoDlg dialog;
    ASSERT_TRUE(dialog.Create());
    QTest::mouseClick(dialog.GetDlgItem(pvdlg::IDC_SELPHNO_SIM), Qt::LeftButton);
    EXPECT_EQ(rows(dialog), std::vector<std::string>{"Sven"});
    SendMessage(dialog.GetSafeHwnd(), WM_OFFLINE, 0, 0);
    EXPECT_FALSE(dialog.GetDlgItem(pvdlg::IDC_SELPHNO_SIM)->isEnabled());
    EXPECT_FALSE(dialog.GetDlgItem(pvdlg::IDC_SELPHNO_PHONE)->isEnabled());
    EXPECT_TRUE(dialog.IsDlgButtonChecked(pvdlg::IDC_SELPHNO_PC));
    EXPECT_EQ(rows(dialog), std::vector<std::string>{"Pia"});
    SendMessage(dialog.GetSafeHwnd(), WM_ONLINE, 0, 0);
    EXPECT_TRUE(dialog.GetDlgItem(pvdlg::IDC_SELPHNO_SIM)->isEnabled());
}

// Widths and orders are kept in separate sections for the six-column and the two-column mode. The
// test plants usable and unusable values, opens the picker on them, changes the layout and then
// checks what was written and what the next dialog reads.
TEST_F(SelPhNoPhone, TheColumnLayoutIsKeptPerMode)
{
    const std::string six = CSelPhNoDlg::SettingsSection(false);
    const std::string two = CSelPhNoDlg::SettingsSection(true);
    CSettings& settings = CSettings::Instance();
    settings.SetInt(six + "\\ColumnWidth", "00", 250);
    settings.SetInt(six + "\\ColumnWidth", "02", 120);
    // Read as an unsigned number, -5 becomes very large and ends at the same upper limit of 200 as
    // the 250 above. No width is stored for column 01, so that one falls back to 80.
    settings.SetInt(six + "\\ColumnWidth", "03", -5);
    settings.SetBinary(six, "ColumnOrder", columnlayout::OrderToBytes({1, 0})); // the other mode's
    settings.SetBinary(two, "ColumnOrder", columnlayout::OrderToBytes({1, 0}));
    {
        CSelPhNoDlg dialog;
        ASSERT_TRUE(dialog.Create());
        QHeaderView* header = list(dialog)->header();
        EXPECT_EQ(header->sectionSize(0), 200) << "250 opens as 200";
        EXPECT_EQ(header->sectionSize(1), 80) << "missing: the default";
        EXPECT_EQ(header->sectionSize(2), 120);
        EXPECT_EQ(header->sectionSize(3), 200) << "read unsigned";
        EXPECT_EQ(header->visualIndex(0), 0) << "an order of the wrong length is ignored";
        // Moving the last column to the front shifts the others right by one: 0, 1, 2, 3, 4, 5
        // becomes 5, 0, 1, 2, 3, 4, which is the order expected in the settings below.
        header->moveSection(5, 0);
        header->resizeSection(4, 64);
        // The window is destroyed explicitly, because the layout is written by then and the
        // settings are checked right after this block.
        dialog.DestroyWindow();
    }
    EXPECT_EQ(settings.GetBinary(six, "ColumnOrder"), columnlayout::OrderToBytes({5, 0, 1, 2, 3, 4}));
    EXPECT_EQ(settings.GetInt(six + "\\ColumnWidth", "04", 0), 64);
    {
        CSelPhNoDlg dialog;
        ASSERT_TRUE(dialog.Create());
        EXPECT_EQ(list(dialog)->header()->logicalIndex(0), 5);
    }
    {
        // The two-column mode still opens with its own swapped order, so the change saved by the
        // six-column dialog did not reach it.
        CSelPhNoDlg dialog(true);
        ASSERT_TRUE(dialog.Create());
        EXPECT_EQ(list(dialog)->header()->logicalIndex(0), 1);
    }
}

// One entry has a long name, an international number and a number with a service prefix, so that
// the pictures show how full columns look beside a short entry.
TEST_F(SelPhNoPhone, LooksRightInEachLanguage)
{
    entry(STORAGE_PC, "Maximilian Mustermann", "+491701234567", "*31#0301234");
    entry(STORAGE_PC, "Anna", "0302");
    std::unique_ptr<CSelPhNoDlg> dialog;
    dlgtest::CheckLookInEachLanguage(
        "number-picker",
        [&](dlgtest::Language) {
            dialog = std::make_unique<CSelPhNoDlg>();
            EXPECT_TRUE(dialog->Create());
            return static_cast<QWidget*>(dialog.get());
        },
        [&] { dialog.reset(); });
}

} // namespace
