// The address-book exchange: the number test that allows a copy, the address
// book file, and the dialog driven as a user would with the real local store,
// the simulated handset's phone and SIM, and real vCard files.
#include "PvImportExport/IEWabDlg.h"
#include "PvImportExport/WabExchange.h"
#include "PvImportExport/WabObj.h"

#include "Platform/Contacts/ContactStore.h"
#include "Platform/Ui/Screenshots.h"
#include "Platform/Ui/tests/SampleSupport.h"
#include "Platform/Win/Settings.h"
#include "PvData/Document.h"
#include "PvData/tests/DataFixture.h"
#include "Resources/TextIds.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

namespace {

using namespace ieids;
using test::DataEnvironment;
using test::Listed;
using test::TempDir;

// Fills the five number fields of a row in the order mobile, home, office, fax, other. The name is
// fixed and the last three fields stay empty, so only the numbers can decide the test.
wabexchange::Row Numbers(const std::string& mobile, const std::string& home = "", const std::string& office = "",
                         const std::string& fax = "", const std::string& other = "")
{
    return {"Name", mobile, home, office, fax, other, "", "", ""};
}

// Empty number fields are skipped, but at least one must be filled and one bad number spoils the
// row: "0170" passes alone and fails together with "030-1" because of the dash. Star, hash, plus
// and P count as dialable, as "*31#+49P1" shows.
TEST(WabNumberTest, OneNumberIsEnoughAndEveryNumberMustBeDialable)
{
    struct Case {
        const char* what;
        wabexchange::Row row;
        bool passes;
    } const cases[] = {
        {"mobile only", Numbers("0170123"), true},
        {"home only", Numbers("", "0301"), true},
        {"other only, with codes", Numbers("", "", "", "", "*31#+49P1"), true},
        {"no number at all", Numbers(""), false},
        {"a blank in a number", Numbers("0170 123"), false},
        {"a good and a bad number", Numbers("0170", "", "030-1"), false},
        {"letters", Numbers("", "", "", "call"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wabexchange::PassesNumberTest(c.row), c.passes) << c.what;
}

// Four cards, of which three are persons. The group between them must be left out of lists yet
// stay in the file, so counts differ by one between the two. The persons are not in alphabetical
// order, which makes sorting visible, and Mail Only has no number, so it cannot be copied.
const std::string kBook =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u-1\r\nFN:Zelda Zahn\r\nTEL;TYPE=CELL:0170111\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:g-1\r\nKIND:group\r\nFN:Friends\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u-2\r\nFN:Anna Katharina Beispiel\r\n"
    "TEL;TYPE=CELL:0171\r\nTEL;TYPE=HOME:0302\r\nTEL;TYPE=WORK:0303\r\nTEL;TYPE=WORK,FAX:0304\r\n"
    "TEL;TYPE=OTHER:0305\r\nEMAIL:anna@example.org\r\nURL:https://example.org\r\nNOTE:a memo\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u-3\r\nFN:Mail Only\r\nEMAIL:mail@example.org\r\nEND:VCARD\r\n";

// Tells three outcomes apart: a missing file counts as opened and empty, a file without any card
// is opened but not read, and a folder is not opened at all.
TEST(WabObjTest, AFileIsOpenedReadAndWrittenWhole)
{
    TempDir dir;
    const std::string path = (dir / "book.vcf").string();
    {
        CWabObj missing(path);   // a new file: an empty address book
        EXPECT_FALSE(missing.NotOpened());
        // With true as the first argument only name and mobile are written, so the address and the
        // home number given here must not turn up in the file.
        EXPECT_TRUE(missing.AddNewEntry(true, "Only Name", "x@example.org", "0170", "0301", "", "", "", "", ""));
    }
    std::vector<contacts::Contact> read;
    // Reads the file without CWabObj, so the check rests on what reached the disk and not on what
    // the object remembers.
    ASSERT_TRUE(contacts::ReadAddressBook(path, read));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].name, "Only Name");
    EXPECT_EQ(read[0].mobile, "0170");
    EXPECT_TRUE(read[0].email.empty()) << "name and mobile only";

    TempDir::writeFile(path, kBook);
    CWabObj book(path);
    std::vector<const contacts::Contact*> rows;
    // The vector receives pointers to the contacts, not copies.
    book.LoadWABContents(rows);
    ASSERT_EQ(rows.size(), 3u) << "the group is no person";
    EXPECT_EQ(rows[1]->name, "Anna Katharina Beispiel");

    TempDir::writeFile(dir / "text.vcf", "just some text\n");
    EXPECT_TRUE(CWabObj((dir / "text.vcf").string()).NotRead());
    EXPECT_TRUE(CWabObj(dir.path().string()).NotOpened()) << "a folder";

    // A book whose folder is gone cannot be written: told, nothing kept.
    CWabObj nowhere((dir / "gone" / "book.vcf").string());
    EXPECT_FALSE(nowhere.AddNewEntry(false, "A", "", "1", "", "", "", "", "", ""));
    // The vector still holds three rows from the book above. That it ends up empty shows both that
    // loading replaces its content and that the contact whose write failed was not kept.
    nowhere.LoadWABContents(rows);
    EXPECT_TRUE(rows.empty());
}

// The dialog with the handset online, the real local store and the address
// book file in a test folder chosen in the settings.
class WabDialog : public test::DataPhone {
protected:
    // The settings are redirected into the test's folder before the address book path is stored,
    // so the path lands there and not in the usual settings. If an assertion fails here, Google
    // Test skips the test body but still runs TearDown.
    void SetUp() override
    {
        test::DataPhone::SetUp();
        store_ = std::make_unique<test::RealStore>();
        ASSERT_TRUE(store_->opened());
        CSettings::Instance().Reload((store_->dir / "settings.conf").string());
        ASSERT_TRUE(CWabObj::SetAddressBookFile(bookPath()));
        for (CPvCollection* c : DataEnvironment::collections())
            ASSERT_TRUE(c->Load(STORAGE_ALL, observer_));
        // A dialog created while this flag is off starts with phone and SIM disabled, so it must
        // be set before the tests create theirs.
        CPvDialog::SetOnlineFlag(true);
    }
    // Undoes SetUp roughly backwards. The online flag, the collections and the settings are shared
    // by the whole process and would otherwise leak into the next test. The dialogs are locals of
    // the test bodies and are gone by now.
    void TearDown() override
    {
        CPvDialog::SetOnlineFlag(false);
        DataEnvironment::reset();
        store_.reset();
        CSettings::Instance().Reload();
        test::DataPhone::TearDown();
    }

