/*
 * Types, pastes, cuts and commits input-method text into the edits and compares two views of each:
 * what the control displays and what the program reads through GetWindowText. For the phone edit
 * the display must be the number passed through CPvPassNumber::Convert, so the masking is tested
 * first, by itself. The exclude edit and the UTF-8 edit add a length rule, checked at its exact
 * limits in bytes, septets or UCS2 characters. Two seeded random tests then check the same
 * agreement over long mixes of edits. A last test puts the edits in one window and reads them
 * through the Qt property and the dialogs' text exchange.
 */
#include "Platform/Ui/DialogTemplate.h"
#include "PvLib/PvEdit.h"
#include "PvLib/PvExcludeEdit.h"
#include "PvLib/PvPassNumber.h"
#include "PvLib/PvPhoneEdit.h"
#include "PvLib/UTF8Edit.h"
#include "PvLib/tests/EditTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QFormLayout>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>
#include <random>

namespace {

using pvtest::WidgetTest;

// --- masking ----------------------------------------------------------------

struct MaskCase {
    // The number as the program holds it; the member below is what the user may see of it. Both
    // have the same length.
    const char* text;
    const char* shown;
};

TEST(PassNumber, MasksTheHiddenGroupsOfEveryServicePattern)
{
    const MaskCase cases[] = {
        {"**04*1234*1234*1234#", "**04*----*----*----#"},
        {"**042*1234*1234*1234#", "**042*----*----*----#"},
        {"**05*1234*1234*1234#", "**05*----*----*----#"},
        {"**052*1234*1234*1234#", "**052*----*----*----#"},
        {"*33*1234*21#", "*33*----*21#"},
        {"#33*1234*21#", "#33*----*21#"},
        {"*331*1234*21#", "*331*----*21#"},
        {"#331*1234*21#", "#331*----*21#"},
        {"*332*1234*21#", "*332*----*21#"},
        {"#332*1234*21#", "#332*----*21#"},
        {"*35*1234*21#", "*35*----*21#"},
        {"#35*1234*21#", "#35*----*21#"},
        {"*351*1234*21#", "*351*----*21#"},
        {"#351*1234*21#", "#351*----*21#"},
        {"#330*1234*21#", "#330*----*21#"},
        {"#333*1234*21#", "#333*----*21#"},
        {"#353*1234*21#", "#353*----*21#"},
        {"*03*21*1234*1234*1234#", "*03*21*----*----*----#"},
        {"**03*21*1234*1234*1234#", "**03*21*----*----*----#"},
        {"*7465625*21*1234*1234*1234#", "*7465625*21*----*----*----#"},
        {"*7465625*21*1234*1234#", "*7465625*21*----*----#"},
        {"#7465625*21*1234#", "#7465625*21*----#"},
    };
    // Ties the table to the patterns: a pattern added without a row here stops the build.
    static_assert(std::size(cases) == CPvPassNumber::kPatternCount);
    for (const auto& c : cases)
        EXPECT_EQ(CPvPassNumber::Convert(std::string(c.text)), c.shown) << c.text;
}

TEST(PassNumber, GroupsTerminatorsAndTextsThatMatchNoPattern)
{
    // In the third row the last group is "5*6". No further group can open after it, so its '*' is
    // hidden like a digit and gives "---". After ';', ',' or a line break nothing is masked, not
    // even a second complete service code.
    const struct {
        const char* what;
        const char* text;
        const char* shown;
    } cases[] = {
        {"each PIN group as long as it is", "**04*12*345678*9#", "**04*--*------*-#"},
        {"service group kept clear", "*33*0000*11#", "*33*----*11#"},
        {"a '*' before the final '#' belongs to the password", "**04*12*34*5*6#", "**04*--*--*---#"},
        {"spaces are skipped", "*33* 12 34*11#", "*33* -- --*11#"},
        {"an unfinished code is masked as typed", "**04*12", "**04*--"},
        {"';' ends the number", "*33*1234*11#;*33*5678*11#", "*33*----*11#;*33*5678*11#"},
        {"',' ends the number", "*33*12,34*11#", "*33*--,34*11#"},
        {"a line break ends the number", "*33*12\n34", "*33*--\n34"},
        {"a plain number", "+4930123456", "+4930123456"},
        {"a code of no pattern", "*21*0301234#", "*21*0301234#"},
        {"a different service in the same family", "*34*1234*11#", "*34*1234*11#"},
        {"empty", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CPvPassNumber::Convert(std::string(c.text)), c.shown) << c.what;

    char inPlace[] = "#35*9876*11#";
    // This overload writes into the caller's buffer, which works because a mask replaces
    // characters one for one and never lengthens the text.
    CPvPassNumber::Convert(inPlace);
    EXPECT_STREQ(inPlace, "#35*----*11#");
}

TEST(PassNumber, AddingAPatternTwiceChangesNothing)
{
    // An explicit call on the shared patterns must not disturb them: the conversion below still
    // gives the usual mask.
    CPvPassNumber::CreateTree();
    EXPECT_EQ(CPvPassNumber::Convert(std::string("*33*1234*11#")), "*33*----*11#");

    // An object with patterns of its own. C marks a group left clear and H a hidden one, so
    // "*8*C*H#" turns "*8*12*34#" into "*8*12*--#".
    CPvPassNumber own;
    own.AddPattern("*9*H#");
    // The repeat has to end on the existing path; the next pattern then shows that the tree can
    // still grow.
    own.AddPattern("*9*H#");
    own.AddPattern("*8*C*H#");
    std::string a = "*9*55#", b = "*8*12*34#";
    // Takes pointer and length and changes the string's own characters, so a and b are compared
    // after the call.
    own.ConvertWith(a.data(), a.size());
    own.ConvertWith(b.data(), b.size());
    EXPECT_EQ(a, "*9*--#");
    EXPECT_EQ(b, "*8*12*--#");
}

// --- the phone-number edit ------------------------------------------------------

class PhoneEditTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        edit = new CPvPhoneEdit(&window);
        // The neighbour is the widget that takes the focus when a test moves it away from the
        // edit.
        PlaceWithNeighbour(edit);
    }
    // What the user sees. It differs from GetWindowText as soon as a group is masked or a name is
    // shown.
    QString Shown() const { return edit->Display(); }

