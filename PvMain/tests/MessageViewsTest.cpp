// The message, organizer and call-record views: row images, cells, caption
// lines, the protected messages a delete leaves, the organizer's paste kind
// by kind into a full phone, and the call-record delete on the models that
// keep one record per number.
#include "PvMain/CallRecordsView.h"
#include "PvMain/OrganizerView.h"
#include "PvMain/SMSView.h"
#include "ViewFixture.h"

#include "PvData/Sms.h"
#include "Resources/TextIds.h"
#include "VLMGSMAPI/Sms.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using test::ViewEnvironment;
using test::ViewWindow;

// The default date is the first of December, so that "01/12/26" in a cell tells day first from
// month first. The type decides how the message is listed and whether a delete spares it.
CSMSItem* AddMessage(SMSTYPE type, const std::string& text, const COleDateTime& time = COleDateTime(2026, 12, 1, 9, 30, 5))
{
    auto m = std::make_unique<CSMSItem>(STORAGE_PC);
    m->SetType(type);
    m->SetMessage(text);
    m->SetPhone("0301", -1);
    m->SetTime(time);
    // The plain pointer is taken before Save, which receives the unique_ptr itself and may take
    // the item out of it. The caller gets the pointer for looking, not for deleting.
    CSMSItem* raw = m.get();
    EXPECT_TRUE(CPvItem::Save(m));
    return raw;
}

class PcViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no view is built on stores
        // that did not open.
        ASSERT_TRUE(env.opened);
        test::LoadPcStores(observer);
    }
    // The clock is static. Left in place, the fixed day of one test would decide what "today"
    // means in the tests after it.
    void TearDown() override { COrganizerView::SetClock(nullptr); }
    ViewEnvironment env;
    test::QuietObserver observer;
};