    // Needs store_, so it works only between SetUp and TearDown. No file exists there until a test
    // writes one, and the dialog then starts with an empty book.
    std::string bookPath() const { return (store_->dir / "book.vcf").string(); }

    // Reads the file from disk and includes groups, so it can return more contacts than the dialog
    // lists.
    std::vector<contacts::Contact> bookContacts() const
    {
        std::vector<contacts::Contact> read;
        EXPECT_TRUE(contacts::ReadAddressBook(bookPath(), read));
        return read;
    }

    // The raw pointer is taken before Save, which gets the unique_ptr by reference and may empty
    // it. The returned pointer owns nothing.
    static CPhonebookItem* entry(STORAGE store, const std::string& name, const std::string& mobile)
    {
        auto item = std::make_unique<CPhonebookItem>(store);
        item->SetName(name);
        item->SetPhone(mobile, -1);
        CPhonebookItem* raw = item.get();
        EXPECT_TRUE(CPvItem::Save(item)) << name;
        return raw;
    }

    static QTreeWidget* list(CIEWabDlg& d, UINT id) { return d.Item<QTreeWidget>(id); }
    // Reads the rows from top to bottom as they are shown, so a result also tells how the list is
    // sorted.
    static std::vector<std::string> column(CIEWabDlg& d, UINT id, int c = 0)
    {
        std::vector<std::string> out;
        for (int i = 0; i < list(d, id)->topLevelItemCount(); ++i)
            out.push_back(list(d, id)->topLevelItem(i)->text(c).toStdString());
        return out;
    }
    // Clicks the first row whose first column equals the name. The row is scrolled into view
    // first, because a click outside the visible area would miss it, and visualItemRect gives
    // viewport coordinates, so the click goes to the viewport. An unknown name is recorded as a
    // failure, but the calling test runs on.
    static void clickRow(CIEWabDlg& d, UINT id, const std::string& name)
    {
        QTreeWidget* l = list(d, id);
        for (int i = 0; i < l->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = l->topLevelItem(i);
            if (item->text(0).toStdString() == name) {
                l->scrollToItem(item);
                QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(item).center());
                return;
            }
        }
        ADD_FAILURE() << "no row " << name;
    }
    // Sends a real mouse click, which a disabled button ignores, so a copy that the dialog forbids
    // does not happen here either.
    static void click(CIEWabDlg& d, UINT id) { QTest::mouseClick(d.GetDlgItem(id), Qt::LeftButton); }
    static bool enabled(CIEWabDlg& d, UINT id) { return d.GetDlgItem(id)->isEnabled(); }

