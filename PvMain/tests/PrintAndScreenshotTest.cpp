// Pagination and printing of each view (to PDF, its first page turned into a
// PNG image by pdftoppm for review), and each view filled with a few hundred
// entries for its screenshot.
#include "PvMain/CallRecordsView.h"
#include "PvMain/OrganizerView.h"
#include "PvMain/PhoneBookView.h"
#include "PvMain/SMSView.h"
#include "ViewFixture.h"

#include "Resources/TextIds.h"
#include "VLMGSMAPI/Phonebook.h"
#include "tools/handset/CommandFamily.h"
#include "tools/handset/Handset.h"
#include "tools/sample-data/SampleData.h"

#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <array>

namespace {

using test::ViewEnvironment;
using test::ViewWindow;

// Generates predictable entries, shows them in the views and checks page counts, PDF output and
// screenshots. The Fill functions save PC items whose fields derive from a running index, so each
// run yields the same data. The Printouts tests load empty PC stores and then fill them, while the
// call record fixtures read their lists from the simulated handset. PrintToPdf prints a view and
// counts the pages in the resulting file, which the tests compare with the entry count divided by
// the entries per page, rounded up.
const char* const kFirst[] = {"Anna", "Ben", "Clara", "David", "Eva", "Felix", "Greta", "Hugo", "Ines", "Jonas",
                              "Katrin", "Lukas", "Mia", "Noah", "Olga", "Paul", "Rosa", "Simon", "Tina", "Uwe"};
const char* const kLast[] = {"Berg", "Keller", "Wolf", "Schmidt", "Nowak", "Lindner", "Hartmann", "Vogel",
                             "Brandt", "Fischer", "Krause", "Lorenz", "Meyer", "Roth", "Sommer"};

// Adding i / 20 shifts the last name on each pass through the first names. Index 0 gives Anna
// Berg, 20 gives Anna Hartmann and 60 gives Anna Schmidt, where plain i % 15 would already repeat
// Anna Berg. The sequence starts over at 100. The constants 20 and 15 must match the array
// lengths.
std::string Name(int i)
{
    return std::string(kFirst[i % 20]) + " " + kLast[(i / 20 + i) % 15];
}

// The index starts at 0 on each call, so a second call adds entries equal to the first ones, and
// the page tests count on these being kept as separate items. It returns void because ASSERT_TRUE
// needs that; a failed save ends the filling but not the calling test.
void FillPhonebook(int count)
{
    for (int i = 0; i < count; ++i) {
        auto e = std::make_unique<CPhonebookItem>(STORAGE_PC);
        // Leaves a few entries without a name, at indexes 5, 42, 79 and so on, so a large list
        // also shows nameless rows.
        e->SetName(i % 37 == 5 ? std::string() : Name(i));
        // The remainder is taken before the addition, so the last part keeps seven digits, from
        // 1000000 to 9999999. Index 1 gives 1007919.
        e->SetPhone("+49170" + std::to_string(1000000 + i * 7919 % 9000000), -1);
        if (i % 3 == 0)
            e->SetHome("030" + std::to_string(200000 + i), -1);
        if (i % 4 == 0)
            e->SetEmail("user" + std::to_string(i) + "@example.org");
        if (i % 9 == 0)
            e->SetMemo("Birthday in spring\nCall after six");
        ASSERT_TRUE(CPvItem::Save(e));
    }
}

void FillMessages(int count)
{
    const char* texts[] = {"See you tomorrow at the station.", "Running ten minutes late, sorry!",
                           "Can you bring the keys?\nThanks", "Meeting moved to 3 pm in room 204.",
                           "Happy birthday! Have a wonderful day."};
    for (int i = 0; i < count; ++i) {
        auto m = std::make_unique<CSMSItem>(STORAGE_PC);
        // Yields the type values 0 to 3 and 5 but not 4: index 4 gives 0, and indexes 5 and 11
        // give 5.
        m->SetType(static_cast<SMSTYPE>(i % 6 == 5 ? 5 : i % 4));
        m->SetPhone("+49151" + std::to_string(2000000 + i * 31), -1);
        m->SetMessage(texts[i % 5]);
        // Each part stays in its valid range for any index from 0 up, and a day of at most 28
        // exists in February too. Index 30 gives 3 July, 14:30:30.
        m->SetTime(COleDateTime(2026, 1 + i % 12, 1 + i % 28, 8 + i % 12, i % 60, (i * 7) % 60));
        ASSERT_TRUE(CPvItem::Save(m));
    }
}

void FillOrganizer(int count)
{
    for (int i = 0; i < count; ++i) {
        const COleDateTime date(2026, 1 + i % 12, 1 + i % 28, 9 + i % 9, (i * 5) % 60, 0);
        // Rotates through the four item types, so 240 entries make 60 of each.
        switch (i % 4) {
        case 0: {
            auto s = std::make_unique<CScheduleItem>(STORAGE_PC);
            s->SetDate(date);
            s->SetSubject("Meeting with " + Name(i));
            // Only multiples of 4 get here, so every second appointment has its alarm on: index 0
            // does, 4 does not, 8 does.
            s->SetAlarmFlag(i % 8 == 0);
            s->SetAlarmTime(date);
            s->SetMemo("Room " + std::to_string(100 + i % 50));
            ASSERT_TRUE(CPvItem::Save(s));
            break;
        }
        case 1: {
            auto a = std::make_unique<CAnniversaryItem>(STORAGE_PC);
            a->SetDate(date);
            a->SetSubject(Name(i) + "'s birthday");
            ASSERT_TRUE(CPvItem::Save(a));
            break;
        }
        case 2: {
            auto r = std::make_unique<CReservedCallItem>(STORAGE_PC);
            r->SetDate(date);
            // In this branch i % 4 is 2, so the test for an empty name holds at 2, 22, 42 and so
            // on, the same entries that get no number below.
            r->SetName(i % 10 == 2 ? std::string() : Name(i));
            r->SetPhone(i % 20 == 2 ? std::string() : "0301234" + std::to_string(i));
            ASSERT_TRUE(CPvItem::Save(r));
            break;
        }
        default: {
            auto t = std::make_unique<CToDoListItem>(STORAGE_PC);
            t->SetWriteDate(date);
            t->SetUntilDate(date);
            t->SetSubject("Pay the bill no. " + std::to_string(i));
            t->SetMemo("Before the end of the month");
            ASSERT_TRUE(CPvItem::Save(t));
            break;
        }
        }
    }
}

// Prints the view to a PDF file and turns its first page into a PNG image in
// the screenshots folder; the number of pages in the file.
int PrintToPdf(CPvListView& view, const std::string& name, const std::filesystem::path& folder)
{
    const QString pdf = QString::fromStdString((folder / (name + ".pdf")).string());
    {
        // The printer lives only in this block, so it is gone and the file complete before the
        // pages are counted.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        EXPECT_TRUE(view.Print(printer));
    }
    QFile file(pdf);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Counts the page objects by their type entry in the raw bytes. The character after /Page must
    // be a line end or a space, which keeps the page tree's /Type /Pages out of the count. This
    // relies on those entries standing uncompressed in the file.
    const int pages = static_cast<int>(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") +
                                       bytes.count("/Type /Page "));
    const QByteArray shots = qgetenv("QUILLON_SCREENSHOTS");
    // The image is made only when the environment variable names a folder, so the tests run
    // without pdftoppm otherwise. With -singlefile the tool adds .png but no page number to the
    // name.
    if (!shots.isEmpty()) {
        const QString out = QString::fromUtf8(shots) + "/" + QString::fromStdString(name);
        const int rc = QProcess::execute("pdftoppm", {"-png", "-r", "70", "-f", "1", "-l", "1", "-singlefile", pdf, out});
        EXPECT_EQ(rc, 0) << "pdftoppm (poppler-utils) turns the page into an image";
    }
    return pages;
}

class Printouts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(env.opened);
        test::LoadPcStores(observer);
    }
    ViewEnvironment env;
    test::QuietObserver observer;
};