    CPvPhoneEdit* edit = nullptr;
};

TEST_F(PhoneEditTest, TypingShowsTheMaskWhileTheProgramReadsTheDigits)
{
    QTest::keyClicks(edit, "**04*1234*56789*56789#");
    EXPECT_EQ(Shown(), "**04*----*-----*-----#");
    EXPECT_EQ(edit->GetWindowText(), "**04*1234*56789*56789#");
    // The length counts the real number, 22 characters: 5 for "**04*", 4 and 5 and 5 digits, two
    // '*' between them and the '#'.
    EXPECT_EQ(edit->GetWindowTextLength(), 22);

    edit->SetWindowText("*33*0000*11#");
    EXPECT_EQ(Shown(), "*33*----*11#");
    EXPECT_EQ(edit->GetWindowText(), "*33*0000*11#");
}

TEST_F(PhoneEditTest, OnlyDialCharactersAreTakenAndPBecomesCapital)
{
    // Blanks, brackets, 'a' and 'x' are dropped where they stand, and the characters after them
    // are still taken.
    QTest::keyClicks(edit, "+49 a(30)p12x#");
    EXPECT_EQ(edit->GetWindowText(), "+4930P12#");
    // The program's own text passes the same filter as typing: the letters of "tel", the colon,
    // the blanks and the hyphen go.
    edit->SetWindowText("tel: 030-12 34p5");
    EXPECT_EQ(edit->GetWindowText(), "0301234P5");
}

TEST_F(PhoneEditTest, APasteIsFilteredToDialCharacters)
{
    edit->SetWindowText("0301");
    edit->SetSel(4, 4);
    // Twelve characters of this survive, "+493055512P3", so the caret ends at 4 + 12 = 16, counted
    // in what was kept and not in what was pasted.
    QGuiApplication::clipboard()->setText("+49 (30) 555-12p3 ext");
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->GetWindowText(), "0301+493055512P3");
    EXPECT_EQ(edit->SelStart(), 16);

    // The menu's paste takes the same way, over a selection.
    edit->SetSel(0, 4);
    QGuiApplication::clipboard()->setText("x7y");
    edit->Paste();
    EXPECT_EQ(edit->GetWindowText(), "7+493055512P3");
}

