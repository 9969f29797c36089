// The import/export wizard driven as a user would: its pages one after another
// through the real entry point, every exchange it reaches against real files
// in a test folder and the local store on a real file, the page sequences of
// each operation, the file page's path rules, the question before an export
// replaces a file, and the thread's locale around a run.
#include "ImportFixture.h"

#include "PvImportExport/IEWabDlg.h"
#include "PvImportExport/IEWizard.h"
#include "PvImportExport/IEWizardPages.h"
#include "PvImportExport/WabObj.h"

#include "Platform/Contacts/ContactStore.h"
#include "Platform/Ui/Screenshots.h"
#include "Platform/Ui/tests/SampleSupport.h"
#include "Platform/Win/Settings.h"
#include "PvOutlookImpExp/OutlookItemManager.h"
#include "Resources/ControlIds.h"
#include "Resources/TextIds.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>
#include <langinfo.h>
#include <deque>
#include <filesystem>
#include <functional>

namespace {

using namespace ieids;
using test::ImportEnvironment;
using test::TempDir;
using test::Invalid;
using test::PcFields;

// ---- What a user does, one step per window as it opens.

ui::CDialog* Page(QWidget* window)
{
    return dynamic_cast<ui::CDialog*>(window);
}

void Click(QWidget* window, UINT id)
{
    ui::CDialog* page = Page(window);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->GetDlgItem(id), nullptr) << id;
    QTest::mouseClick(page->GetDlgItem(id), Qt::LeftButton);
}

void ClickRow(QWidget* window, UINT listId, int row)
{
    auto* list = Page(window)->Item<QListWidget>(listId);
    ASSERT_NE(list, nullptr);
    ASSERT_LT(row, list->count());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

QLineEdit* PathEdit(QWidget* window)
{
    return Page(window)->Item<QLineEdit>(IDC_IE_PATH_EDIT);
}

std::vector<std::string> ListTexts(QWidget* window, UINT listId)
{
    std::vector<std::string> texts;
    auto* list = Page(window)->Item<QListWidget>(listId);
    for (int i = 0; list && i < list->count(); ++i)
        texts.push_back(list->item(i)->text().toStdString());
    return texts;
}

using Step = std::function<void(QWidget*)>;

// A double click on a list's row, which chooses it and goes on.
Step DoubleClickRow(UINT listId, int row)
{
    return [listId, row](QWidget* w) {
        auto* list = Page(w)->Item<QListWidget>(listId);
        ASSERT_NE(list, nullptr);
        const QPoint at = list->visualItemRect(list->item(row)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    };
}

Step Next()
{
    return [](QWidget* w) { Click(w, ID_WIZNEXT); };
}
Step Back()
{
    return [](QWidget* w) { Click(w, ID_WIZBACK); };
}
Step Cancel()
{
    return [](QWidget* w) { Click(w, IDCANCEL); };
}
// The operation or the kind chosen and Next.
Step Operation(int type)
{
    return [type](QWidget* w) {
        ClickRow(w, IDC_IE_TYPE_LIST, type);
        Click(w, ID_WIZNEXT);
    };
}
Step Kind(int category)
{
    return [category](QWidget* w) {
        ClickRow(w, IDC_IE_CATEGORY_LIST, category);
        Click(w, ID_WIZNEXT);
    };
}
// A path typed into the file page's edit, then Next.
Step TypePath(const std::string& text)
{
    return [text](QWidget* w) {
        QLineEdit* edit = PathEdit(w);
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromStdString(text));
        Click(w, ID_WIZNEXT);
    };
}
Step Browse()
{
    return [](QWidget* w) { Click(w, IDC_IE_PATH_BROWSE); };
}
// The file dialog's choice.
Step Pick(const std::string& path)
{
    return [path](QWidget* w) {
        auto* chooser = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(chooser, nullptr) << "no file dialog";
        chooser->selectFile(QString::fromStdString(path));
        QMetaObject::invokeMethod(chooser, "accept", Qt::DirectConnection);
    };
}

// A run of the wizard through its entry point with the user's steps. Each
// page met is recorded (its template id; 0 for another window); a window
// beyond the steps fails the test and is closed. The next step waits from
// before a step is taken (a step may open a window of its own and wait in
// it), and passes over the window a step is still at work on.
class User {
public:
    User& Then(Step step)
    {
        steps_.push_back(std::move(step));
        return *this;
    }
    User& Then(std::initializer_list<Step> steps)
    {
        for (const Step& s : steps)
            steps_.push_back(s);
        return *this;
    }

    int Run(CPvDoc& doc, QWidget* parent = nullptr)
    {
        auto alive = std::make_shared<bool>(true);
        Poll(alive, 0);
        const int result = RunImportExportWizard(&doc, parent);
        *alive = false;
        EXPECT_EQ(taken_, steps_.size()) << "the wizard ended before every step was taken";
        return result;
    }

    std::vector<UINT> seen;

private:
    void Poll(std::shared_ptr<bool> alive, size_t index)
    {
        QTimer::singleShot(1, [this, alive, index] {
            if (!*alive)
                return;
            QWidget* window = QApplication::activeModalWidget();
            // A step that lets events through (a screenshot on a display)
            // is still at work on its window.
            if (!window || !window->isVisible() || (window == stepWindow_ && inStep_)) {
                Poll(alive, index);
                return;
            }
            const ui::CDialog* page = Page(window);
            seen.push_back(page ? page->GetTemplateId() : 0);
            Poll(alive, index + 1);
            if (index >= steps_.size()) {
                ADD_FAILURE() << "a window beyond the steps: " << window->windowTitle().toStdString();
                if (auto* dialog = qobject_cast<QDialog*>(window))
                    dialog->reject();
                return;
            }
            ++taken_;
            QWidget* outer = stepWindow_;
            const bool outerInStep = inStep_;
            stepWindow_ = window;
            inStep_ = true;
            steps_[index](window);
            stepWindow_ = outer;
            inStep_ = outerInStep;
        });
    }

    std::vector<Step> steps_;
    size_t taken_ = 0;
    QWidget* stepWindow_ = nullptr;
    bool inStep_ = false;
};

// The texts of the boxes shown.
std::vector<std::string> Texts(const std::vector<test::Box>& boxes)
{
    std::vector<std::string> texts;
    for (const test::Box& box : boxes)
        texts.push_back(box.text);
    return texts;
}

bool AnyWindowShown()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible())
            return true;
    }
    return false;
}