    CPvDoc document_;
    std::unique_ptr<test::RealStore> store_;
    test::FakeObserver observer_;
};

TEST_F(WabDialog, EntriesGoIntoTheAddressBookFileAndShowThere)
{
    TempDir::writeFile(bookPath(), kBook);
    entry(STORAGE_PC, "Mobile Only", "0170999");
    // A blank name is shown as "(No name)", which sorts before the letters.
    entry(STORAGE_PC, "", "0170888");
    CIEWabDlg dialog;
    dialog.SetDocument(&document_);
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(dialog.Item<QLineEdit>(IDC_WAB_FILE)->text().toStdString(), bookPath());
    EXPECT_EQ(column(dialog, IDC_WAB_BOOK_LIST), (std::vector<std::string>{"Anna Katharina Beispiel", "Mail Only", "Zelda Zahn"}));
    EXPECT_EQ(column(dialog, IDC_WAB_PV_LIST), (std::vector<std::string>{"(No name)", "Mobile Only"}));
    // Nothing is selected yet, so neither direction can be copied. Selecting a row enables just
    // the button that leads away from its list.
    EXPECT_FALSE(enabled(dialog, IDC_WAB_TO_BOOK));
    EXPECT_FALSE(enabled(dialog, IDC_WAB_TO_PV));

    // A mobile number alone passes the number test.
    clickRow(dialog, IDC_WAB_PV_LIST, "Mobile Only");
    EXPECT_TRUE(enabled(dialog, IDC_WAB_TO_BOOK));
    EXPECT_FALSE(enabled(dialog, IDC_WAB_TO_PV));
    click(dialog, IDC_WAB_TO_BOOK);
    clickRow(dialog, IDC_WAB_PV_LIST, "(No name)");
    click(dialog, IDC_WAB_TO_BOOK);
    EXPECT_TRUE(env().boxes.empty());
    EXPECT_EQ(column(dialog, IDC_WAB_BOOK_LIST).size(), 5u);

    auto read = bookContacts();
    // The four cards of kBook plus the two copies. New entries are appended, hence the indexes 4
    // and 5, while the list on screen shows five.
    ASSERT_EQ(read.size(), 6u);   // the group stays in the file
    EXPECT_EQ(read[4].name, "Mobile Only");
    EXPECT_EQ(read[4].mobile, "0170999");
    // The placeholder shown in the list is written as the contact's name; the blank is not carried
    // over.
    EXPECT_EQ(read[5].name, "(No name)");

    // A contact without any number cannot be copied.
    clickRow(dialog, IDC_WAB_BOOK_LIST, "Mail Only");
    EXPECT_FALSE(enabled(dialog, IDC_WAB_TO_PV));
    EXPECT_FALSE(enabled(dialog, IDC_WAB_TO_BOOK));

    // A header click sorts by that column, a second one the other way round.
    QHeaderView* header = list(dialog, IDC_WAB_BOOK_LIST)->header();
    // A point 5 pixels inside the first column and halfway down the header, clear of the column's
    // right edge, where a press would start resizing.
    const QPoint name(header->sectionViewportPosition(0) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, name);
    // The list starts in ascending order, so the first click turns it round and the second one
    // brings "(No name)" back to the top.
    EXPECT_EQ(column(dialog, IDC_WAB_BOOK_LIST).front(), "Zelda Zahn");
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, name);
    EXPECT_EQ(column(dialog, IDC_WAB_BOOK_LIST).front(), "(No name)");
}

