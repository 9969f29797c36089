// The recipient field: its rules as a table, and the field and the name
// resolution typed into and read as the composer does, with phonebook entries
// on the handset's SIM and phone and in the local store.
#include "PvDlg/ChoiceDlg.h"
#include "PvDlg/PvPhoneEditEx.h"
#include "PvDlg/RecipientText.h"

#include "PvDlg/tests/DialogPhone.h"
#include "PvDlg/tests/DlgSupport.h"
#include "Platform/Ui/Format.h"
#include "Resources/TextIds.h"
#include "Platform/Ui/tests/SampleSupport.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QVBoxLayout>

namespace {

using namespace recipients;

// Checks the rules for a text of several recipients first on plain strings, then in a live field,
// and last the dialog that offers a choice of numbers. The field keeps a raw text and may show
// another one: service codes masked, and without the focus names in place of known numbers. The
// string functions tie the two together by mapping edits and caret positions from the shown text
// to the raw one. ParseRecipients then turns the field's raw text into numbers, looking names up
// in the phonebook and asking the user when several numbers fit.
TEST(RecipientTextTest, AnEditOfTheShownTextReachesTheRawTextAtTheSamePlace)
{
    // The raw text and the shown text before the edit have the same length, so a position in one
    // is valid in the other. With "*35*----#" changed to "*35*-x---#", the first 5 and the last 4
    // characters are unchanged, so x goes in at 5 and the raw text becomes "*35*1x234#". In "11"
    // to "111" the equal start and the equal end would overlap, and the same characters must not
    // be counted twice.
    struct Case {
        const char* what;
        QString raw, before, after, expected;
    } cases[] = {
        {"typed at the end", "123", "123", "1234", "1234"},
        {"typed in the middle", "12;34", "12;34", "12;534", "12;534"},
        {"a character deleted", "123;456", "123;456", "123;56", "123;56"},
        {"a stretch replaced", "123;456;789", "123;456;789", "123;0;789", "123;0;789"},
        {"the masked digits stay raw", "*35*1234#", "*35*----#", "*35*----#;", "*35*1234#;"},
        {"typed into a masked stretch keeps the rest", "*35*1234#", "*35*----#", "*35*-x---#", "*35*1x234#"},
        {"nothing changed", "abc", "abc", "abc", "abc"},
        {"everything removed", "123;456", "123;456", "", ""},
        {"a repeated character typed", "11", "11", "111", "111"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Splice(c.raw, c.before, c.after), c.expected) << c.what;
}

TEST(RecipientTextTest, NumbersTokensAndCounts)
{
    // Semicolons, commas and line ends separate recipients, blanks do not: "0301; Anna, +49
    // 170\n5" holds 0301, Anna, +49 170 and 5, which makes 4.
    struct Case {
        const char* what;
        QString text;
        int recipients;
    } cases[] = {
        {"empty", "", 0},
        {"one number", "0301234", 1},
        {"a name and numbers", "0301; Anna, +49 170\n5", 4},
        {"blank tokens count for nothing", "123; ;  ,\r\n456", 2},
        {"a trailing separator", "123;", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CountRecipients(c.text), c.recipients) << c.what;

    // Blanks may stand inside a number but do not make one alone. A capital P passes while a small
    // p, a hyphen or a letter of a name turns the text into something other than a number.
    struct NumberCase {
        QString text;
        bool number;
    } numbers[] = {{"0301234", true}, {"+49 170 P12#*", true}, {"   ", false}, {"", false},
                   {"030-1234", false}, {"Anna", false}, {"12p", false}};
    for (const NumberCase& n : numbers)
        EXPECT_EQ(IsPhoneNumberText(n.text), n.number) << n.text.toStdString();
}

TEST(RecipientTextTest, TheCaretsRecipientAndItsStretch)
{
    // Indexes start at 0 and a range runs from its first position to the one after its last,
    // without the separator. In "111; 222" the second recipient is {4, 8}, its leading blank
    // included, yet a caret at 4 still belongs to the first; from 5 on it belongs to the second.
    // Empty stretches are not counted, so the 3 in "1,2,,3" has index 2.
    struct Case {
        const char* what;
        QString text;
        int caret;
        int index;
        std::pair<int, int> range;
    } cases[] = {
        {"at the start", "111; 222", 0, 0, {0, 3}},
        {"inside the first", "111; 222", 2, 0, {0, 3}},
        {"on the separator after the first", "111; 222", 3, 0, {0, 3}},
        {"at the second's start (its blank)", "111; 222", 4, 0, {0, 3}},
        {"past the second's blank", "111; 222", 5, 1, {4, 8}},
        {"past the end of the third", "1,2,,3", 6, 2, {5, 6}},
        {"behind leading separators", ";;123", 5, 0, {2, 5}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CountRecipientsBeforeCaret(c.text, c.caret), c.index) << c.what;
        const auto range = RecipientRange(c.text, c.index);
        // The range is optional, so it has to be checked before it is read.
        ASSERT_TRUE(range) << c.what;
        EXPECT_EQ(*range, c.range) << c.what;
    }
    // Two recipients have the indexes 0 and 1, so index 2 has no range.
    EXPECT_FALSE(RecipientRange("111; 222", 2));
}

TEST(RecipientTextTest, AppendingANumber)
{
    // "; " goes in front of the new number unless the field is empty or already ends in a
    // separator. A blank is no separator, so "0170 " gets one as well and becomes "0170 ; 0301".
    struct Case {
        const char* what;
        QString raw, expected;
    } cases[] = {
        {"to an empty field", "", "0301"},
        {"after a digit", "0170", "0170; 0301"},
        {"after a semicolon", "0170;", "0170;0301"},
        {"after a comma", "0170,", "0170,0301"},
        {"after a line end", "0170\n", "0170\n0301"},
        {"after a blank", "0170 ", "0170 ; 0301"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Appended(c.raw, "0301"), c.expected) << c.what;
}

TEST(RecipientTextTest, WithoutTheFocusNumbersShowAsNamesOrMasked)
{
    // Knows exactly one spelling, so " 030 1234 " can show as Anna only if its blanks are removed
    // before the lookup.
    const NameLookup nameOf = [](const std::string& number) -> std::optional<QString> {
        if (number == "0301234")
            return QString("Anna");
        return std::nullopt;
    };
    // Blanks around a recipient are dropped and one blank is set after a semicolon or comma, but
    // none after a line end: "0301234\n  Carl" shows as "Anna" and "Carl" on two lines without the
    // indent.
    struct Case {
        const char* what;
        QString raw, shown;
    } cases[] = {
        {"a number with an entry, a name, a number without", "0301234;Bert ;0309999", "Anna; Bert; 0309999"},
        {"blanks in a number are dropped before the lookup", " 030 1234 ,x", "Anna, x"},
        {"a service code is masked", "*35*1234#", "*35*----#"},
        {"line ends stay, without a blank", "0301234\n  Carl", "Anna\nCarl"},
        {"a trailing separator adds its blank only", "0309999;", "0309999; "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UnfocusedText(c.raw, nameOf), c.shown) << c.what;
        // Masking must keep the length, as Splice carries positions in the masked text over to the
        // raw one.
        EXPECT_EQ(Masked(c.raw).size(), c.raw.size()) << c.what;
    }
    EXPECT_EQ(Masked("0301;*35*1234#;Anna"), "0301;*35*----#;Anna");
}

// The field in a window of its own, with a second field to take the focus.
class RecipientField {
public:
    // The layout makes both widgets children of the window, which deletes them, so the plain new
    // needs no delete here. The window has to be active before focus can move between them. EXPECT
    // is used because a fatal ASSERT cannot return from a constructor.
    RecipientField()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(edit = new CPvPhoneEditEx);
        layout->addWidget(other = new QLineEdit);
        window.resize(400, 200);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void focusField()
    {
        edit->setFocus();
        test::pumpUntil([&] { return edit->hasFocus(); });
    }
    // Leaving the field switches it to names and masked codes, so the tests wait for the focus to
    // arrive here before they read the display.
    void focusOther()
    {
        other->setFocus();
        test::pumpUntil([&] { return other->hasFocus(); });
    }
    QWidget window;
    CPvPhoneEditEx* edit = nullptr;
    QLineEdit* other = nullptr;
};

class RecipientPhone : public dlgtest::DialogPhone {};

TEST_F(RecipientPhone, AnEleventhRecipientIsRefusedAndTheTenStay)
{
    RecipientField field;
    field.focusField();
    QTest::keyClicks(field.edit, "1;2;3;4;5;6;7;8;9;10");
    EXPECT_TRUE(boxes().empty());
    // The first ten recipients take 20 characters. The semicolon is accepted as the 21st, and only
    // the 1 after it would start an eleventh recipient, so that key alone is refused and the caret
    // stays at 21.
    QTest::keyClicks(field.edit, ";1");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0], ui::FormatResourceText(textid::IDS_TOO_MANY_RECIPIENTS, {10}));
    EXPECT_EQ(field.edit->ProgramText(), "1;2;3;4;5;6;7;8;9;10;") << "the separator alone adds no recipient";
    EXPECT_EQ(field.edit->SelStart(), 21) << "the caret where it was before the refused key";
    EXPECT_TRUE(field.edit->hasFocus());
    EXPECT_EQ(CountRecipients(field.edit->ProgramText()), 10);
}

TEST_F(RecipientPhone, ShowsEntryNamesWithoutTheFocusAndTheRawTextWithIt)
{
    entry(STORAGE_SIM, "Anna", "0301234");
    RecipientField field;
    field.focusField();
    QTest::keyClicks(field.edit, "0301234; Bert;0309999;*35*1234#");
    // Even with the focus the digits of a service code stay masked; ProgramText still gives the
    // raw ones.
    EXPECT_EQ(field.edit->Display(), "0301234; Bert;0309999;*35*----#");
    field.focusOther();
    EXPECT_EQ(field.edit->Display(), "Anna; Bert; 0309999; *35*----#");
    EXPECT_EQ(field.edit->ProgramText(), "0301234; Bert;0309999;*35*1234#");
    // The caret was in "Bert" (shown at 6); the raw text's second recipient is selected.
    field.edit->SetSel(7, 7);
    // Position 7 in "Anna; Bert; ..." lies in recipient 1. In the raw text that recipient runs
    // from 8, the blank after the semicolon, to 13, so taking the focus selects 8 to 13 and does
    // not reuse the caret's old position.
    field.focusField();
    EXPECT_EQ(field.edit->Display(), "0301234; Bert;0309999;*35*----#");
    EXPECT_EQ(field.edit->SelStart(), 8);
    EXPECT_EQ(field.edit->SelEnd(), 13);
}

TEST_F(RecipientPhone, ASetTextRunsTheSameChecksAndTheSameTextChangesNothing)
{
    RecipientField field;
    // Eleven recipients set by the program are refused as a whole, not cut to ten: one box appears
    // and the field stays empty.
    field.edit->SetProgramText("1;2;3;4;5;6;7;8;9;10;11");
    EXPECT_EQ(boxes().size(), 1u);
    EXPECT_EQ(field.edit->ProgramText(), "");
    field.edit->SetProgramText("0301;0302");
    field.edit->SetProgramText("0301;0302");
    EXPECT_EQ(field.edit->ProgramText(), "0301;0302");
    EXPECT_EQ(boxes().size(), 1u);
}

TEST_F(RecipientPhone, AppendRecipientSelectsTheNewNumber)
{
    RecipientField field;
    field.edit->SetProgramText("0170");
    // "0170" and "; " put the new number's digits at 6 to 10. The selection starts one earlier, at
    // the blank, and the field takes the focus by itself.
    field.edit->AppendRecipient("0301");
    EXPECT_EQ(field.edit->ProgramText(), "0170; 0301");
    EXPECT_TRUE(field.edit->hasFocus());
    EXPECT_EQ(field.edit->SelStart(), 5) << "a recipient starts at its blanks";
    EXPECT_EQ(field.edit->SelEnd(), 10);
}

TEST_F(RecipientPhone, NamesResolveToTheMobileNumbersSimFirst)
{
    // Saved in the reverse of the expected order, so the list offered below can only be sorted by
    // store: SIM, then phone, then PC. "dora " is offered as well, so neither case nor a blank at
    // the end keeps a name from matching.
    entry(STORAGE_PC, "Dora", "0400");
    entry(STORAGE_PHONE, "Dora", "0200");
    entry(STORAGE_SIM, "Dora", "0100");
    entry(STORAGE_SIM, "dora ", "0101");
    entry(STORAGE_PC, "Emil", "", "0555"); // an office number only
    entry(STORAGE_SIM, "Fritz", "0666");
    RecipientField field;
    std::vector<std::string> offered;
    // Has to be in place before ParseRecipients, which opens the choice dialog and waits for it. A
    // failing ASSERT in here leaves only the lambda, not the test.
    test::WhenModalOpens([&](QWidget* modal) {
        auto* list = modal->findChild<QListWidget*>(ui::ControlObjectName(pvdlg::IDC_CHOICE_LIST));
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i)
            offered.push_back(list->item(i)->text().toStdString());
        EXPECT_EQ(list->currentRow(), 0);
        // Row 2 of 0100, 0101, 0200 and 0400 is 0200, which the result has to hold in Dora's
        // place.
        list->setCurrentRow(2);
        QTest::mouseClick(modal->findChild<QWidget*>(ui::ControlObjectName(IDOK)), Qt::LeftButton);
    });
    field.edit->SetProgramText("Dora; Fritz;0309");
    std::vector<CTelephone> numbers;
    // Only Dora, with four candidates, leads to a question. Fritz has a single number and is
    // resolved silently, and 0309 is taken as it stands.
    EXPECT_TRUE(ParseRecipients(field.edit, numbers));
    EXPECT_EQ(offered, (std::vector<std::string>{"0100", "0101", "0200", "0400"}));
    EXPECT_EQ(numbers, (std::vector<CTelephone>{"0200", "0666", "0309"}));
    EXPECT_TRUE(boxes().empty());

    // Entries of that name without a mobile number are no candidates.
    field.edit->SetProgramText("0301; Emil");
    // One recipient that cannot be resolved fails the whole parse. The field then selects it, here
    // 5 to 10, so the user sees which one is meant.
    EXPECT_FALSE(ParseRecipients(field.edit, numbers));
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0], test::DataEnvironment::text(textid::IDS_NO_CANDIDATE));
    EXPECT_EQ(field.edit->SelStart(), 5) << "a recipient starts at its blanks";
    EXPECT_EQ(field.edit->SelEnd(), 10);
}