TEST_F(PhoneEditTest, EditsInsideAMaskedRunChangeTheDigitMeant)
{
    // Positions count alike in display and number, since the mask keeps lengths. In
    // "**04*1234*5678*5678#" the first hidden group covers 5 to 8, so Backspace at 7 removes the
    // '2' at 6. Deleting 7 to 12 takes "34*56" with the separator and joins two groups into
    // "1278".
    const struct {
        const char* what;
        int selStart, selEnd;
        Qt::Key key;
        const char* number;
    } cases[] = {
        {"Backspace after the second hidden digit", 7, 7, Qt::Key_Backspace, "**04*134*5678*5678#"},
        {"Delete before the first hidden digit", 5, 5, Qt::Key_Delete, "**04*234*5678*5678#"},
        {"Delete of a selection across a group", 7, 12, Qt::Key_Delete, "**04*1278*5678#"},
        {"typing over a masked selection", 10, 12, Qt::Key_9, "**04*1234*978*5678#"},
        {"Backspace at the very end", 20, 20, Qt::Key_Backspace, "**04*1234*5678*5678"},
    };
    for (const auto& c : cases) {
        edit->SetWindowText("**04*1234*5678*5678#");
        edit->SetSel(c.selStart, c.selEnd);
        QTest::keyClick(edit, c.key);
        EXPECT_EQ(edit->GetWindowText(), c.number) << c.what;
        // The mask is worked out afresh from the expected number, since removing a separator can
        // change which groups are hidden.
        EXPECT_EQ(Shown().toStdString(), CPvPassNumber::Convert(std::string(c.number))) << c.what;
    }
}

TEST_F(PhoneEditTest, CutInputMethodAndUndoKeepNumberAndDisplayTogether)
{
    edit->SetWindowText("*33*1234*11#");
    edit->SetSel(4, 8);
    // The clipboard receives the displayed dashes, while the number loses the digits behind them.
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(edit->GetWindowText(), "*33**11#");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "----") << "the PIN does not reach the clipboard";

    // Undo would act on the displayed text alone and bring back dashes without their digits, so
    // the key must do nothing.
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->GetWindowText(), "*33**11#") << "there is no undo";

    // Committed text takes the same filter as typing: the 'p' arrives as 'P', at the caret the cut
    // left at 4.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("98p7"));
    QApplication::sendEvent(edit, &commit);
    EXPECT_EQ(edit->GetWindowText(), "*33*98P7*11#");
    EXPECT_EQ(Shown(), "*33*----*11#");

    // Removes "*33". The rest matches no service code any more, yet the number itself stays whole.
    edit->SetSel(0, 3);
    edit->Clear();
    EXPECT_EQ(edit->GetWindowText(), "*98P7*11#");
}