// Copies from the same book into each of the three stores in turn. Choosing a store also switches
// the list beside the book to that store's entries.
TEST_F(WabDialog, ContactsGoIntoThePcThePhoneAndTheSimByTheStoresRules)
{
    TempDir::writeFile(bookPath(), kBook);
    CIEWabDlg dialog;
    dialog.SetDocument(&document_);
    ASSERT_TRUE(dialog.Create());

    // Into the PC store: all nine fields.
    clickRow(dialog, IDC_WAB_BOOK_LIST, "Anna Katharina Beispiel");
    ASSERT_TRUE(enabled(dialog, IDC_WAB_TO_PV));
    click(dialog, IDC_WAB_TO_PV);
    EXPECT_EQ(column(dialog, IDC_WAB_PV_LIST), std::vector<std::string>{"Anna Katharina Beispiel"});

    // Into the SIM: one entry per number, names cut to the SIM's length.
    click(dialog, IDC_WAB_SIM);
    EXPECT_TRUE(column(dialog, IDC_WAB_PV_LIST).empty());
    clickRow(dialog, IDC_WAB_BOOK_LIST, "Anna Katharina Beispiel");
    click(dialog, IDC_WAB_TO_PV);
    auto sim = Listed<CPhonebookItem>(CPhonebook::Instance(), STORAGE_SIM);
    // Anna has five numbers, 0171 and 0302 to 0305, and each becomes an entry of its own. Her name
    // of 23 characters arrives as its first 14.
    ASSERT_EQ(sim.size(), 5u);
    EXPECT_EQ(sim[0]->GetName(), "Anna Katharina");
    EXPECT_EQ(sim[0]->GetPhone(), "0171");
    EXPECT_EQ(sim[4]->GetPhone(), "0305");
    EXPECT_EQ(column(dialog, IDC_WAB_PV_LIST).size(), 5u);

    // Into the phone: without the URL.
    click(dialog, IDC_WAB_PHONE);
    clickRow(dialog, IDC_WAB_BOOK_LIST, "Zelda Zahn");
    click(dialog, IDC_WAB_TO_PV);
    auto phone = Listed<CPhonebookItem>(CPhonebook::Instance(), STORAGE_PHONE);
    ASSERT_EQ(phone.size(), 1u);
    EXPECT_EQ(phone[0]->GetPhone(), "0170111");
    EXPECT_TRUE(env().boxes.empty());

    // The PC entry as the file holds it after a restart.
    ASSERT_TRUE(store_->reopen());
    ASSERT_TRUE(CPhonebook::Instance().Load(STORAGE_PC, observer_));
    auto pc = Listed<CPhonebookItem>(CPhonebook::Instance(), STORAGE_PC);
    ASSERT_EQ(pc.size(), 1u);
    EXPECT_EQ(pc[0]->GetHome(), "0302");
    EXPECT_EQ(pc[0]->GetOffice(), "0303");
    EXPECT_EQ(pc[0]->GetFax(), "0304");
    EXPECT_EQ(pc[0]->GetOther(), "0305");
    EXPECT_EQ(pc[0]->GetEmail(), "anna@example.org");
    EXPECT_EQ(pc[0]->GetURL(), "https://example.org");
    EXPECT_EQ(pc[0]->GetMemo(), "a memo");
}

TEST_F(WabDialog, OfflineLeavesThePcStoreOnly)
{
    entry(STORAGE_PC, "Pia", "0301");
    entry(STORAGE_SIM, "Sven", "0170");
    // The flag is turned off only for the first dialog, whose block ends before the flag is set
    // again. The second dialog then starts online and goes offline while it is open.
    CPvDialog::SetOnlineFlag(false);
    {
        CIEWabDlg dialog;
        ASSERT_TRUE(dialog.Create());
        EXPECT_FALSE(enabled(dialog, IDC_WAB_PHONE));
        EXPECT_FALSE(enabled(dialog, IDC_WAB_SIM));
        EXPECT_TRUE(dialog.IsDlgButtonChecked(IDC_WAB_PC));
    }
    CPvDialog::SetOnlineFlag(true);
    CIEWabDlg dialog;
    ASSERT_TRUE(dialog.Create());
    click(dialog, IDC_WAB_SIM);
    EXPECT_EQ(column(dialog, IDC_WAB_PV_LIST), std::vector<std::string>{"Sven"});
    // SendMessage returns only after the window has handled the message, so the result can be
    // checked at once. Going offline while the SIM is shown moves the choice back to the PC store
    // and refills the list: Sven goes, Pia comes. Going online again enables the SIM button.
    SendMessage(dialog.GetSafeHwnd(), WM_OFFLINE, 0, 0);
    EXPECT_FALSE(enabled(dialog, IDC_WAB_SIM));
    EXPECT_TRUE(dialog.IsDlgButtonChecked(IDC_WAB_PC));
    EXPECT_EQ(column(dialog, IDC_WAB_PV_LIST), std::vector<std::string>{"Pia"});
    SendMessage(dialog.GetSafeHwnd(), WM_ONLINE, 0, 0);
    EXPECT_TRUE(enabled(dialog, IDC_WAB_SIM));
}