// The wizard over the import environment: the English texts, the boxes
// recorded and answered from a list (OK when it is empty), the local store
// on a real file, the settings in the test folder, and the current folder the
// test folder.
class Wizard : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.UseRealStore();
        CSettings::Instance().Reload((env.dir / "settings.conf").string());
        previousDir_ = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(env.dir.path().string()));
        previousBoxes_ = SetMessageBoxHandler([this](HWND, const std::string& text, const std::string& caption, UINT type) {
            env.boxes.push_back({text, caption, type});
            if (answers.empty())
                return IDOK;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHandler(previousBoxes_);
        QDir::setCurrent(previousDir_);
        CSettings::Instance().Reload();
        EXPECT_FALSE(AnyWindowShown()) << "a window was left open";
    }

    std::string Path(const std::string& name) const { return (env.dir / name).string(); }

    static CPhonebookItem* Entry(const std::string& name, const std::string& mobile)
    {
        auto item = std::make_unique<CPhonebookItem>(STORAGE_PC);
        item->SetName(name);
        item->SetPhone(mobile, -1);
        return ImportEnvironment::Add(std::move(item));
    }
    static std::vector<std::string> PcNames()
    {
        std::vector<std::string> names;
        for (const CPhonebookItem* item : ImportEnvironment::Pc<CPhonebookItem>(CPhonebook::Instance()))
            names.push_back(item->GetName());
        return names;
    }

    ImportEnvironment env;
    std::deque<int> answers;

private:
    QString previousDir_;
    MessageBoxHandler previousBoxes_;
};

// ---- The path rules.