TEST_F(PhoneEditTest, TheContextMenuEditsThroughTheNumberToo)
{
    edit->SetWindowText("*33*1234*11#");
    // Covers the hidden "23". The clipboard's "9a9" is filtered to "99", so 1234 becomes 1994.
    edit->SetSel(5, 7);
    QGuiApplication::clipboard()->setText("9a9");
    // The menu runs modally: choose its entry once it is up.
    auto choose = [](const QString& entry) {
        // The timer has to be set before the event is sent: sending it does not return until the
        // menu closes, and the timer fires inside the menu's own event loop.
        QTimer::singleShot(0, [entry] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            for (QAction* action : menu->actions())
                if (action->text() == entry)
                    action->trigger();
            // Also closes the menu when no entry matched, so the test fails by its expectation
            // instead of hanging.
            menu->close();
        });
    };
    choose("&Paste");
    QContextMenuEvent paste(QContextMenuEvent::Mouse, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(edit->viewport(), &paste);
    EXPECT_EQ(edit->GetWindowText(), "*33*1994*11#");
    EXPECT_EQ(Shown(), "*33*----*11#");

    edit->SetSel(4, 6);
    choose("&Delete");
    QContextMenuEvent del(QContextMenuEvent::Mouse, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(edit->viewport(), &del);
    EXPECT_EQ(edit->GetWindowText(), "*33*94*11#");
}

TEST_F(PhoneEditTest, AnyMixOfEditsKeepsTheDisplayTheMaskOfTheNumber)
{
    // Seeded: typing, Backspace, Delete, cut and paste at random places of
    // service codes; after each the display must be the number masked.
    std::mt19937 random(1503);
    const QString pieces[] = {"**04*", "*33*", "#35*", "1234", "*", "#", "p", "+49", "x", "  "};
    // Gives 0 to n - 1. The positions below ask for n + 1, so that the end of the text can be
    // chosen too.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int step = 0; step < 1500; ++step) {
        const int n = static_cast<int>(Shown().size());
        const int a = pick(n + 1), b = pick(n + 1);
        // The two places come in either order and may be equal, which gives a bare caret instead
        // of a selection.
        edit->SetSel(std::min(a, b), std::max(a, b));
        switch (pick(5)) {
        case 0:
            QTest::keyClicks(edit, pieces[pick(10)]);
            break;
        case 1:
            QTest::keyClick(edit, Qt::Key_Backspace);
            break;
        case 2:
            QTest::keyClick(edit, Qt::Key_Delete);
            break;
        case 3:
            QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
            break;
        default:
            QGuiApplication::clipboard()->setText(pieces[pick(10)] + pieces[pick(10)]);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            break;
        }
        const std::string number = edit->GetWindowText();
        ASSERT_EQ(Shown().toStdString(), CPvPassNumber::Convert(number)) << "step " << step;
        // Filtering the number again must change nothing, which proves that it holds only dial
        // characters, already in capital form.
        ASSERT_EQ(number, PhoneNumberModel::Filter(number)) << "step " << step;
        // Starts over once the number is long, so the steps keep meeting fresh service codes near
        // the start.
        if (number.size() > 40)
            edit->SetWindowText("");
    }
}

TEST_F(PhoneEditTest, TheLimitCutsTheNumberAndWhatIsTyped)
{
    edit->SetWindowText("0123456789");
    // Cuts what is already there at once, without waiting for the next edit; typing and the
    // program's own text are then held to the same six.
    edit->SetLimitText(6);
    EXPECT_EQ(edit->GetWindowText(), "012345");
    edit->SetSel(6, 6);
    QTest::keyClicks(edit, "99");
    EXPECT_EQ(edit->GetWindowText(), "012345");
    edit->SetWindowText("98765432");
    EXPECT_EQ(edit->GetWindowText(), "987654");
}

TEST_F(PhoneEditTest, NameModeShowsTheNameWithoutFocusAndTheNumberWithIt)
{
    edit->SetWindowText("*33*1234*11#");
    edit->SetPhoneName("Alice Meyer");
    int changes = 0;
    // Connected after the first texts are set, so the count covers just the switches between name
    // and number.
    QObject::connect(edit, &QPlainTextEdit::textChanged, [&] { ++changes; });

    Focus(other);
    EXPECT_EQ(Shown(), "Alice Meyer");
    EXPECT_EQ(edit->GetWindowText(), "*33*1234*11#");
    pvtest::WidgetTest::Screenshot(&window, "PvLib-phone-edit-name-mode");

    Focus(edit);
    EXPECT_EQ(Shown(), "*33*----*11#");
    // Gaining the focus selects the whole number, all 12 characters, so typing replaces it.
    EXPECT_EQ(edit->SelStart(), 0);
    EXPECT_EQ(edit->SelEnd(), 12);
    pvtest::WidgetTest::Screenshot(&window, "PvLib-phone-edit-masked");

    edit->SetPhoneName("");
    Focus(other);
    EXPECT_EQ(Shown(), "(No name)");
    EXPECT_EQ(changes, 0) << "the program's own display changes notify nobody";

    edit->SetPhoneName(nullptr);
    EXPECT_FALSE(edit->IsNameMode());
    // The edit has no focus here, yet shows the masked number, because there is no name left to
    // show.
    EXPECT_EQ(Shown(), "*33*----*11#");
}

// --- the exclude edit -------------------------------------------------------------

class ExcludeEditTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The characters to refuse are passed in by the caller; these are the ones Windows forbids
        // in file names.
        edit = new CPvExcludeEdit("\\/:*?\"<>|", &window);
        PlaceWithNeighbour(edit);
    }
    CPvExcludeEdit* edit = nullptr;
};