TEST(SmsRowImages, ByKindAndStatus)
{
    // Each case makes its item on demand, because an EMS needs another class and constructor than
    // an SMS. The EMS makers convert to the base pointer so that all fit one function type.
    struct Case {
        const char* what;
        std::function<std::unique_ptr<CSMSItem>()> make;
        // The numbers follow a pattern: plain messages are 0 read, 1 unread, 2 sent, 3 unsent. An
        // EMS adds 4, so unread gives 5, and a protected message adds 9, so unread gives 10. A WAP
        // push has the single image 8.
        int image;
    } cases[] = {
        {"SMS unread", [] { auto m = std::make_unique<CSMSItem>(STORAGE_PC); m->SetType(SMSTYPE_REC_UNREAD); return m; }, 1},
        {"SMS read", [] { auto m = std::make_unique<CSMSItem>(STORAGE_PC); m->SetType(SMSTYPE_REC_READ); return m; }, 0},
        {"SMS unsent", [] { auto m = std::make_unique<CSMSItem>(STORAGE_PC); m->SetType(SMSTYPE_STO_UNSENT); return m; }, 3},
        {"SMS sent", [] { auto m = std::make_unique<CSMSItem>(STORAGE_PC); m->SetType(SMSTYPE_STO_SENT); return m; }, 2},
        {"SMS protected unread", [] { auto m = std::make_unique<CSMSItem>(STORAGE_PC); m->SetType(SMSTYPE_PRO_UNREAD); return m; }, 10},
        {"SMS protected read", [] { auto m = std::make_unique<CSMSItem>(STORAGE_PC); m->SetType(SMSTYPE_PRO_READ); return m; }, 9},
        {"SMS protected unsent", [] { auto m = std::make_unique<CSMSItem>(STORAGE_PC); m->SetType(SMSTYPE_PRO_UNSENT); return m; }, 12},
        {"SMS protected sent", [] { auto m = std::make_unique<CSMSItem>(STORAGE_PC); m->SetType(SMSTYPE_PRO_SENT); return m; }, 11},
        {"EMS read", [] { auto m = std::make_unique<CEMSItem>(STORAGE_PHONE, 1, 7, 1, 2); m->SetType(SMSTYPE_REC_READ); return std::unique_ptr<CSMSItem>(std::move(m)); }, 4},
        {"EMS unread", [] { auto m = std::make_unique<CEMSItem>(STORAGE_PHONE, 1, 7, 1, 2); m->SetType(SMSTYPE_REC_UNREAD); return std::unique_ptr<CSMSItem>(std::move(m)); }, 5},
        {"EMS sent", [] { auto m = std::make_unique<CEMSItem>(STORAGE_PHONE, 1, 7, 1, 2); m->SetType(SMSTYPE_STO_SENT); return std::unique_ptr<CSMSItem>(std::move(m)); }, 6},
        {"EMS unsent", [] { auto m = std::make_unique<CEMSItem>(STORAGE_PHONE, 1, 7, 1, 2); m->SetType(SMSTYPE_STO_UNSENT); return std::unique_ptr<CSMSItem>(std::move(m)); }, 7},
        {"WAP push", [] { auto m = std::make_unique<CEMSItem>(STORAGE_PHONE, 3); m->SetType(SMSTYPE_REC_READ); return std::unique_ptr<CSMSItem>(std::move(m)); }, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSMSView::RowImage(*c.make()), c.image) << c.what;
}

TEST_F(PcViews, SmsCellsDetailAndProtectedMessagesLeftByADelete)
{
    AddMessage(SMSTYPE_REC_UNREAD, "line one\r\nline two");
    AddMessage(SMSTYPE_REC_READ, "read");
    AddMessage(SMSTYPE_PRO_READ, "kept");
    AddMessage(SMSTYPE_STO_SENT, "sent");
    ViewWindow<CSMSView> w;
    w.view->SetCurrentKind(0);
    EXPECT_EQ(w.Cell(0, 2).toStdString(), "Unread");
    EXPECT_EQ(w.Cell(0, 5).toStdString(), "01/12/26 09:30:05") << "an unread message shows its date";
    // The line break of two characters becomes a single space, so a message of several lines fits
    // its row.
    EXPECT_EQ(w.Cell(0, 6).toStdString(), "line one line two");
    EXPECT_EQ(w.Cell(1, 5).toStdString(), "01/12/26 09:30:05") << "offline: day first";
    EXPECT_EQ(w.Cell(2, 5).toStdString(), "01/12/26 09:30:05") << "a protected read message shows its date";
    QString detail;
    ASSERT_TRUE(w.view->GetDetailText(0, detail));
    // Traced through the four messages: one unread, one read plus the protected read one makes 2
    // read, none unsent, one sent.
    EXPECT_EQ(detail.toStdString(), "PC: 1 unread, 2 read, 0 unsent, 1 sent") << "protected read counts as read";

    // Everything is selected, the protected message included. The delete must take the other
    // three, leave that one and tell so a single time.
    w.view->SelectAll();
    ASSERT_TRUE(w.Command(ID_EDIT_DELETE));
    const auto boxes = env.boxes.Texts();
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), ViewEnvironment::Text(textid::IDS_PROTECTED_NOT_DELETED)), 1);
    ASSERT_EQ(w.view->model()->rowCount(), 1);
    EXPECT_EQ(w.Cell(0, 6).toStdString(), "kept");
    EXPECT_EQ(env.statuses.back(), ViewEnvironment::Text(textid::IDS_DELETED));

    // Delete all spares nothing.
    ASSERT_TRUE(w.Command(ID_EDIT_DELETE_ALL));
    EXPECT_EQ(w.view->model()->rowCount(), 0);
}