// The views are opened before their entries are added, so this also checks that PageCount follows
// the store. With an empty store, Print must return false and tell the user. The printer is
// directed to a file, so no real device is involved.
TEST_F(Printouts, PagesPerViewAndNothingToPrint)
{
    ViewWindow<CPhoneBookView> book;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString((env.dir.path() / "none.pdf").string()));
    EXPECT_FALSE(book.view->Print(printer));
    EXPECT_EQ(env.boxes.Texts().back(), ViewEnvironment::Text(textid::IDS_PRINT_NOTHING));
    EXPECT_EQ(book.view->PageCount(), 0);

    // The cases build on each other and must run in this order: the second adds one entry to the
    // four of the first, and five entries at four a page need two pages.
    struct Case {
        const char* what;
        std::function<void()> add;
        std::function<int()> pages;
        int expected;
    } cases[] = {
        {"phonebook: 4 a page, 4 entries", [] { FillPhonebook(4); }, [&] { return book.view->PageCount(); }, 1},
        {"phonebook: a fifth entry", [] { FillPhonebook(1); }, [&] { return book.view->PageCount(); }, 2},
    };
    for (const Case& c : cases) {
        c.add();
        EXPECT_EQ(c.pages(), c.expected) << c.what;
    }
    ViewWindow<CSMSView> sms;
    FillMessages(5);
    EXPECT_EQ(sms.view->PageCount(), 1) << "messages: 5 a page";
    FillMessages(1);
    EXPECT_EQ(sms.view->PageCount(), 2);
    ViewWindow<COrganizerView> org;
    FillOrganizer(6);
    EXPECT_EQ(org.view->PageCount(), 1) << "organizer: 6 a page";
    FillOrganizer(1);
    EXPECT_EQ(org.view->PageCount(), 2);
}