TEST(WizardPathRules, NextMakesAFullPathOrKeepsThePageOpen)
{
    TempDir dir;
    const std::string folder = dir.path().string();
    const std::string cwd = "/work/current";
    const struct {
        const char* what;
        std::string text;
        int type;
        std::optional<std::string> path;
    } cases[] = {
        {"an empty text", "", IETYPE_CSV_EXPORT, std::nullopt},
        {"a bare name goes into the current folder with the ending", "report", IETYPE_CSV_EXPORT,
         cwd + "/report.csv"},
        {"an ending in capitals stays", "REPORT.CSV", IETYPE_CSV_EXPORT, cwd + "/REPORT.CSV"},
        {"an ending in mixed case stays", folder + "/data.Csv", IETYPE_CSV_IMPORT, folder + "/data.Csv"},
        {"a CSV import file without the ending gets it", folder + "/data", IETYPE_CSV_IMPORT, folder + "/data.csv"},
        {"an Access file keeps its name", folder + "/book.mdb", IETYPE_ACCESS_IMPORT, folder + "/book.mdb"},
        {"a path ending in a slash", folder + "/", IETYPE_CSV_EXPORT, std::nullopt},
        {"a folder that does not exist", folder + "/gone/report.csv", IETYPE_CSV_EXPORT, std::nullopt},
        {"a file in the root", "/report", IETYPE_CSV_EXPORT, "/report.csv"},
        {"a name ending in .csv only in part", "notes.cs", IETYPE_CSV_EXPORT, cwd + "/notes.cs.csv"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(iewizard::PathForNext(c.text, c.type, cwd), c.path) << c.what;
    // The current folder may end in a slash (the root).
    EXPECT_EQ(iewizard::PathForNext("report", IETYPE_CSV_EXPORT, "/"), std::optional<std::string>("/report.csv"));
}

// ---- The page sequences.

TEST_F(Wizard, EachOperationGoesThroughItsPagesAndCancelDoesNothing)
{
    const std::string file = env.File("book.csv", "\"Name\",\"Phone No.\"\r\n\"Pia\",\"0301\"\r\n");
    const std::vector<UINT> T{IDD_IE_TYPE}, TC{IDD_IE_TYPE, IDD_IE_CATEGORY};
    const struct {
        const char* what;
        std::vector<Step> steps;
        std::vector<UINT> pages;
    } cases[] = {
        {"Cancel on the operation", {Cancel()}, T},
        {"Escape on the operation", {[](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }}, T},
        {"CSV export, Cancel on the kind", {Operation(IETYPE_CSV_EXPORT), Cancel()}, TC},
        {"CSV export and SMS chosen by double clicks, Cancel on the file",
         {DoubleClickRow(IDC_IE_TYPE_LIST, IETYPE_CSV_EXPORT), DoubleClickRow(IDC_IE_CATEGORY_LIST, 1),
          [](QWidget* w) {
              EXPECT_EQ(w->windowTitle().toStdString(), "Export: SMS");
              Click(w, IDCANCEL);
          }},
         {IDD_IE_TYPE, IDD_IE_CATEGORY, IDD_IE_PATH}},
        {"CSV export, Back from the file to the kind, Cancel",
         {Operation(IETYPE_CSV_EXPORT), Kind(0), Back(), Cancel()},
         {IDD_IE_TYPE, IDD_IE_CATEGORY, IDD_IE_PATH, IDD_IE_CATEGORY}},
        {"CSV export, Back and on again, Cancel on the file",
         {Operation(IETYPE_CSV_EXPORT), Kind(0), Back(), Kind(1), Cancel()},
         {IDD_IE_TYPE, IDD_IE_CATEGORY, IDD_IE_PATH, IDD_IE_CATEGORY, IDD_IE_PATH}},
        {"Outlook import, Cancel on the kind", {Operation(IETYPE_OUTLOOK_IMPORT), Cancel()}, TC},
        {"Outlook export, Cancel on the kind", {Operation(IETYPE_OUTLOOK_EXPORT), Cancel()}, TC},
        {"Access import, Cancel on the file", {Operation(IETYPE_ACCESS_IMPORT), Kind(1), Cancel()},
         {IDD_IE_TYPE, IDD_IE_CATEGORY, IDD_IE_PATH}},
        {"CSV import, the browse dialog cancelled, then Cancel",
         {Operation(IETYPE_CSV_IMPORT), Kind(0), Browse(), [](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); },
          [](QWidget* w) {
              EXPECT_TRUE(PathEdit(w)->text().isEmpty());
              Click(w, IDCANCEL);
          }},
         {IDD_IE_TYPE, IDD_IE_CATEGORY, IDD_IE_PATH, 0, IDD_IE_PATH}},
        {"CSV import, Back from the preview keeps the file, Cancel on the file",
         {Operation(IETYPE_CSV_IMPORT), Kind(0), Browse(), Pick(file), Next(), Back(),
          [file](QWidget* w) {
              EXPECT_EQ(PathEdit(w)->text().toStdString(), file);
              Click(w, IDCANCEL);
          }},
         {IDD_IE_TYPE, IDD_IE_CATEGORY, IDD_IE_PATH, 0, IDD_IE_PATH, IDD_IE_FIELD, IDD_IE_PATH}},
        {"CSV import, Cancel on the preview",
         {Operation(IETYPE_CSV_IMPORT), Kind(0), Browse(), Pick(file), Next(), Cancel()},
         {IDD_IE_TYPE, IDD_IE_CATEGORY, IDD_IE_PATH, 0, IDD_IE_PATH, IDD_IE_FIELD}},
        {"CSV import, the window of the preview closed",
         {Operation(IETYPE_CSV_IMPORT), Kind(0), Browse(), Pick(file), Next(), [](QWidget* w) { w->close(); }},
         {IDD_IE_TYPE, IDD_IE_CATEGORY, IDD_IE_PATH, 0, IDD_IE_PATH, IDD_IE_FIELD}},
    };
    const auto files = [this] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(env.dir.path()))
            names.insert(entry.path().filename().string());
        return names;
    };
    const std::set<std::string> before = files();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        User user;
        for (const Step& s : c.steps)
            user.Then(s);
        EXPECT_EQ(user.Run(env.doc), IDCANCEL);
        EXPECT_EQ(user.seen, c.pages);
        EXPECT_TRUE(env.boxes.empty());
        EXPECT_TRUE(CPhonebook::Instance().Items().empty()) << "nothing imported";
        EXPECT_EQ(files(), before) << "no file written";
    }
}

TEST_F(Wizard, TheFirstPageListsTheSixOperationsOverTheMainWindow)
{
    QWidget frame;
    frame.resize(400, 300);
    frame.show();
    User user;
    user.Then([&](QWidget* w) {
        EXPECT_EQ(w->parentWidget(), &frame);
        EXPECT_EQ(ListTexts(w, IDC_IE_TYPE_LIST),
                  (std::vector<std::string>{"Exchange with the Windows Address Book", "Import from a CSV file",
                                            "Import from Outlook", "Import from an Access file (*.mdb)",
                                            "Export to a CSV file", "Export to Outlook"}));
        EXPECT_EQ(Page(w)->Item<QListWidget>(IDC_IE_TYPE_LIST)->currentRow(), 0);
        Operation(IETYPE_CSV_EXPORT)(w);
    });
    user.Then([&](QWidget* w) {
        EXPECT_EQ(w->parentWidget(), &frame);
        Click(w, IDCANCEL);
    });
    EXPECT_EQ(user.Run(env.doc, &frame), IDCANCEL);
    frame.hide();
}