TEST_F(ExcludeEditTest, RefusedCharactersAreSwallowedAndFilteredFromAPaste)
{
    QTest::keyClicks(edit, "a/b:c*d");
    EXPECT_EQ(edit->GetWindowText(), "abcd");
    // Only the refused characters are taken out of a paste, which is not rejected as a whole:
    // "xyz" goes in and the caret stands at 4 + 3 = 7.
    QGuiApplication::clipboard()->setText("x<y>z|");
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->GetWindowText(), "abcdxyz");
    EXPECT_EQ(edit->SelEnd(), 7);
}

TEST_F(ExcludeEditTest, WithoutALimitNothingIsCut)
{
    const std::string longText(400, 'n');
    edit->SetWindowText(longText);
    QTest::keyClicks(edit, "more");
    // Losing the focus is the moment when a limit would be applied, so the 400 + 4 characters are
    // counted after it.
    Focus(other);
    EXPECT_EQ(edit->GetWindowText().size(), 404u);
}

TEST_F(ExcludeEditTest, WithALimitEveryChangeIsCutToTheByteBudget)
{
    edit->SetLimitText(8);
    // A hex escape takes as many hex digits as follow, so a literal is split where 'e' or 'f'
    // comes next. With a limit of 8, "abcde" and one euro make 5 + 2 = 7, and a second euro would
    // make 9. The third row fills the budget with 2 + 4 + 2 bytes: the last umlaut and the old
    // tail "gh" are gone.
    const struct {
        const char* what;
        const char* before;
        int selStart, selEnd;
        const char* pasted; // null: type "zz"
        const char* after;
    } cases[] = {
        {"a paste past the budget", "abc", 3, 3, "defghijk", "abcdefgh"},
        {"the euro counts two bytes", "abcde", 5, 5, "\xE2\x82\xAC\xE2\x82\xAC", "abcde\xE2\x82\xAC"},
        {"a paste over a selection", "abcdefgh", 2, 4, "\xC3\xA4\xC3\xB6\xC3\xBC", "ab\xC3\xA4\xC3\xB6" "ef"},
        {"typing over a selection", "abcdefg\xC3\xA4", 0, 1, nullptr, "zzbcdefg"},
    };
    for (const auto& c : cases) {
        edit->SetWindowText(c.before);
        edit->SetSel(c.selStart, c.selEnd);
        // A null pointer stands for typing, so one table serves both ways into the edit.
        if (c.pasted) {
            QGuiApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
            edit->Paste();
        } else {
            QTest::keyClicks(edit, "zz");
        }
        EXPECT_EQ(edit->GetWindowText(), c.after) << c.what;
    }
}

TEST_F(ExcludeEditTest, LosingFocusCutsAndALowerLimitCutsAtOnce)
{
    edit->SetWindowText("0123456789");
    edit->SetLimitText(12);
    // 15 bytes by the rule that counts a euro as two, against a limit of 12: after the focus
    // leaves, 6 + 6 remain.
    edit->SetWindowText("\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC" "123456789"); // 6 + 9 bytes
    Focus(other);
    EXPECT_EQ(edit->GetWindowText(), "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC" "123456");

    // The limit works twice. At once it cuts to four characters, three euros and the '1'; that is
    // still 7 bytes, so the next loss of focus cuts to two euros, 4 bytes.
    edit->SetLimitText(4);
    EXPECT_EQ(edit->GetWindowText(), "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC" "1");
    Focus(edit);
    Focus(other);
    EXPECT_EQ(edit->GetWindowText(), "\xE2\x82\xAC\xE2\x82\xAC");
}

// --- the plain edit ---------------------------------------------------------------

TEST_F(WidgetTest, PlainEditSpeaksLfToTheProgram)
{
    CPvEdit edit(&window);
    edit.SetMultiLine(true);
    edit.SetWindowText("one\r\ntwo\nthree");
    EXPECT_EQ(edit.GetWindowText(), "one\ntwo\nthree");
    // Each line break counts as one character: 3 + 1 + 3 + 1 + 5 = 13.
    EXPECT_EQ(edit.CalcTextLength(), 13);
    char small[6];
    // A short buffer gets as much as fits beside the terminator, 5 characters of 13. The UTF-8
    // edit answers differently and gives an empty text.
    EXPECT_EQ(edit.GetWindowText(small, sizeof small), 5);
    EXPECT_STREQ(small, "one\nt");

    CPvEdit line(&window);
    // CR and LF together become one blank, not two.
    line.SetWindowText("a\r\nb");
    EXPECT_EQ(line.GetWindowText(), "a b") << "a single line shows a break as a blank";
}