// The expected pages are 300 / 4 = 75, 250 / 5 = 50 and 240 / 6 = 40. Each view sits in its own
// block, so its window is closed before the next one opens.
TEST_F(Printouts, EachViewWithAFewHundredEntriesOnScreenAndOnPaper)
{
    FillPhonebook(300);
    FillMessages(250);
    FillOrganizer(240);
    {
        ViewWindow<CPhoneBookView> w;
        w.view->SetCurrentKind(-1);
        w.view->SortByColumn(2, true);
        w.ClickRow(3);
        w.ClickRow(5, Qt::ControlModifier);
        // Cutting only marks the two selected rows; the entries stay until a paste, so the model
        // still has 300 rows below and the picture shows the marked ones.
        ASSERT_TRUE(w.Command(ID_EDIT_CUT));
        w.view->scrollToTop();
        EXPECT_EQ(w.view->model()->rowCount(), 300);
        ui::SaveScreenshot(w.window, "PvMain-phonebook-view");
        EXPECT_EQ(PrintToPdf(*w.view, "PvMain-print-phonebook", env.dir.path()), 75);
    }
    {
        ViewWindow<CSMSView> w;
        w.view->SetCurrentKind(0);
        EXPECT_EQ(w.view->model()->rowCount(), 250);
        ui::SaveScreenshot(w.window, "PvMain-sms-view");
        EXPECT_EQ(PrintToPdf(*w.view, "PvMain-print-sms", env.dir.path()), 50);
    }
    {
        ViewWindow<COrganizerView> w;
        w.view->SetCurrentKind(-1);
        w.view->SortByColumn(3, false);
        EXPECT_EQ(w.view->model()->rowCount(), 240);
        ui::SaveScreenshot(w.window, "PvMain-organizer-view");
        EXPECT_EQ(PrintToPdf(*w.view, "PvMain-print-organizer", env.dir.path()), 40);
    }
}