TEST_F(RecipientPhone, ParsingTheField)
{
    entry(STORAGE_PC, "", "0777"); // a nameless entry a blank recipient must not reach
    RecipientField field;
    // A boxText of 0 means that no box is expected, and the selection is then not checked. In the
    // last row the 21 digits start after "0301;" at 5 and end at 26. The numbers still hold 0301
    // there, so a caller has to go by the returned bool and not by whether numbers were filled in.
    struct Case {
        const char* what;
        QString raw;
        bool ok;
        std::vector<CTelephone> numbers;
        unsigned boxText;
        std::pair<int, int> selected;
    } cases[] = {
        {"an empty field", "", true, {}, 0, {}},
        {"blank recipients are skipped", "0301; ;  ;0302", true, {"0301", "0302"}, 0, {}},
        {"blanks inside a number go", " +49 30 12 ", true, {"+493012"}, 0, {}},
        {"20 characters pass", "01234567890123456789", true, {"01234567890123456789"}, 0, {}},
        {"21 characters are refused, not cut", "0301;012345678901234567890", false, {"0301"},
         textid::IDS_NUMBER_TOO_LONG, {5, 26}},
    };
    for (const Case& c : cases) {
        // Boxes gather over the whole test, so they are cleared to let each case count its own.
        boxes().clear();
        field.edit->SetProgramText(c.raw);
        std::vector<CTelephone> numbers;
        EXPECT_EQ(ParseRecipients(field.edit, numbers), c.ok) << c.what;
        EXPECT_EQ(numbers, c.numbers) << c.what;
        if (c.boxText == 0) {
            EXPECT_TRUE(boxes().empty()) << c.what;
        } else {
            ASSERT_EQ(boxes().size(), 1u) << c.what;
            EXPECT_EQ(boxes()[0], ui::FormatResourceText(c.boxText, {20})) << c.what;
            EXPECT_EQ(field.edit->SelStart(), c.selected.first) << c.what;
            EXPECT_EQ(field.edit->SelEnd(), c.selected.second) << c.what;
        }
    }
}

TEST(ChoiceDlgTest, LooksRightInEachLanguage)
{
    // Declared ahead of the dialog and outside the callbacks, so the numbers outlive every dialog
    // built from them.
    const std::vector<CTelephone> numbers{"+49301234567", "0170 5556667", "*31#0301"};
    std::unique_ptr<CChoiceDlg> dialog;
    dlgtest::CheckLookInEachLanguage(
        "choose-number",
        [&](dlgtest::Language) {
            dialog = std::make_unique<CChoiceDlg>("Maximilian Mustermann", numbers);
            EXPECT_TRUE(dialog->Create());
            return static_cast<QWidget*>(dialog.get());
        },
        [&] { dialog.reset(); });
}

} // namespace