// --- the UTF-8 edit -----------------------------------------------------------------

class Utf8EditTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        edit = new CUTF8Edit(CALC_SMS, 255, &window);
        edit->SetMultiLine(true);
        // The constructor allowed 255; lowering it here makes the edit a single message of 160
        // septets for the tests below.
        edit->SetMaxLength(160);
        PlaceWithNeighbour(edit);
    }
    CUTF8Edit* edit = nullptr;
};

TEST_F(Utf8EditTest, AnSmsTakes160SeptetsAndAPastePastThemIsCutWithABeep)
{
    QTest::keyClicks(edit, QString(150, u'a'));
    EXPECT_EQ(beeps, 0);
    // Ten septets are free for twenty letters. The part that fits goes in, the caret stands after
    // it, and the cut beeps once however much was lost.
    QGuiApplication::clipboard()->setText(QString(20, u'b'));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->GetWindowText(), std::string(150, 'a') + std::string(10, 'b'));
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(edit->SelStart(), 160);

    // The edit is full, so a single key is refused with a beep of its own.
    QTest::keyClick(edit, Qt::Key_C);
    EXPECT_EQ(edit->GetWindowTextLength(), 160);
    EXPECT_EQ(beeps, 2);

    // The euro is an escape pair: two septets.
    edit->SetWindowText(std::string(159, 'a'));
    edit->SetSel(159, 159);
    // One septet is left and the euro needs two, 161 in all, so it stays out entirely. It comes as
    // committed text, the way an input method delivers a character.
    QInputMethodEvent euro;
    euro.setCommitString(QString(QChar(0x20AC)));
    QApplication::sendEvent(edit, &euro);
    EXPECT_EQ(edit->GetWindowTextLength(), 159);
    EXPECT_EQ(beeps, 3);
}

TEST_F(Utf8EditTest, Ucs2TakesSeventyCharacters)
{
    // A character outside the default alphabet makes the whole message UCS2, which holds 70
    // characters where 160 septets would fit.
    const QString seventy(70, QChar(0x4E2D));
    edit->SetWindowText(seventy.toStdString());
    EXPECT_EQ(edit->GetTextW().size(), 70u);

    edit->SetWindowText("");
    // One character more than fits, so exactly the last one is lost.
    QGuiApplication::clipboard()->setText(seventy + QChar(0x6587));
    edit->Paste();
    EXPECT_EQ(QString::fromStdU16String(edit->GetTextW()), seventy);
    EXPECT_EQ(beeps, 1);

    // One UCS2 character turns a text of the default alphabet into a 70-character one.
    edit->SetWindowText(std::string(100, 'a'));
    edit->SetSel(0, 0);
    QInputMethodEvent commit;
    commit.setCommitString(QString(QChar(0x4E2D)));
    QApplication::sendEvent(edit, &commit);
    EXPECT_EQ(edit->GetWindowText(), std::string(100, 'a')) << "the character that cannot fit stays out";
}

TEST_F(Utf8EditTest, InputMethodCommitStringsGoThroughTheRule)
{
    edit->SetCalcMode(CALC_UTF8);
    // Room for three of the Chinese characters below, which take three bytes each in UTF-8.
    edit->SetMaxLength(9);
    // Only a text still being composed and no commit string, so neither the content nor the rule
    // may react.
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QApplication::sendEvent(edit, &composing);
    EXPECT_EQ(edit->GetWindowText(), "") << "a composition is no content yet";

    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("你好"));
    QApplication::sendEvent(edit, &commit);
    EXPECT_EQ(edit->GetWindowText(), "你好");
    EXPECT_EQ(beeps, 0);

    // Six of nine bytes are used, so one of the two characters fits and the cut falls between
    // characters, not inside one.
    QInputMethodEvent more;
    more.setCommitString(QStringLiteral("世界"));
    QApplication::sendEvent(edit, &more);
    EXPECT_EQ(edit->GetWindowText(), "你好世");
    EXPECT_EQ(beeps, 1);
}