TEST_F(Printouts, ThePreviewCommandShowsThePages)
{
    FillPhonebook(9);
    ViewWindow<CPhoneBookView> w;
    int pages = 0;
    // The command does not return while the preview is open. The callback is therefore queued
    // beforehand and runs inside the dialog's own event loop, where it reads the page count and
    // closes the dialog with reject, letting the command finish.
    QTimer::singleShot(0, [&] {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(preview, nullptr);
        if (auto* widget = preview->findChild<QPrintPreviewWidget*>())
            pages = widget->pageCount();
        ui::SaveScreenshot(*preview, "PvMain-print-preview");
        preview->reject();
    });
    ASSERT_TRUE(w.Command(ID_FILE_PRINT_PREVIEW));
    // Nine entries fill two pages and leave one entry for a third. A count still at 0 would mean
    // the callback never found the preview widget.
    EXPECT_EQ(pages, 3) << "four entries a page";
}

class CallRecordPrintout : public test::ViewPhone {
protected:
    void SetUp() override
    {
        test::ViewPhone::SetUp();
        ASSERT_TRUE(CPhonebook::Instance().Load(STORAGE_ALL, observer));
        ASSERT_TRUE(CCallRecords::Instance().Load(STORAGE_PHONE, observer));
    }
};

TEST_F(CallRecordPrintout, TheHandsetsCallListsOnScreenAndOnPaper)
{
    ViewWindow<CCallRecordsView> w;
    w.view->SetCurrentKind(-1);
    // One page means the handset's default lists hold between one and seven calls together.
    EXPECT_EQ(w.view->PageCount(), 1) << "7 a page";
    ui::SaveScreenshot(w.window, "PvMain-call-records-view");
    EXPECT_EQ(PrintToPdf(*w.view, "PvMain-print-call-records", env->dir.path()), 1);
}

// The call lists as the sample data fill them, beside the sample contacts in
// the phone memory: sixty recent calls, most of them with a name.
class FullCallLists : public test::ViewPhone {
protected:
    void SetUp() override
    {
        test::ViewPhone::SetUp();
        sample::FillCallRecords(handset());
        // Phone memory slots are numbered from 1. The contacts must be written before the
        // phonebook is loaded below, because the load reads what the handset holds at that moment.
        int slot = 1;
        for (const sample::Contact& c : sample::PhoneContacts()) {
            GSM_PB_ITEM e;
            e.name = c.name;
            e.mobile = c.mobile;
            // A number in international form, with a leading +, is stored with type 145 and any
            // other with 129. Calling front() requires that no contact has an empty number.
            e.mobileType = c.mobile.front() == '+' ? 145 : 129;
            CGSMPhonebook().WriteItem(GSM_STORAGE_ME, slot++, &e, true);
        }
        ASSERT_TRUE(CPhonebook::Instance().Load(STORAGE_ALL, observer));
        ASSERT_TRUE(CCallRecords::Instance().Load(STORAGE_PHONE, observer));
    }
};

TEST_F(FullCallLists, TwentyRecentCallsInEachList)
{
    std::array<std::size_t, 3> sizes{};
    // Only the sizes are copied out under withState, so the comparison runs after access to the
    // handset's state has ended.
    handset().withState([&](handset::HandsetState& s) {
        for (std::size_t i = 0; i < sizes.size(); ++i)
            sizes[i] = s.callLists[i].size();
    });
    EXPECT_EQ(sizes, (std::array<std::size_t, 3>{20, 20, 20}));

    ViewWindow<CCallRecordsView> w;
    w.window.resize(900, 640);
    w.view->SetCurrentKind(-1);
    // Three lists of 20 give 60 rows under kind -1. This is an ASSERT because the loop below reads
    // exactly 60 rows.
    ASSERT_EQ(w.view->model()->rowCount(), 60);
    int named = 0;
    // Counts the rows whose name cell has text; at least 31 of the 60 must have one.
    for (int r = 0; r < 60; ++r)
        named += !w.Cell(r, 4).isEmpty();
    EXPECT_GT(named, 30) << "most numbers are contacts'";
    ui::SaveScreenshot(w.window, "PvMain-call-records-view-full");
}

} // namespace