TEST(OrganizerDates, AgainstToday)
{
    // Three in the afternoon is chosen so that hours could mislead. Tomorrow at midnight is just 9
    // hours away and still gives 1, while 23:00 today is 8 hours away and gives 0: the days are
    // compared, not the distance.
    const COleDateTime now(2026, 12, 18, 15, 0, 0);
    // An invalid date has no day to compare. It is expected to count as past, -1, and not as
    // today.
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    struct Case {
        const char* what;
        COleDateTime date;
        int expected;
    } cases[] = {
        {"today, an earlier hour", COleDateTime(2026, 12, 18, 8, 0, 0), 0},
        {"today, a later hour", COleDateTime(2026, 12, 18, 23, 0, 0), 0},
        {"tomorrow", COleDateTime(2026, 12, 19, 0, 0, 0), 1},
        {"yesterday", COleDateTime(2026, 12, 17, 23, 59, 0), -1},
        {"an invalid date", invalid, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(COrganizerView::DateAgainstToday(c.date, now), c.expected) << c.what;
}

TEST_F(PcViews, OrganizerIconsSubjectsAndTheEmptyReservedCall)
{
    // Fixes today as 18 December 2026. The icons and the counts in the caption line depend on it
    // and would otherwise change with the day the test is run.
    COrganizerView::SetClock([] { return COleDateTime(2026, 12, 18, 15, 0, 0); });
    auto todo = std::make_unique<CToDoListItem>(STORAGE_PC);
    todo->SetSubject("Buy bread");
    todo->SetWriteDate(COleDateTime(2026, 12, 18, 7, 0, 0));
    // The due date lies in the next year while the entry was written today. If the view went by
    // the due date, the icon and the count of today's entries would both come out differently.
    todo->SetUntilDate(COleDateTime(2027, 1, 5, 0, 0, 0));
    ASSERT_TRUE(CPvItem::Save(todo));
    auto empty = std::make_unique<CReservedCallItem>(STORAGE_PC);
    empty->SetDate(COleDateTime(2026, 12, 20, 9, 0, 0));
    ASSERT_TRUE(CPvItem::Save(empty));
    auto schedule = std::make_unique<CScheduleItem>(STORAGE_PC);
    schedule->SetDate(COleDateTime(2026, 11, 2, 9, 0, 0));
    ASSERT_TRUE(CPvItem::Save(schedule));   // no subject either
    ViewWindow<COrganizerView> w;
    w.view->SetCurrentKind(0);
    // List order: schedule, to-do, reserved call.
    ASSERT_EQ(w.view->model()->rowCount(), 3);
    EXPECT_EQ(w.Cell(1, 1).toStdString(), "To-do");
    EXPECT_EQ(w.Cell(1, 5).toStdString(), "Buy bread");
    EXPECT_EQ(w.Cell(2, 5).toStdString(), "(No name)");
    EXPECT_EQ(w.Cell(0, 3).toStdString(), "02/11/26 Mon");
    EXPECT_EQ(w.Cell(1, 4).toStdString(), "Off");
    // Both pictures are brought to the same pixel format before they are compared, since equal
    // icons may be held in different formats.
    const QImage today = w.view->model()->index(1, 0).data(Qt::DecorationRole).value<QPixmap>().toImage();
    const QImage expected = ui::LoadIcon(2888).pixmap(16, 16).toImage();
    EXPECT_EQ(today.convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32))
        << "written today: the today icon, whatever its due date";
    QString detail;
    ASSERT_TRUE(w.view->GetDetailText(0, detail));
    // Today is the to-do written on the 18th, past is the schedule of 2 November, and to come is
    // the reserved call of the 20th.
    EXPECT_EQ(detail.toStdString(), "PC: 1 today, 1 past, 1 to come");

    // Sorted by subject: the empty reserved call after the other empty entry.
    w.view->SortByColumn(5, true);
    // Both entries without a subject stand before "Buy bread". Between the two the schedule leads,
    // as it did in the unsorted list.
    EXPECT_EQ(w.Cell(0, 1).toStdString(), "Schedule");
    EXPECT_EQ(w.Cell(1, 1).toStdString(), "Reserved call");
    EXPECT_EQ(w.Cell(2, 1).toStdString(), "To-do");
}

TEST(CallRecordDeletes, OnlyTheFirstOfANumberAndTypeIsAskedFor)
{
    // Ids are counted within a call type, which is why the fourth record below has id 1 again. The
    // id alone does not identify a record.
    auto make = [](PVCALLTYPE type, long id, const char* number) {
        auto r = std::make_unique<CCallRecordsItem>(STORAGE_PHONE, id);
        r->SetType(type);
        r->SetPhone(number);
        return r;
    };
    std::vector<std::unique_ptr<CCallRecordsItem>> records;
    records.push_back(make(PVCALL_1, 1, "0301"));
    records.push_back(make(PVCALL_1, 2, "0302"));
    records.push_back(make(PVCALL_1, 3, "0301"));
    records.push_back(make(PVCALL_2, 1, "0301"));
    records.push_back(make(PVCALL_1, 4, "+49301"));
    std::vector<CPvListModel::Row> rows;
    // The rows hold plain pointers into records, which must stay alive and own the items until the
    // last case is done.
    for (auto& r : records)
        rows.push_back({r.get(), r->GetKey(), false, {}, -1, false});
    struct Case {
        const char* what;
        std::vector<int> selected;
        // In the first case the selection has ids 1, 2 and 3. Record 3 repeats the number 0301 of
        // record 1 in the same list, so 1 and 2 are left. In the second case both ids are 1 but
        // the types differ, so both stay.
        std::vector<long> kept;   // ids, in list order
    } cases[] = {
        {"three selected, two share number and type", {0, 1, 2}, {1, 2}},
        {"the same number in another list stays", {0, 3}, {1, 1}},
        {"another text of the number is another number", {0, 4}, {1, 4}},
    };
    for (const Case& c : cases) {
        std::vector<CPvListModel::Row> selection;
        for (int i : c.selected)
            selection.push_back(rows[i]);
        std::vector<long> kept;
        for (const auto& row : CCallRecordsView::FirstPerNumberAndType(selection))
            kept.push_back(row.item->PeekID());
        EXPECT_EQ(kept, c.kept) << c.what;
    }
    // The reduction to one record per number is meant for certain models, so one that has it is
    // checked beside two that do not.
    EXPECT_TRUE(CCallRecordsView::KeepsOneRecordPerNumber(MODELID_B100));
    EXPECT_FALSE(CCallRecordsView::KeepsOneRecordPerNumber(MODELID_A100));
    EXPECT_FALSE(CCallRecordsView::KeepsOneRecordPerNumber(MODELID_B250));
}

class PhoneViews : public test::ViewPhone {
protected:
};

TEST_F(PhoneViews, OrganizerPasteIntoAFullPhoneGoesOnWithTheNextKind)
{
    // All four organizer lists are loaded from all stores before anything is saved, so the later
    // counts for the phone start from lists that are known.
    for (CPvCollection* c : std::initializer_list<CPvCollection*>{&CSchedule::Instance(), &CToDoList::Instance(),
                                                                  &CAnniversary::Instance(), &CReservedCall::Instance()})
        ASSERT_TRUE(c->Load(STORAGE_ALL, observer));
    // Three schedules, so that the number of boxes can tell a group that stops at its first full
    // answer, with one box, from one that tries all of them, with three.
    for (int i = 0; i < 3; ++i) {
        auto s = std::make_unique<CScheduleItem>(STORAGE_PC);
        s->SetDate(COleDateTime(2026, 12, 20 + i, 9, 0, 0));
        s->SetSubject("Meeting " + std::to_string(i));
        ASSERT_TRUE(CPvItem::Save(s));
    }
    for (int i = 0; i < 2; ++i) {
        auto t = std::make_unique<CToDoListItem>(STORAGE_PC);
        t->SetSubject("Task " + std::to_string(i));
        t->SetWriteDate(COleDateTime(2026, 12, 1, 9, 0, 0));
        t->SetUntilDate(COleDateTime(2026, 12, 30, 0, 0, 0));
        ASSERT_TRUE(CPvItem::Save(t));
    }
    // The phone's schedule list answers full to every write.
    handset().addRule({"AT+SCXW=", handset::Rule::Action::Garbage, 0, "\r\n+CMS ERROR: 322\r\n",
                       handset::Rule::kEveryTime});
    ViewWindow<COrganizerView> w;
    w.view->SetCurrentKind(0);
    w.view->SelectAll();
    ASSERT_TRUE(w.Command(ID_EDIT_COPY));
    // Kind 0 is the PC and kind 1 the phone. The copy is taken from the first and pasted into the
    // second, so the entries have to be written to the handset.
    w.view->SetCurrentKind(1);
    ASSERT_TRUE(w.Command(ID_EDIT_PASTE));

    int fullBoxes = 0;
    for (const auto& b : env->boxes.boxes) {
        // Boxes are picked by their text, so a notice of another sort would not disturb the count.
        // The caption must name the kind that was full.
        if (b.text == ViewEnvironment::Text(textid::IDS_PASTE_STORE_FULL)) {
            ++fullBoxes;
            EXPECT_EQ(b.caption, "Velmora Quillon - Schedule");
        }
    }
    EXPECT_EQ(fullBoxes, 1) << "the schedule group ends at its first full answer";
    EXPECT_EQ(CToDoList::Instance().GetItemCount(STORAGE_PHONE), 2) << "the to-do group is still tried";
    EXPECT_EQ(CSchedule::Instance().GetItemCount(STORAGE_PHONE), 0);
    // The schedule group's status, then (after the data library's own texts
    // of each add) the to-do group's.
    const auto& st = env->statuses;
    // Looks for the first failure text and then asks that it is not the last status, since the
    // to-do group must still report after it.
    const auto failed = std::find(st.begin(), st.end(), ViewEnvironment::Text(textid::IDS_PASTE_COPY_FAILED));
    ASSERT_NE(failed, st.end());
    EXPECT_LT(failed - st.begin(), static_cast<long>(st.size()) - 1);
    EXPECT_EQ(st.back(), ViewEnvironment::Text(textid::IDS_PASTE_COPIED));
    // The view on the phone shows the two to-dos alone; no schedule may appear that the phone
    // refused.
    EXPECT_EQ(w.view->model()->rowCount(), 2);
}

TEST_F(PhoneViews, ReceivedMessagesReadOrNotShowTheDateThePhoneGives)
{
    struct Case {
        GSM_SMS_STAT stat;
        const char* status;
        bool dated;
    } cases[] = {
        {GSM_SMS_REC_UNREAD, "Unread", true},
        {GSM_SMS_REC_READ, "Read", true},
        {GSM_SMS_STO_UNSENT, "Unsent", false},
        {GSM_SMS_STO_SENT, "Sent", false},
    };
    for (const Case& c : cases) {
        int index = 0;
        // The body of each message is the status word itself. It serves as a key below, so the
        // test does not depend on the order in which the phone lists them.
        ASSERT_EQ(CGSMSMS().SaveMessage(GSM_STORAGE_ME, "0301", 129, c.stat, c.status, &index, true), GSM_OK);
    }
    // Loaded after the messages are written to the handset, so what the view shows has come back
    // from the phone.
    ASSERT_TRUE(CSMS::Instance().Load(STORAGE_PHONE, observer));
    ViewWindow<CSMSView> w;
    w.view->SetCurrentKind(-1);
    ASSERT_EQ(w.view->model()->rowCount(), static_cast<int>(std::size(cases)));
    for (int r = 0; r < w.view->model()->rowCount(); ++r) {
        const std::string body = w.Cell(r, 6).toStdString();
        // Finds the case by the body text. A row that matches none of them stops the test before
        // the iterator is used.
        const auto c = std::find_if(std::begin(cases), std::end(cases), [&](const Case& k) { return body == k.status; });
        ASSERT_NE(c, std::end(cases)) << body;
        EXPECT_EQ(w.Cell(r, 2).toStdString(), c->status);
        // The handset stamps what it received "24/05/17,09:30:15+08"; the view shows it day first.
        EXPECT_EQ(w.Cell(r, 5).toStdString(), c->dated ? "17/05/24 09:30:15" : "") << c->status;
    }
}

TEST_F(PhoneViews, CallRecordsListEveryTypeAndDeleteOnThePhone)
{
    ASSERT_TRUE(CCallRecords::Instance().Load(STORAGE_PHONE, observer));
    ViewWindow<CCallRecordsView> w;
    w.view->SetCurrentKind(-1);
    const int all = w.view->model()->rowCount();
    ASSERT_EQ(all, 6);
    // A set drops repeats, so the six rows shrink to the kinds of call that occur, and the order
    // of the rows does not matter.
    std::set<std::string> types;
    for (int r = 0; r < all; ++r) {
        EXPECT_EQ(w.Cell(r, 0).toStdString(), "Phone");
        types.insert(w.Cell(r, 2).toStdString());
    }
    EXPECT_EQ(types, (std::set<std::string>{"Missed", "Received", "Dialled"}));
    EXPECT_EQ(w.Cell(0, 3).toStdString(), "24/12/05 09:15");

    // No drag, and a double click opens nothing.
    int commands = 0;
    // The sink counts the commands the view sends out. A double click that opened an entry would
    // show up here as a command.
    CPvListView::SetCommandSink([&](UINT) { ++commands; });
    w.ClickRow(0);
    const QRect r = w.view->visualRect(w.view->model()->index(0, 2));
    QTest::mouseDClick(w.view->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(commands, 0);
    // The sink is static and its lambda refers to a local counter, so it has to be removed before
    // the test returns.
    CPvListView::SetCommandSink(nullptr);

    w.view->SetCurrentKind(0);
    // Kind 0 narrows the list of six to three, so the delete below works on a filtered list, where
    // row numbers differ from those of the full one.
    ASSERT_EQ(w.view->model()->rowCount(), 3);
    // The middle one of three rows is deleted. The count of 2 afterwards shows that a single
    // record went and its neighbours stayed.
    w.ClickRow(1);
    ASSERT_TRUE(w.Command(ID_EDIT_DELETE));
    EXPECT_EQ(env->statuses.back(), ViewEnvironment::Text(textid::IDS_DELETED));
    EXPECT_EQ(w.view->model()->rowCount(), 2);
}

} // namespace