TEST_F(Utf8EditTest, AnyMixOfEditsStaysWithinTheRuleAndShowsTheContent)
{
    edit->SetMaxLength(40);
    std::mt19937 random(77);
    const QString pieces[] = {"hello ", "€", "[x]", "中文", "\n", "ä", "😀", "0123456789"};
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // A calculator separate from the edit's own, with the same mode and maximum, serves as the
    // judge.
    CStrCalc rule(CALC_SMS);
    rule.SetMax(40);
    for (int step = 0; step < 800; ++step) {
        // Counted in UTF-16 units, so a random place can also fall between the two halves of the
        // emoji.
        const int n = static_cast<int>(edit->Display().size());
        const int a = pick(n + 1), b = pick(n + 1);
        edit->SetSel(std::min(a, b), std::max(a, b));
        switch (pick(4)) {
        case 0: {
            QInputMethodEvent commit;
            commit.setCommitString(pieces[pick(8)]);
            QApplication::sendEvent(edit, &commit);
            break;
        }
        case 1:
            QTest::keyClick(edit, Qt::Key_Backspace);
            break;
        case 2:
            QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
            break;
        default:
            QGuiApplication::clipboard()->setText(pieces[pick(8)] + pieces[pick(8)]);
            edit->Paste();
            break;
        }
        // A copy, because Fit shortens the text it is given. An answer of false means there was
        // nothing to cut, so the content kept the rule.
        std::u16string content = edit->GetTextW();
        ASSERT_EQ(edit->Display().toStdU16String(), content) << "step " << step;
        ASSERT_FALSE(rule.Fit(std::u16string(), content)) << "step " << step;
        // About one step in fifty empties the edit, so the mix also runs from a nearly empty text
        // and not only at the limit.
        if (pick(50) == 0)
            edit->SetWindowText("");
    }
}

TEST_F(Utf8EditTest, LoweringTheMaximumCutsAtOnce)
{
    edit->SetWindowText(std::string(120, 'x'));
    // The caret stands beyond the coming cut and has to be pulled back to 50 with it.
    edit->SetSel(120, 120);
    edit->SetMaxLength(50);
    EXPECT_EQ(edit->GetWindowText(), std::string(50, 'x'));
    EXPECT_EQ(edit->Display(), QString(50, u'x'));
    EXPECT_EQ(edit->SelEnd(), 50);

    edit->SetCalcMode(CALC_GSMUCS2);
    // Exact fit: one header byte and 5 x 2 bytes make 11, so the blank after the fifth letter is
    // already too much.
    edit->SetMaxLength(11);
    edit->SetWindowText("Ölçek Ωmega");
    EXPECT_EQ(edit->GetWindowText(), "Ölçek") << "UCS2 name: header byte and two bytes each";
}

TEST_F(Utf8EditTest, TextInterfaceAndTheNoNameText)
{
    edit->SetWindowText("line one\nline two");
    EXPECT_EQ(edit->GetWindowTextLength(), 17);
    // The text has 17 bytes. With its terminator it needs 18, so the second buffer is one short
    // and gets an empty text instead of a cut one.
    char fits[18], tooSmall[17];
    EXPECT_EQ(edit->GetWindowText(fits, sizeof fits), 17);
    EXPECT_STREQ(fits, "line one\nline two");
    EXPECT_EQ(edit->GetWindowText(tooSmall, sizeof tooSmall), 0);
    EXPECT_STREQ(tooSmall, "");

    // Covers "one". The selection afterwards spans the inserted "1", from 5 to 6.
    edit->SetSel(5, 8);
    edit->ReplaceSel("1");
    EXPECT_EQ(edit->GetWindowText(), "line 1\nline two");
    EXPECT_EQ(edit->SelStart(), 5);
    EXPECT_EQ(edit->SelEnd(), 6);

    edit->SetWindowText("");
    edit->SetDisplayNoName(true);
    Focus(other);
    EXPECT_EQ(edit->Display(), "(No name)");
    EXPECT_EQ(edit->GetWindowText(), "");
    Focus(edit);
    EXPECT_EQ(edit->Display(), "");
    QTest::keyClicks(edit, "Bo");
    Focus(other);
    EXPECT_EQ(edit->Display(), "Bo");
}

} // namespace

