// Dialogs from templates: layout, ids, notifications, data exchange, modal runs,
// idle updates and the message layer, on the offscreen platform.
#include "Platform/Ui/DataExchange.h"
#include "Platform/Ui/Dialog.h"
#include "Platform/Ui/Idle.h"
#include "Platform/Ui/Screenshots.h"
#include "Platform/Ui/tests/SampleIds.h"
#include "Platform/Ui/tests/SampleSupport.h"
#include "Platform/Win/MessageBox.h"
#include "Resources/TextIds.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <vector>

namespace {

using namespace sample;

// Records the message boxes and answers them with their default.
class MessageBoxes {
public:
    MessageBoxes()
    {
        // The lambda holds this, so the object must stay where it is while installed, and the
        // destructor has to put the previous handler back. It answers IDOK whatever buttons the
        // box has.
        m_previous = SetMessageBoxHandler([this](HWND, const std::string& text, const std::string& caption, UINT type) {
            texts.push_back(text);
            captions.push_back(caption);
            types.push_back(type);
            return IDOK;
        });
    }
    ~MessageBoxes() { SetMessageBoxHandler(m_previous); }
    std::vector<std::string> texts, captions;
    std::vector<UINT> types;

private:
    MessageBoxHandler m_previous;
};

// The contact sample with members for every kind of exchange.
class ContactDialog : public ui::CDialog {
public:
    ContactDialog() : CDialog(IDD_CONTACT) {}
    std::string name = "Ada";
    int number = 42;
    int favourite = 1;
    int store = 1;
    int kind = 0;

protected:
    // The entries go in before the base call, which moves the members into the controls: an empty
    // combo box has no index for kind to select.
    BOOL OnInitDialog() override
    {
        auto* kinds = Item<QComboBox>(IDC_KIND);
        kinds->addItems({"Mobile", "Home", "Office"});
        return CDialog::OnInitDialog();
    }
    // One list serves both directions: members to controls when the window is made, controls to
    // members on UpdateData(true) or OK. The order matters when a field fails, since the exchange
    // stops there.
    void DoDataExchange(ui::CDataExchange* pDX) override
    {
        DDX_Text(pDX, IDC_NAME, name);
        DDX_Text(pDX, IDC_NUMBER, number);
        DDX_Check(pDX, IDC_FAVOURITE, favourite);
        // Names the first radio of the group; store is the position within it: 0 for IDC_PC, 1 for
        // IDC_PHONE, 2 for IDC_SIM.
        DDX_Radio(pDX, IDC_PC, store);
        DDX_CBIndex(pDX, IDC_KIND, kind);
    }
};

// Maps to window coordinates, so controls with different parents can be compared. An id that is
// not found gives a null rectangle, with left 0 and right -1.
QRect RectIn(QWidget& window, UINT id)
{
    QWidget* w = window.findChild<QWidget*>(ui::ControlObjectName(id));
    return w ? QRect(w->mapTo(&window, QPoint(0, 0)), w->size()) : QRect();
}

TEST(DialogTest, TemplateControlsSitWhereTheLayoutPutsThemInBothLanguages)
{
    for (auto language : {test::SampleLanguage::English, test::SampleLanguage::German}) {
        // Declared before the dialog, so the dialog is destroyed first and the library stays
        // loaded for as long as the dialog needs its texts.
        test::SampleLibrary library(language);
        ContactDialog dialog;
        ASSERT_TRUE(dialog.Create());
        // Lets pending layout events run; before that the rectangles may not be final.
        QCoreApplication::processEvents();
        std::string why;
        EXPECT_TRUE(test::LaidOutCleanly(dialog, &why)) << why;
        const QRect nameLabel = RectIn(dialog, IDC_NAME_LABEL), name = RectIn(dialog, IDC_NAME);
        const QRect numberLabel = RectIn(dialog, IDC_NUMBER_LABEL), number = RectIn(dialog, IDC_NUMBER);
        EXPECT_EQ(nameLabel.left(), numberLabel.left());
        EXPECT_LT(nameLabel.right(), name.left()) << "the label stands left of its edit";
        EXPECT_EQ(name.left(), number.left()) << "the grid lines the edits up";
        EXPECT_LT(name.bottom(), number.top());
        const QRect ok = RectIn(dialog, IDOK), cancel = RectIn(dialog, IDCANCEL);
        EXPECT_EQ(ok.top(), cancel.top());
        EXPECT_LT(ok.right(), cancel.left());
        EXPECT_GT(ok.top(), RectIn(dialog, IDC_ENTRIES).bottom()) << "the buttons come last";
        // Short captions such as OK still get a button at least twelve average characters wide.
        EXPECT_GE(ok.width(), QFontMetrics(dialog.font()).averageCharWidth() * 12);
        EXPECT_EQ(dialog.GetWindowText(), language == test::SampleLanguage::English ? "New phonebook entry"
                                                                                       : "Neuer Telefonbucheintrag");
        ui::SaveScreenshot(dialog, language == test::SampleLanguage::English ? "PlatformUi-template-English"
                                                                              : "PlatformUi-template-German");
        dialog.DestroyWindow();
    }
}

TEST(DialogTest, ControlsAreFoundByIdAndKeepTheirTemplateStyle)
{
    test::SampleLibrary library;
    ContactDialog dialog;
    EXPECT_EQ(dialog.GetDlgItem(IDC_NAME), nullptr) << "no controls before the window exists";
    EXPECT_EQ(dialog.GetSafeHwnd(), NULL_HWND);
    ASSERT_TRUE(dialog.Create());
    ASSERT_NE(dialog.Item<QLineEdit>(IDC_NAME), nullptr);
    EXPECT_EQ(dialog.GetDlgCtrlID(dialog.GetDlgItem(IDC_NAME)), IDC_NAME);
    EXPECT_EQ(dialog.Item<QPushButton>(IDC_NAME), nullptr) << "the id names an edit";
    EXPECT_EQ(dialog.GetDlgItem(12345), nullptr);
    EXPECT_TRUE(dialog.Item<QPushButton>(IDOK)->isDefault());
    EXPECT_FALSE(dialog.Item<QPushButton>(IDCANCEL)->isDefault());
    EXPECT_FALSE(dialog.Item<QComboBox>(IDC_KIND)->isEditable()) << "a drop-down list";
    auto* number = dialog.Item<QLineEdit>(IDC_NUMBER);
    number->clear();
    // Typed as keys, because setText would bypass a validator: a and b are refused, which leaves
    // 1, 2 and 3.
    QTest::keyClicks(number, "12ab3");
    EXPECT_EQ(number->text(), "123") << "a number field takes digits only";
    // Asked with the middle radio, the lookup still has to return the whole group in template
    // order.
    const std::vector<UINT> radios = dialog.Controls().RadioGroupIds(IDC_PHONE);
    EXPECT_EQ(radios, (std::vector<UINT>{IDC_PC, IDC_PHONE, IDC_SIM}));
    EXPECT_TRUE(IsWindow(dialog.GetSafeHwnd()));
    // Copied while the window lives, so the same handle can be tested after the window is gone.
    const HWND hWnd = dialog.GetSafeHwnd();
    dialog.DestroyWindow();
    EXPECT_FALSE(IsWindow(hWnd));
    EXPECT_EQ(dialog.GetDlgItem(IDC_NAME), nullptr);
}

TEST(DialogTest, MissingOrBrokenTemplatesFailTheRun)
{
    test::SampleLibrary library;
    ui::CDialog missing(61000);
    // -1 stands apart from IDOK and IDCANCEL, so a caller can tell a dialog that never ran from
    // one the user cancelled.
    EXPECT_EQ(missing.DoModal(), -1);
    ui::CDialog broken(IDD_BROKEN);
    EXPECT_EQ(broken.DoModal(), -1);
    // The broken template must leave no half-built set of controls behind.
    EXPECT_EQ(broken.GetDlgItem(IDC_ANSWER), nullptr);
}

TEST(DialogTest, ADeliverablesOwnTemplateIsFoundAfterTheLanguageLibrarys)
{
    test::SampleLibrary library;
    // Static, because the registration receives a pointer and outlasts this test's scope.
    static const RES_DIALOG_ITEM kOwn[] = {
        {61500, RES_ITEM_DIALOG, 0, 0, 0, 0, 20, 0, 0, 0, 0},
        {0, RES_ITEM_VBOX, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {61501, RES_ITEM_PROGRESS, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {IDCANCEL, RES_ITEM_BUTTON, 0, 0, 0, 0, 0, 0, textid::IDS_BUTTON_CANCEL, 0, 0},
        {0, RES_ITEM_END, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        // The language library's own template of this id wins.
        {IDD_QUESTION, RES_ITEM_DIALOG, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0, RES_ITEM_VBOX, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0, RES_ITEM_END, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    // The 8 is the number of rows in kOwn: five for template 61500, its end row included, and
    // three for the second IDD_QUESTION.
    static const RES_TABLES kModule = {sizeof(RES_TABLES), 0, nullptr, 0, kOwn, 8, nullptr, 0, nullptr, 0};
    ui::RegisterModuleResources(&kModule);
    ui::CDialog own(61500);
    ASSERT_TRUE(own.Create());
    EXPECT_NE(own.Item<QProgressBar>(61501), nullptr);
    EXPECT_EQ(own.GetDlgItemText(IDCANCEL), "Cancel") << "its texts still come from the language library";
    ui::CDialog question(IDD_QUESTION);
    ASSERT_TRUE(question.Create());
    // The module's IDD_QUESTION has no controls, so finding IDC_ANSWER shows that the language
    // library's template was used.
    EXPECT_NE(question.GetDlgItem(IDC_ANSWER), nullptr);
}

TEST(DialogTest, NotificationsReachTheirHandlersById)
{
    test::SampleLibrary library;
    ContactDialog dialog;
    std::vector<std::string> seen;
    // Handlers are registered by id before the controls exist; Create has to connect them.
    dialog.OnClicked(IDC_FAVOURITE, [&] { seen.push_back("favourite clicked"); });
    dialog.OnChanged(IDC_NAME, [&] { seen.push_back("name changed"); });
    dialog.OnSelChange(IDC_KIND, [&] { seen.push_back("kind chosen"); });
    dialog.OnNotify(IDC_ENTRIES, ui::Notify::DoubleClicked,
                    [&](const ui::NotifyInfo& info) { seen.push_back("entry " + std::to_string(info.row)); });
    ASSERT_TRUE(dialog.Create());
    auto* entries = dialog.Item<QTreeWidget>(IDC_ENTRIES);
    entries->addTopLevelItem(new QTreeWidgetItem(QStringList{"first"}));
    entries->addTopLevelItem(new QTreeWidgetItem(QStringList{"second"}));
    // The item rectangles used for the clicks below need a window that has been shown and laid
    // out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    seen.clear(); // filling the fields from the members changed the name

    QTest::mouseClick(dialog.Item<QCheckBox>(IDC_FAVOURITE), Qt::LeftButton);
    QTest::keyClicks(dialog.Item<QLineEdit>(IDC_NAME), "B");
    dialog.Item<QComboBox>(IDC_KIND)->setCurrentIndex(1); // the program's choice is no notification
    // Qt sends activated for a user's choice and not for setCurrentIndex, so emitting it stands in
    // for picking an entry from the list.
    emit dialog.Item<QComboBox>(IDC_KIND)->activated(2);
    const QRect second = entries->visualItemRect(entries->topLevelItem(1));
    // The single click leaves no entry in seen, as just DoubleClicked has a handler for this list.
    // The double click then reports row 1, the second item counted from 0.
    QTest::mouseClick(entries->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(entries->viewport(), Qt::LeftButton, {}, second.center());
    // A WM_COMMAND through the message layer arrives as the control's own would.
    SendMessage(dialog.GetSafeHwnd(), WM_COMMAND, ui::MakeCommandWParam(IDC_FAVOURITE, ui::Notify::Clicked), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"favourite clicked", "name changed", "kind chosen", "entry 1",
                                              "favourite clicked"}));
}

TEST(DialogTest, DataMovesBetweenMembersAndControls)
{
    test::SampleLibrary library;
    ContactDialog dialog;
    // Set before Create, which fills the controls from the members; 2 selects the third radio and
    // 1 the second combo entry.
    dialog.store = 2;
    dialog.kind = 1;
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(dialog.GetDlgItemText(IDC_NAME), "Ada");
    EXPECT_EQ(dialog.GetDlgItemText(IDC_NUMBER), "42");
    EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_FAVOURITE), 1);
    EXPECT_EQ(dialog.GetCheckedRadioButton(IDC_PC), IDC_SIM);
    EXPECT_EQ(dialog.Item<QComboBox>(IDC_KIND)->currentIndex(), 1);

    dialog.SetDlgItemText(IDC_NAME, "Zoë Ünal");
    dialog.SetDlgItemText(IDC_NUMBER, "7");
    dialog.CheckDlgButton(IDC_FAVOURITE, 0);
    // A real click, so that Qt's own group handling has to release the SIM radio.
    QTest::mouseClick(dialog.Item<QRadioButton>(IDC_PC), Qt::LeftButton);
    EXPECT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(dialog.name, "Zoë Ünal");
    EXPECT_EQ(dialog.number, 7);
    EXPECT_EQ(dialog.favourite, 0);
    EXPECT_EQ(dialog.store, 0);
    // Asked with the last radio of the group this time; any member should lead to the same answer.
    EXPECT_EQ(dialog.GetCheckedRadioButton(IDC_SIM), IDC_PC) << "one radio of the group at a time";
}

TEST(DialogTest, AFieldWithoutANumberStopsTheExchangeAndTakesTheFocus)
{
    test::SampleLibrary library;
    MessageBoxes boxes;
    ContactDialog dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.activateWindow();
    dialog.SetDlgItemText(IDC_NUMBER, "");
    // Differs from the initial 42 and from 0, so a failed exchange that wrote to the member anyway
    // would show.
    dialog.number = 5;
    EXPECT_FALSE(dialog.UpdateData(true));
    EXPECT_EQ(dialog.number, 5);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Please enter a whole number.");
    EXPECT_EQ(boxes.captions[0], "Velmora Quillon");
    // Asks for the dialog's own focus widget, which Qt keeps even when the window is not the
    // active one.
    EXPECT_EQ(dialog.focusWidget(), dialog.GetDlgItem(IDC_NUMBER));
}

TEST(DialogTest, ModalRunsEndWithTheResultGiven)
{
    test::SampleLibrary library;
    {
        ContactDialog dialog;
        // DoModal blocks, so the user's part is queued beforehand and runs inside its event loop.
        QTimer::singleShot(0, [&] {
            dialog.SetDlgItemText(IDC_NAME, "Grace");
            QTest::mouseClick(dialog.Item<QPushButton>(IDOK), Qt::LeftButton);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.name, "Grace") << "OK moved the fields to the members";
        EXPECT_FALSE(dialog.HasWindow());
    }
    {
        ContactDialog dialog;
        QTimer::singleShot(0, [&] {
            dialog.SetDlgItemText(IDC_NAME, "Lost");
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        // The edit held "Lost" when the dialog closed; the member still has its first value
        // because no exchange ran on Escape.
        EXPECT_EQ(dialog.name, "Ada") << "Cancel keeps the members";
    }
    {
        // A dialog that ends itself while it initialises never shows.
        struct Refusing : ContactDialog {
            BOOL OnInitDialog() override
            {
                // Ends the dialog before its window is shown; the TRUE returned afterwards must
                // not bring it up.
                EndDialog(IDCANCEL);
                return TRUE;
            }
        } dialog;
        bool shown = false;
        // Queued before DoModal, so it looks at the window from whichever event loop runs next.
        QTimer::singleShot(0, &dialog, [&] { shown = dialog.isVisible(); });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        // If DoModal returned without running an event loop, the queued look at the window happens
        // here.
        test::pumpFor(std::chrono::milliseconds(5));
        EXPECT_FALSE(shown);
    }
    {
        // WM_CLOSE posted to the window cancels it.
        ContactDialog dialog;
        // Read when the timer fires, since the dialog has no handle until DoModal has made the
        // window.
        QTimer::singleShot(0, [&] { PostMessage(dialog.GetSafeHwnd(), WM_CLOSE, 0, 0); });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
}

TEST(DialogTest, IdleUpdatesRunTheControlsUpdateHandlersOncePerBurst)
{
    test::SampleLibrary library;
    ContactDialog dialog;
    int runs = 0;
    dialog.OnUpdate(IDOK, [&](ui::CCmdUI& cmd) {
        ++runs;
        cmd.Enable(!dialog.GetDlgItemText(IDC_NAME).empty());
    });
    ASSERT_TRUE(dialog.Create());
    // Gives the idle update that follows Create time to run, so it is not counted in the burst
    // below.
    test::pumpFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(dialog.GetDlgItem(IDOK)->isEnabled());
    const int before = runs;
    dialog.Item<QLineEdit>(IDC_NAME)->setFocus();
    // Three backspaces for the three letters of "Ada", sent without pumping for idle time in
    // between.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(dialog.Item<QLineEdit>(IDC_NAME), Qt::Key_Backspace);
    test::pumpFor(std::chrono::milliseconds(20));
    EXPECT_FALSE(dialog.GetDlgItem(IDOK)->isEnabled()) << "the name is empty now";
    // Two leaves room for one more update from the focus change or late events; a run per event
    // would exceed it.
    EXPECT_LE(runs - before, 2) << "the burst of keys gives one idle update, not one per event";
    EXPECT_TRUE(dialog.GetDlgItem(IDCANCEL)->isEnabled()) << "a control without a handler stays as it is";
}

TEST(DialogTest, WindowMessagesReachTheDialogThroughItsHandle)
{
    test::SampleLibrary library;
    ContactDialog dialog;
    std::vector<std::pair<WPARAM, LPARAM>> seen;
    dialog.OnMessage(WM_USER + 1, [&](WPARAM w, LPARAM l) {
        seen.push_back({w, l});
        return LRESULT(7);
    });
    ASSERT_TRUE(dialog.Create());
    // Sent from the GUI thread itself, so the handler's 7 comes back without any pumping.
    EXPECT_EQ(SendMessage(dialog.GetSafeHwnd(), WM_USER + 1, 3, 4), 7);
    // A send from another thread waits for the GUI thread to answer. Joining before pumping would
    // therefore leave both waiting on each other; the pump has to come first.
    std::thread worker([&] { SendMessage(dialog.GetSafeHwnd(), WM_USER + 1, 5, 6); });
    // The handler runs on the GUI thread, as does this check, so seen needs no lock.
    ASSERT_TRUE(test::pumpUntil([&] { return seen.size() == 2; }));
    worker.join();
    EXPECT_EQ(seen[1], (std::pair<WPARAM, LPARAM>{5, 6}));
}

TEST(DialogTest, AHandlerThatThrowsIsReportedOnceAndTheDialogGoesOn)
{
    test::SampleLibrary library;
    MessageBoxes boxes;
    ContactDialog dialog;
    int clicks = 0;
    dialog.OnClicked(IDC_FAVOURITE, [&] {
        // Throws on the first click alone: two clicks counted with one box recorded show that the
        // connection survives the exception.
        if (++clicks == 1)
            throw std::runtime_error("The phone did not answer.");
    });
    ASSERT_TRUE(dialog.Create());
    QTest::mouseClick(dialog.Item<QCheckBox>(IDC_FAVOURITE), Qt::LeftButton);
    QTest::mouseClick(dialog.Item<QCheckBox>(IDC_FAVOURITE), Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "The phone did not answer.");
    EXPECT_EQ(boxes.types[0], MB_OK | MB_ICONERROR);
}

TEST(DialogTest, SubclassingPutsAControlOfTheDialogsOwnClassInPlace)
{
    test::SampleLibrary library;
    struct OwnButton : QPushButton {
        int paints = 0;
    };
    // The button is a member of the dialog, not a heap object, so Qt must not be its owner when
    // the window's children are deleted.
    struct Subclassing : ContactDialog {
        OwnButton own;
        BOOL OnInitDialog() override
        {
            // Done before the base initialisation, so the exchange and everything after it already
            // find the replacement under the id.
            EXPECT_TRUE(SubclassDlgItem(IDCANCEL, own));
            return ContactDialog::OnInitDialog();
        }
    } dialog;
    int clicked = 0;
    // Registered before the button is exchanged: handlers belong to the id, not to the widget that
    // first carried it.
    dialog.OnClicked(IDCANCEL, [&] { ++clicked; });
    ASSERT_TRUE(dialog.Create());
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.GetDlgItem(IDCANCEL), &dialog.own);
    EXPECT_EQ(dialog.own.text(), "Cancel");
    // RectIn searches by object name, so the position check that follows depends on the
    // replacement having taken over the name.
    EXPECT_EQ(dialog.own.objectName(), ui::ControlObjectName(IDCANCEL));
    EXPECT_LT(RectIn(dialog, IDOK).right(), RectIn(dialog, IDCANCEL).left()) << "in the old place in the layout";
    QTest::mouseClick(&dialog.own, Qt::LeftButton);
    EXPECT_EQ(clicked, 1);
    // In the tab order where the template put it: after OK.
    EXPECT_EQ(dialog.GetDlgItem(IDOK)->nextInFocusChain(), &dialog.own);
    // Destroyed explicitly, so the button can be examined afterwards while the dialog object still
    // exists.
    dialog.DestroyWindow();
    EXPECT_EQ(dialog.own.parent(), nullptr) << "the member outlives the window";
}

} // namespace