TEST_F(WabDialog, AnotherFileIsChosenAndABadOneIsTold)
{
    const std::string other = (store_->dir / "other.vcf").string();
    TempDir::writeFile(other, kBook);
    // The file exists but holds no card. The dialog is still created, with one box and an empty
    // list.
    TempDir::writeFile(bookPath(), "no card here\n");
    CIEWabDlg dialog;
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(env().boxes, std::vector<std::string>{DataEnvironment::text(textid::IDS_WAB_NOT_READ)});
    EXPECT_TRUE(column(dialog, IDC_WAB_BOOK_LIST).empty());

    // Must be set up before the click, which does not return until the modal file chooser has
    // closed. The accept is queued so that it runs from the chooser's own event loop, after this
    // callback has returned.
    test::WhenModalOpens([&](QWidget* window) {
        auto* chooser = qobject_cast<QFileDialog*>(window);
        ASSERT_NE(chooser, nullptr);
        chooser->selectFile(QString::fromStdString(other));
        QMetaObject::invokeMethod(chooser, "accept", Qt::QueuedConnection);
    });
    click(dialog, IDC_WAB_CHOOSE);
    EXPECT_EQ(dialog.Item<QLineEdit>(IDC_WAB_FILE)->text().toStdString(), other);
    EXPECT_EQ(column(dialog, IDC_WAB_BOOK_LIST).size(), 3u);
    EXPECT_EQ(CWabObj::AddressBookFile(), other) << "kept in the settings";

    // A folder is no address book: told, the open one stays.
    env().boxes.clear();
    EXPECT_FALSE(dialog.OpenAddressBook(store_->dir.path().string()));
    EXPECT_EQ(env().boxes, std::vector<std::string>{DataEnvironment::text(textid::IDS_WAB_NOT_OPENED)});
    EXPECT_EQ(column(dialog, IDC_WAB_BOOK_LIST).size(), 3u);
}

TEST_F(WabDialog, AFailedWriteIntoTheAddressBookIsTold)
{
    entry(STORAGE_PC, "Pia", "0301");
    // A path in a folder that does not exist is accepted as a setting, and the dialog opens on it
    // as an empty book. Only the write fails.
    ASSERT_TRUE(CWabObj::SetAddressBookFile((store_->dir / "gone" / "book.vcf").string()));
    CIEWabDlg dialog;
    ASSERT_TRUE(dialog.Create());
    clickRow(dialog, IDC_WAB_PV_LIST, "Pia");
    click(dialog, IDC_WAB_TO_BOOK);
    // Comparing the whole list of boxes also shows that opening the dialog had nothing to report.
    EXPECT_EQ(env().boxes, std::vector<std::string>{DataEnvironment::text(textid::IDS_WAB_NOT_WRITTEN)});
    EXPECT_TRUE(column(dialog, IDC_WAB_BOOK_LIST).empty());
}

TEST_F(WabDialog, TheWindowShowsEveryTextWhole)
{
    TempDir::writeFile(bookPath(), kBook);
    entry(STORAGE_PC, "Pia Beispiel", "0301");
    entry(STORAGE_PC, "Max Mustermann", "0170123");
    CIEWabDlg dialog;
    ASSERT_TRUE(dialog.Create());
    // Unlike the other tests this one shows the window, and it then lets events run for a moment
    // so that layout and painting are done before the texts are measured and the picture is taken.
    dialog.show();
    clickRow(dialog, IDC_WAB_PV_LIST, "Pia Beispiel");
    test::pumpFor(std::chrono::milliseconds(20));
    std::string why;
    EXPECT_TRUE(test::LaidOutCleanly(dialog, &why)) << why;
    ui::SaveScreenshot(dialog, "PvImportExport-address-book");
}

} // namespace