namespace {

// Every edit in its modes, in one window, for review; and the property through
// which code that knows only Qt reads what the program would.
TEST_F(WidgetTest, EveryEditInItsModes)
{
    auto* form = new QFormLayout(&window);
    auto* masked = new CPvPhoneEdit(&window);
    masked->SetWindowText("**04*1234*5678*5678#");
    auto* named = new CPvPhoneEdit(&window);
    named->SetWindowText("+4930123456");
    named->SetPhoneName("Jonas Keller");
    auto* noName = new CPvPhoneEdit(&window);
    noName->SetWindowText("0301234");
    noName->SetPhoneName("");
    auto* exclude = new CPvExcludeEdit("\\/:*?\"<>|", &window);
    exclude->SetLimitText(24);
    exclude->SetWindowText("Holiday photo 2026");
    // 14 bytes are a header byte and six UCS2 characters, 13 in all; a seventh would need 15.
    auto* simName = new CUTF8Edit(CALC_GSMUCS2, 14, &window);
    simName->SetWindowText("Zoë Müller-Lüdenscheidt");
    auto* emptyName = new CUTF8Edit(CALC_UTF8, 255, &window);
    emptyName->SetDisplayNoName(true);
    auto* sms = new CUTF8Edit(CALC_SMS, 160, &window);
    sms->SetMultiLine(true);
    // The Chinese characters put the whole text under the 70-character limit. With both line ends
    // it has 59 characters, so it is not cut.
    sms->SetWindowText("Meet at 8 at the station.\nBring the tickets (€12 each).\n你好!");
    auto* memo = new CPvEdit(&window);
    memo->SetMultiLine(true);
    memo->SetWindowText("First line\r\nSecond line");
    form->addRow("Number (focused):", masked);
    form->addRow("Number, name mode:", named);
    form->addRow("Number, empty name:", noName);
    form->addRow("File name:", exclude);
    form->addRow("SIM name (14):", simName);
    form->addRow("Name, empty:", emptyName);
    form->addRow("SMS (160 septets):", sms);
    form->addRow("Memo:", memo);
    window.resize(420, 360);
    Activate();
    // The focus decides what the others show: the three edits with a name or without one display
    // it only while the focus is elsewhere.
    Focus(masked);
    // Selects the first hidden group, so the screenshot shows a selection over dashes.
    masked->SetSel(5, 9);
    Screenshot(&window, "PvLib-edits-modes");

    EXPECT_EQ(named->Display(), "Jonas Keller");
    EXPECT_EQ(noName->Display(), "(No name)");
    EXPECT_EQ(emptyName->Display(), "(No name)");
    EXPECT_EQ(simName->GetWindowText(), "Zoë Mü") << "ë needs UCS2: a header byte and two bytes a character";
    EXPECT_EQ(masked->property("windowText").toString(), "**04*1234*5678*5678#");
    EXPECT_EQ(emptyName->property("windowText").toString(), "");
    // Setting goes through the edit's filter as well, which drops the 'x', and the name stays on
    // display.
    named->setProperty("windowText", QStringLiteral("0301234x"));
    EXPECT_EQ(named->GetWindowText(), "0301234");
    // The dialogs' text exchange reads and sets what an edit holds, not what it shows.
    EXPECT_EQ(ui::ControlText(named), "0301234");
    EXPECT_EQ(ui::ControlText(masked), "**04*1234*5678*5678#");
    EXPECT_EQ(named->toPlainText(), "Jonas Keller") << "the name is what the field shows";
    EXPECT_EQ(ui::ControlText(emptyName), "");
    ui::SetControlText(named, QStringLiteral("0309876x"));
    EXPECT_EQ(named->GetWindowText(), "0309876") << "set through the edit's own rules";
    // The list names its element type because the pointers are of different classes and a plain
    // braced list could not deduce a common one.
    for (PvEditControl* edit : std::initializer_list<PvEditControl*>{masked, exclude, simName, sms})
        EXPECT_GE(edit->height(), edit->fontMetrics().height()) << "no edit is lower than its text";
}

} // namespace