TEST_F(Wizard, TheKindAndTheFilePagesFollowTheOperation)
{
    const std::vector<std::string> all{"Phonebook", "SMS", "Anniversary", "Schedule", "To-do", "Reserved call"};
    const struct {
        int type;
        std::vector<std::string> kinds;
        std::string title;
        std::string next;
    } cases[] = {
        {IETYPE_CSV_IMPORT, all, "Import from a CSV file", "Next >"},
        {IETYPE_OUTLOOK_IMPORT, {"Phonebook"}, "Import from Outlook", "Finish"},
        {IETYPE_ACCESS_IMPORT, {"Phonebook", "SMS"}, "Import from an Access file", "Next >"},
        {IETYPE_CSV_EXPORT, all, "Export to a CSV file", "Next >"},
        {IETYPE_OUTLOOK_EXPORT, {"Phonebook"}, "Export to Outlook", "Next >"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        User user;
        user.Then(Operation(c.type)).Then([&](QWidget* w) {
            EXPECT_EQ(ListTexts(w, IDC_IE_CATEGORY_LIST), c.kinds);
            EXPECT_EQ(w->windowTitle().toStdString(), c.title);
            EXPECT_EQ(Page(w)->GetDlgItemText(ID_WIZNEXT), c.next);
            EXPECT_EQ(Page(w)->GetDlgItemText(IDC_IE_CATEGORY_PROMPT),
                      c.type >= IETYPE_CSV_EXPORT ? "Choose the kind of data to export." : "Choose the kind of data to import.");
            if (c.type == IETYPE_OUTLOOK_IMPORT || c.type == IETYPE_OUTLOOK_EXPORT)
                Click(w, IDCANCEL);
            else
                Kind(1)(w);
        });
        if (c.type != IETYPE_OUTLOOK_IMPORT && c.type != IETYPE_OUTLOOK_EXPORT) {
            user.Then([&](QWidget* w) {
                const bool exporting = c.type == IETYPE_CSV_EXPORT;
                EXPECT_EQ(w->windowTitle().toStdString(), exporting ? "Export: SMS" : "Import: SMS");
                EXPECT_EQ(PathEdit(w)->isReadOnly(), !exporting) << "only the export's name is typed";
                EXPECT_FALSE(Page(w)->GetDlgItem(ID_WIZNEXT)->isEnabled()) << "no path yet";
                EXPECT_EQ(Page(w)->GetDlgItemText(ID_WIZNEXT), c.type == IETYPE_CSV_IMPORT ? "Next >" : "Finish");
                if (exporting) {
                    QTest::keyClicks(PathEdit(w), "x");
                    EXPECT_TRUE(Page(w)->GetDlgItem(ID_WIZNEXT)->isEnabled());
                    QTest::keyClick(PathEdit(w), Qt::Key_Backspace);
                    EXPECT_FALSE(Page(w)->GetDlgItem(ID_WIZNEXT)->isEnabled());
                }
                Click(w, IDCANCEL);
            });
        }
        EXPECT_EQ(user.Run(env.doc), IDCANCEL);
    }
}

TEST_F(Wizard, APathThatCannotBeUsedKeepsTheFilePageOpenWithItsTextSelected)
{
    const auto refused = [](const std::string& text) {
        return [text](QWidget* w) {
            TypePath(text)(w);
            ASSERT_TRUE(w->isVisible()) << text;
            EXPECT_EQ(w->focusWidget(), PathEdit(w));
            EXPECT_EQ(PathEdit(w)->selectedText().toStdString(), text);
        };
    };
    User user;
    user.Then({Operation(IETYPE_CSV_EXPORT), Kind(0), refused(env.dir.path().string() + "/"), refused(Path("gone/report.csv")),
               TypePath("report")});
    EXPECT_EQ(user.Run(env.doc), IDOK);
    EXPECT_EQ(user.seen, (std::vector<UINT>{IDD_IE_TYPE, IDD_IE_CATEGORY, IDD_IE_PATH, IDD_IE_PATH, IDD_IE_PATH}));
    EXPECT_TRUE(std::filesystem::exists(env.dir / "report.csv")) << "a bare name lands in the current folder";
    EXPECT_FALSE(std::filesystem::exists(env.dir / "gone"));
}

// ---- Every exchange.

void AddOneOfEachKind()
{
    auto a = std::make_unique<CPhonebookItem>(STORAGE_PC);
    a->SetName("Jürgen Groß");
    a->SetPhone("+491701234567", -1);
    a->SetHome("0401", -1);
    a->SetEmail("juergen@example.de");
    a->SetMemo("zwei\nZeilen");
    ImportEnvironment::Add(std::move(a));
    auto b = std::make_unique<CPhonebookItem>(STORAGE_PC);
    b->SetName("Пётр");
    b->SetPhone("+74951234567", -1);
    ImportEnvironment::Add(std::move(b));
    auto m = std::make_unique<CSMSItem>(STORAGE_PC);
    m->SetMessage("Grüße aus Köln");
    m->SetPhone("+491701234567", -1);
    m->SetType(SMSTYPE_REC_UNREAD);
    m->SetTime(COleDateTime(2024, 2, 29, 23, 59, 0));
    ImportEnvironment::Add(std::move(m));
    auto s = std::make_unique<CScheduleItem>(STORAGE_PC);
    s->SetSubject("Besprechung");
    s->SetDate(COleDateTime(2005, 8, 5, 9, 3, 0));
    s->SetAlarmFlag(true);
    s->SetAlarmTime(COleDateTime(2005, 8, 5, 8, 45, 0));
    s->SetMemo("Raum 2");
    ImportEnvironment::Add(std::move(s));
    auto n = std::make_unique<CAnniversaryItem>(STORAGE_PC);
    n->SetSubject("生日");
    n->SetDate(COleDateTime(1970, 12, 24, 0, 0, 0));
    n->SetAlarmFlag(false);
    n->SetAlarmTime(Invalid());
    ImportEnvironment::Add(std::move(n));
    auto c = std::make_unique<CReservedCallItem>(STORAGE_PC);
    c->SetName("Pia");
    c->SetPhone("0301");
    c->SetDate(COleDateTime(2006, 1, 2, 3, 4, 0));
    c->SetAlarmFlag(true);
    c->SetAlarmTime(COleDateTime(2006, 1, 2, 3, 4, 0));
    c->SetMemo("call back");
    ImportEnvironment::Add(std::move(c));
    auto t = std::make_unique<CToDoListItem>(STORAGE_PC);
    t->SetSubject("Steuer");
    t->SetLevel(TODOLEVEL_2);
    t->SetEnable(true);
    t->SetMemo("bis Mai");
    ImportEnvironment::Add(std::move(t));
}

TEST_F(Wizard, EveryKindGoesOutToACsvFileAndComesBackIntoAnEmptyStore)
{
    AddOneOfEachKind();
    env.ReloadFromStore();
    const std::vector<CPvCollection*> kinds = ImportEnvironment::Collections();
    const int categories[] = {IECATEGORY_PHONEBOOK, IECATEGORY_SMS, IECATEGORY_SCHEDULE,
                              IECATEGORY_ANNIVERSARY, IECATEGORY_RESERVEDCALL, IECATEGORY_TODO};
    std::vector<std::vector<std::vector<std::string>>> before;
    for (CPvCollection* kind : kinds)
        before.push_back(PcFields(*kind));

    // Out: the file typed without its ending, or chosen in the save dialog.
    for (int category : categories) {
        const std::string name = "kind" + std::to_string(category);
        User user;
        user.Then({Operation(IETYPE_CSV_EXPORT), Kind(category)});
        if (category % 2)
            user.Then(TypePath(Path(name)));
        else
            user.Then({Browse(), Pick(Path(name)), [&](QWidget* w) {
                           EXPECT_EQ(PathEdit(w)->text().toStdString(), Path(name + ".csv"));
                           Click(w, ID_WIZNEXT);
                       }});
        EXPECT_EQ(user.Run(env.doc), IDOK) << name;
        EXPECT_TRUE(std::filesystem::exists(Path(name + ".csv"))) << name;
    }
    EXPECT_TRUE(env.boxes.empty());

    // An empty store on a new file.
    ImportEnvironment::Reset();
    PvDataSetPimStore(nullptr);
    env.real.Close();
    std::filesystem::remove(env.dir / "PIM.db");
    env.UseRealStore();

    // In: the file chosen, the preview's first record, Finish.
    for (size_t k = 0; k < kinds.size(); ++k) {
        const int category = categories[k];
        const std::string file = Path("kind" + std::to_string(category) + ".csv");
        User user;
        user.Then({Operation(IETYPE_CSV_IMPORT), Kind(category), Browse(), Pick(file), Next(), [&](QWidget* w) {
                       EXPECT_EQ(Page(w)->GetDlgItemText(IDC_IE_FIELD_COUNTER),
                                 "Record 1 of " + std::to_string(before[k].size()));
                       Click(w, ID_WIZFINISH);
                   }});
        EXPECT_EQ(user.Run(env.doc), IDOK) << file;
    }
    ASSERT_EQ(env.boxes.size(), kinds.size()) << "one tally per import";
    EXPECT_EQ(env.boxes[0].text, "2 records were imported; 0 could not be saved.");

    // What the store holds after a restart.
    env.ReloadFromStore();
    for (size_t k = 0; k < kinds.size(); ++k)
        EXPECT_EQ(PcFields(*kinds[k]), before[k]) << "kind " << k;
}

TEST_F(Wizard, ThePreviewShowsOneRecordAtATimeAndStartsAfreshWithAnotherFile)
{
    const std::string first = env.File("first.csv",
                                       "\"Name\",\"Phone No.\",\"Memo\"\r\n\"Pia\",\"0301\",\"zwei\r\nZeilen\"\r\n"
                                       "\"Max\",\"0302\",\"\"\r\n\"Eva\",\"0303\",\"\"\r\n");
    const std::string second = env.File("second.csv", "\"Name\",\"Phone No.\"\r\n\"Uwe\",\"0304\"\r\n");
    const auto shows = [](QWidget* w, const std::string& counter, std::vector<std::string> values) {
        EXPECT_EQ(Page(w)->GetDlgItemText(IDC_IE_FIELD_COUNTER), counter);
        auto* list = Page(w)->Item<QTreeWidget>(IDC_IE_FIELD_LIST);
        std::vector<std::string> shown;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            shown.push_back(list->topLevelItem(i)->text(1).toStdString());
        EXPECT_EQ(shown, values);
    };
    User user;
    user.Then({Operation(IETYPE_CSV_IMPORT), Kind(0), Browse(), Pick(first), Next()});
    user.Then([&](QWidget* w) {
        auto* list = Page(w)->Item<QTreeWidget>(IDC_IE_FIELD_LIST);
        ASSERT_EQ(list->topLevelItemCount(), 3);
        EXPECT_EQ(list->topLevelItem(2)->text(0).toStdString(), "Memo");
        EXPECT_EQ(list->headerItem()->text(0).toStdString(), "Field");
        EXPECT_EQ(list->headerItem()->text(1).toStdString(), "Value");
        EXPECT_EQ(w->windowTitle().toStdString(), "Import: Phonebook");
        shows(w, "Record 1 of 3", {"Pia", "0301", "zwei Zeilen"});
        Click(w, IDC_IE_FIELD_PREVIOUS);
        shows(w, "Record 1 of 3", {"Pia", "0301", "zwei Zeilen"});
        Click(w, IDC_IE_FIELD_NEXT);
        shows(w, "Record 2 of 3", {"Max", "0302", ""});
        Click(w, IDC_IE_FIELD_NEXT);
        Click(w, IDC_IE_FIELD_NEXT);
        shows(w, "Record 3 of 3", {"Eva", "0303", ""});
        Click(w, IDC_IE_FIELD_PREVIOUS);
        shows(w, "Record 2 of 3", {"Max", "0302", ""});
        std::string why;
        EXPECT_TRUE(test::LaidOutCleanly(*w, &why)) << why;
        ui::SaveScreenshot(*w, "PvImportExport-wizard-preview");
        Click(w, ID_WIZBACK);
    });
    user.Then({Browse(), Pick(second), Next()});
    user.Then([&](QWidget* w) {
        shows(w, "Record 1 of 1", {"Uwe", "0304"});
        Click(w, ID_WIZFINISH);
    });
    EXPECT_EQ(user.Run(env.doc), IDOK);
    EXPECT_EQ(PcNames(), std::vector<std::string>{"Uwe"}) << "only the second file";
}

TEST_F(Wizard, AFileThatCannotBeImportedIsToldWithItsOwnMessage)
{
    const struct {
        const char* what;
        std::string bytes;   // empty: the file is gone before Next
        unsigned message;
    } cases[] = {
        {"a file gone before it was read", "", textid::IDS_IE_FILE_NOT_READ},
        {"a header and one row without its line end", "\"Name\",\"Phone No.\"\r\n\"Pia\"", textid::IDS_IE_ROWS_NOT_READ},
        {"a row of another width", "\"Name\",\"Phone No.\"\r\n\"Pia\",\"0301\",\"x\"\r\n", textid::IDS_IE_ROWS_NOT_READ},
        {"a header alone", "\"Name\",\"Phone No.\"\r\n", textid::IDS_IE_ROWS_NOT_READ},
        {"no column of the kind", "\"Colour\",\"Size\"\r\n\"red\",\"XL\"\r\n", textid::IDS_IE_NO_COLUMN_MAPPED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        env.boxes.clear();
        const std::string file = env.File("in.csv", c.bytes.empty() ? "\"Name\"\r\n\"Pia\"\r\n" : c.bytes);
        User user;
        user.Then({Operation(IETYPE_CSV_IMPORT), Kind(0), Browse(), Pick(file), [&](QWidget* w) {
                       if (c.bytes.empty())
                           std::filesystem::remove(file);
                       Click(w, ID_WIZNEXT);
                   }});
        EXPECT_EQ(user.Run(env.doc), IDCANCEL);
        EXPECT_EQ(Texts(env.boxes), std::vector<std::string>{ImportEnvironment::Text(c.message)});
        EXPECT_TRUE(CPhonebook::Instance().Items().empty());
    }
}

TEST_F(Wizard, AnExportAsksBeforeItReplacesAFile)
{
    Entry("Pia", "0301");
    const std::string old = "old contents";
    const std::string report = env.File("report.csv", old);
    const std::string question = "The file " + report + " already exists.\nDo you want to replace it?";

    // Typed without the ending: No keeps the page and the file, Yes writes it.
    answers = {IDNO, IDYES};
    User typed;
    typed.Then({Operation(IETYPE_CSV_EXPORT), Kind(0), [&](QWidget* w) {
                    TypePath("report")(w);
                    ASSERT_TRUE(w->isVisible());
                    EXPECT_EQ(TempDir::readFile(report), old);
                    EXPECT_EQ(PathEdit(w)->selectedText().toStdString(), "report");
                    Click(w, ID_WIZNEXT);
                }});
    EXPECT_EQ(typed.Run(env.doc), IDOK);
    EXPECT_EQ(Texts(env.boxes), (std::vector<std::string>{question, question}));
    EXPECT_EQ(env.boxes[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_NE(TempDir::readFile(report).find("Pia"), std::string::npos);

    // Chosen in the save dialog without the ending: the dialog did not ask
    // about report.csv, so the wizard does.
    env.File("report.csv", old);
    env.boxes.clear();
    answers = {IDNO};
    User chosen;
    chosen.Then({Operation(IETYPE_CSV_EXPORT), Kind(0), Browse(), Pick(Path("report")), Next(), Cancel()});
    EXPECT_EQ(chosen.Run(env.doc), IDCANCEL);
    EXPECT_EQ(Texts(env.boxes), std::vector<std::string>{question});
    EXPECT_EQ(TempDir::readFile(report), old);

    // Chosen with the ending: the save dialog's own question is the only one.
    env.boxes.clear();
    User confirmed;
    confirmed.Then({Operation(IETYPE_CSV_EXPORT), Kind(0), Browse(), Pick(report),
                    [](QWidget* w) {
                        auto* box = qobject_cast<QMessageBox*>(w);
                        ASSERT_NE(box, nullptr) << "the save dialog asks";
                        box->button(QMessageBox::Yes)->click();
                    },
                    Next()});
    EXPECT_EQ(confirmed.Run(env.doc), IDOK);
    EXPECT_TRUE(env.boxes.empty());
    EXPECT_NE(TempDir::readFile(report).find("Pia"), std::string::npos);
}

TEST_F(Wizard, AnAccessFileIsChosenAndImported)
{
    // A file that is no Access file: the import refuses it, no progress
    // window is left, nothing is saved.
    const std::string notes = env.File("notes.mdb", "Standard Jet DB? no, a text file\n");
    User user;
    user.Then({Operation(IETYPE_ACCESS_IMPORT), [](QWidget* w) {
                   EXPECT_EQ(ListTexts(w, IDC_IE_CATEGORY_LIST), (std::vector<std::string>{"Phonebook", "SMS"}));
                   Kind(0)(w);
               },
               Browse(), Pick(notes), [&](QWidget* w) {
                   EXPECT_EQ(PathEdit(w)->text().toStdString(), notes) << "no ending added";
                   Click(w, ID_WIZNEXT);
               }});
    EXPECT_EQ(user.Run(env.doc), IDOK);
    ASSERT_EQ(env.boxes.size(), 1u);
    EXPECT_EQ(env.boxes[0].text, "Invalid Format");
    EXPECT_TRUE(CPhonebook::Instance().Items().empty());

    // A real Access file (when npm has brought it) without the contacts table.
    const char* fruit = std::getenv("QUILLON_FRUIT_MDB");
    if (!fruit) {
        std::cout << "skipped (npm is not installed, so fruit.mdb is missing): a real Access file\n";
        return;
    }
    env.boxes.clear();
    User real;
    real.Then({Operation(IETYPE_ACCESS_IMPORT), Kind(1), Browse(), Pick(fruit), Next()});
    EXPECT_EQ(real.Run(env.doc), IDOK);
    EXPECT_EQ(Texts(env.boxes), std::vector<std::string>{"Invalid Format"});
    EXPECT_TRUE(CSMS::Instance().Items().empty());
}

const std::string kCards =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u-1\r\nFN:Zelda Zahn\r\nTEL;TYPE=CELL:0170111\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u-2\r\nFN:Anna Beispiel\r\nTEL;TYPE=HOME:0302\r\n"
    "EMAIL:anna@example.org\r\nEND:VCARD\r\n";

TEST_F(Wizard, TheContactsFolderIsWrittenAndReadThroughTheWizard)
{
    const std::filesystem::path folder = env.dir / "Contacts";
    ASSERT_TRUE(OutlookItemManager::SetContactsFolder(folder.string()));
    Entry("Pia Beispiel", "0301");
    Entry("Max Muster", "0170123");

    // Out: the kind page offers the phonebook alone and ends the wizard.
    User out;
    out.Then({Operation(IETYPE_OUTLOOK_EXPORT), Next()});
    EXPECT_EQ(out.Run(env.doc), IDOK);
    EXPECT_EQ(out.seen, (std::vector<UINT>{IDD_IE_TYPE, IDD_IE_CATEGORY}));
    std::vector<contacts::Contact> written;
    ASSERT_TRUE(contacts::ContactFolder(folder.string()).ReadAll(written));
    ASSERT_EQ(written.size(), 2u);
    std::set<std::string> names{written[0].name, written[1].name};
    EXPECT_EQ(names, (std::set<std::string>{"Pia Beispiel", "Max Muster"}));

    // In: the folder's cards become PC entries, kept in the store.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    TempDir::writeFile(folder / "cards.vcf", kCards);
    User in;
    in.Then({Operation(IETYPE_OUTLOOK_IMPORT), [](QWidget* w) {
                 EXPECT_EQ(Page(w)->GetDlgItemText(ID_WIZNEXT), "Finish");
                 Click(w, ID_WIZNEXT);
             }});
    EXPECT_EQ(in.Run(env.doc), IDOK);
    EXPECT_TRUE(env.boxes.empty()) << (env.boxes.empty() ? "" : env.boxes[0].text);
    env.ReloadFromStore();
    auto names2 = PcNames();
    std::sort(names2.begin(), names2.end());
    EXPECT_EQ(names2, (std::vector<std::string>{"Anna Beispiel", "Max Muster", "Pia Beispiel", "Zelda Zahn"}));
}

TEST_F(Wizard, TheAddressBookFileIsExchangedBothWays)
{
    const std::string book = Path("book.vcf");
    TempDir::writeFile(book, kCards);
    ASSERT_TRUE(CWabObj::SetAddressBookFile(book));
    Entry("Pia Beispiel", "0301");
    const auto row = [](QWidget* w, UINT list, const std::string& name) {
        auto* tree = Page(w)->Item<QTreeWidget>(list);
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            if (tree->topLevelItem(i)->text(0).toStdString() == name) {
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                                  tree->visualItemRect(tree->topLevelItem(i)).center());
                return;
            }
        }
        ADD_FAILURE() << "no row " << name;
    };
    User user;
    user.Then({Operation(IETYPE_WAB), [&](QWidget* w) {
                   EXPECT_NE(dynamic_cast<CIEWabDlg*>(w), nullptr);
                   row(w, IDC_WAB_BOOK_LIST, "Zelda Zahn");
                   Click(w, IDC_WAB_TO_PV);
                   row(w, IDC_WAB_PV_LIST, "Pia Beispiel");
                   Click(w, IDC_WAB_TO_BOOK);
                   Click(w, IDC_WAB_CLOSE);
               }});
    EXPECT_EQ(user.Run(env.doc), IDOK);
    EXPECT_EQ(user.seen, (std::vector<UINT>{IDD_IE_TYPE, IDD_IE_WAB}));
    EXPECT_TRUE(env.boxes.empty());
    std::vector<contacts::Contact> read;
    ASSERT_TRUE(contacts::ReadAddressBook(book, read));
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[2].name, "Pia Beispiel");
    env.ReloadFromStore();
    auto names = PcNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Pia Beispiel", "Zelda Zahn"}));
}

// ---- The thread's locale and the pages' looks.

TEST_F(Wizard, TheThreadRunsInTheUsersLocaleAndGetsItsOwnBack)
{
    // The user's locale is the one the environment names; the thread runs in
    // one of its own before the wizard.
    const char* lcAll = std::getenv("LC_ALL");
    const std::string previousLcAll = lcAll ? lcAll : "";
    ::setenv("LC_ALL", "C.UTF-8", 1);
    const locale_t own = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    ASSERT_NE(own, static_cast<locale_t>(0));
    const locale_t before = uselocale(own);
    std::string codeset;
    User user;
    user.Then([&](QWidget* w) {
        codeset = nl_langinfo(CODESET);
        Click(w, IDCANCEL);
    });
    EXPECT_EQ(user.Run(env.doc), IDCANCEL);
    EXPECT_EQ(codeset, "UTF-8") << "the user's locale during the run";
    EXPECT_EQ(uselocale(static_cast<locale_t>(0)), own) << "the thread's own locale afterwards";

    // The same after a run that went through to its work.
    User exporting;
    exporting.Then({Operation(IETYPE_CSV_EXPORT), Kind(0), TypePath("out")});
    EXPECT_EQ(exporting.Run(env.doc), IDOK);
    EXPECT_EQ(uselocale(static_cast<locale_t>(0)), own);
    uselocale(before);
    freelocale(own);
    if (lcAll)
        ::setenv("LC_ALL", previousLcAll.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
}

TEST_F(Wizard, AFailureInTheMiddleKeepsWhatWasSavedAndClosesTheProgressWindow)
{
    // The store refuses the second of three rows.
    PvDataSetPimStore(&env.store);
    ImportEnvironment::Reset();
    env.store.refuse = {2};
    const std::string file =
        env.File("three.csv", "\"Name\",\"Phone No.\"\r\n\"Pia\",\"0301\"\r\n\"Max\",\"0302\"\r\n\"Eva\",\"0303\"\r\n");
    User user;
    user.Then({Operation(IETYPE_CSV_IMPORT), Kind(0), Browse(), Pick(file), Next(), [](QWidget* w) {
                   Click(w, ID_WIZFINISH);
               }});
    EXPECT_EQ(user.Run(env.doc), IDOK);
    // The store's refusal is told where it happens, the count at the end.
    EXPECT_EQ(Texts(env.boxes), (std::vector<std::string>{"The local store could not save the change.",
                                                           "2 records were imported; 1 could not be saved."}));
    EXPECT_EQ(PcNames(), (std::vector<std::string>{"Pia", "Eva"}));

    // A contacts folder that cannot be made: told, and no window stays open.
    env.boxes.clear();
    const std::string notAFolder = env.File("not-a-folder", "a file");
    ASSERT_TRUE(OutlookItemManager::SetContactsFolder(notAFolder + "/Contacts"));
    User out;
    out.Then({Operation(IETYPE_OUTLOOK_EXPORT), Next()});
    EXPECT_EQ(out.Run(env.doc), IDOK);
    EXPECT_EQ(env.boxes.size(), 1u);
}

TEST_F(Wizard, EveryPageShowsItsTextsWhole)
{
    const std::string file = env.File("shot.csv", "\"Name\",\"Phone No.\"\r\n\"Pia\",\"0301\"\r\n");
    const auto shot = [](const char* name, Step then) {
        return [name, then](QWidget* w) {
            std::string why;
            EXPECT_TRUE(test::LaidOutCleanly(*w, &why)) << name << ": " << why;
            ui::SaveScreenshot(*w, name);
            then(w);
        };
    };
    User import;
    import.Then({shot("PvImportExport-wizard-type", Operation(IETYPE_CSV_IMPORT)),
                 shot("PvImportExport-wizard-kind", Kind(0)), Browse(), Pick(file),
                 shot("PvImportExport-wizard-file", Next()), Cancel()});
    EXPECT_EQ(import.Run(env.doc), IDCANCEL);
    User exporting;
    exporting.Then({Operation(IETYPE_CSV_EXPORT), shot("PvImportExport-wizard-kind-export", Kind(1)),
                    [shot](QWidget* w) {
                        QTest::keyClicks(PathEdit(w), "messages");
                        shot("PvImportExport-wizard-file-export", Cancel())(w);
                    }});
    EXPECT_EQ(exporting.Run(env.doc), IDCANCEL);
    User outlook;
    outlook.Then({Operation(IETYPE_OUTLOOK_IMPORT), shot("PvImportExport-wizard-kind-outlook", Cancel())});
    EXPECT_EQ(outlook.Run(env.doc), IDCANCEL);
}

} // namespace
