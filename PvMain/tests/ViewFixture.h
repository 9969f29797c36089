#pragma once
// What the views' tests share: the English texts, settings and the real local
// store in a folder of the test's own, the document, the message boxes and
// status texts the user would see, and the handset online behind the real
// phone library. The views sit in a plain window beside a kind bar, as they
// sit in the main window.
#include "PvMain/PhoneValues.h"
#include "PvMain/PvListView.h"

#include "Platform/Ui/Commands.h"
#include "Platform/Ui/Images.h"
#include "Platform/Ui/Screenshots.h"
#include "Platform/Ui/Text.h"
#include "Platform/Win/MessageBox.h"
#include "Platform/Win/ResourceLibrary.h"
#include "Platform/Win/Settings.h"
#include "PvData/DataInterface.h"
#include "PvData/Document.h"
#include "PvData/LocalStore.h"
#include "PvData/StatusText.h"
#include "PvLib/PvKindBar.h"
#include "VLMGSMAPI/tests/OnlinePhone.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QTest>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace test {

// Answers every load question without cancelling.
class QuietObserver : public CLoadObserver {
public:
    bool IsCancelled() override { return false; }
    void Report(const ReloadProgress&) override {}
    bool AskPassword(std::string&) override { return false; }
};

// The message boxes shown (text and caption), answered from a queue (Yes when
// it is empty); the boxes may come from the job runner's thread.
class BoxRecorder {
public:
    BoxRecorder()
    {
        previous_ = SetMessageBoxHandler([this](HWND, const std::string& text, const std::string& caption, UINT) {
            std::lock_guard<std::mutex> guard(lock_);
            boxes.push_back({text, caption});
            if (answers.empty())
                return IDYES;
            const int a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    ~BoxRecorder() { SetMessageBoxHandler(previous_); }
    struct Box {
        std::string text;
        std::string caption;
    };
    std::vector<Box> boxes;
    std::deque<int> answers;
    std::vector<std::string> Texts()
    {
        std::lock_guard<std::mutex> guard(lock_);
        std::vector<std::string> out;
        for (const Box& b : boxes)
            out.push_back(b.text);
        return out;
    }

private:
    std::mutex lock_;
    MessageBoxHandler previous_;
};

class ViewEnvironment {
public:
    ViewEnvironment()
    {
        // Dates in the British form: day first, "/" and ":".
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        english_ = CResourceLibrary::Load(PVRES_PATH);
        SetCurrentResourceLibrary(english_);
        CSettings::Instance().Reload((dir.path() / "settings.conf").string());
        opened = static_cast<bool>(store.Open());
        PvDataSetPimStore(&store);
        Reset();
        doc = std::make_unique<CPvDoc>();
        PvDataSetStatusWindow(statusWindow.GetSafeHwnd());
        SetPhoneValues({});
    }
    ~ViewEnvironment()
    {
        PvDataSetStatusWindow(NULL_HWND);
        doc.reset();
        Reset();
        PvDataSetPimStore(nullptr);
        store.Close();
        CSettings::Instance().Reload((dir.path() / "after.conf").string());
        SetCurrentResourceLibrary(nullptr);
        SetPhoneValues({});
    }
    static void Reset()
    {
        for (CPvCollection* c : std::initializer_list<CPvCollection*>{
                 &CPhonebook::Instance(), &CSMS::Instance(), &CSchedule::Instance(), &CAnniversary::Instance(),
                 &CReservedCall::Instance(), &CToDoList::Instance(), &CCallRecords::Instance()}) {
            c->RemoveAllItems(STORAGE_ALL);
            for (STORAGE s : {STORAGE_PC, STORAGE_PHONE, STORAGE_SIM})
                c->SetLoadState(s, LOADSTATE_NOT_LOADED);
        }
    }
    static std::string Text(unsigned id) { return ui::FromQ(ui::ResText(id)); }

    TempDir dir{true};
    CPvLocalStore store;
    bool opened = false;
    std::unique_ptr<CPvDoc> doc;
    BoxRecorder boxes;
    std::vector<std::string> statuses;
    CFunctionTarget statusWindow{[this](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message == WM_SETSTATUSTEXT)
            statuses.emplace_back(reinterpret_cast<const char*>(wParam));
        return 0;
    }};

private:
    std::shared_ptr<const CResourceLibrary> english_;
};

// The PC store of every kind but the call records read.
inline void LoadPcStores(CLoadObserver& observer)
{
    for (CPvCollection* c : std::initializer_list<CPvCollection*>{
             &CPhonebook::Instance(), &CSMS::Instance(), &CSchedule::Instance(), &CAnniversary::Instance(),
             &CReservedCall::Instance(), &CToDoList::Instance()})
        ASSERT_TRUE(c->Load(STORAGE_PC, observer));
}

// The handset online, its identity read, with the view environment and the
// values the frame takes at online time.
class ViewPhone : public OnlinePhone {
protected:
    void SetUp() override
    {
        OnlinePhone::SetUp();
        env = std::make_unique<ViewEnvironment>();
        ASSERT_TRUE(env->opened);
        std::string model;
        ASSERT_TRUE(VLMGSM_GetModelName(model));
        SetPhoneValues({true, 2, GetModelId()});
    }
    void TearDown() override
    {
        env.reset();
        OnlinePhone::TearDown();
    }
    std::unique_ptr<ViewEnvironment> env;
    QuietObserver observer;
};

// A plain window with a view and its kind bar, the view's commands routed.
template <typename View>
class ViewWindow {
public:
    ViewWindow()
    {
        auto* layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        kinds = new CPvKindBar(&window);
        kinds->Create(&window);
        kinds->setFixedWidth(120);
        view = new View(&window);
        QList<QPixmap> icons;
        int i = 0;
        for (const PvListKind& k : view->Kinds()) {
            icons << ui::LoadIcon(k.icon).pixmap(16, 16) << ui::LoadIcon(k.selectedIcon).pixmap(16, 16);
            kinds->AddItem(ui::ResText(k.textId), 2 * i, 2 * i + 1, i);
            ++i;
        }
        kinds->SetImageList(icons);
        layout->addWidget(kinds);
        layout->addWidget(view, 1);
        view->BindCommands(commands);
        window.resize(900, 420);
        window.show();
        QApplication::processEvents();
    }
    // The user's command through the routing, as a menu or key sends it.
    bool Command(UINT id) { return commands.Dispatch(id); }
    // Clicks row `row`, with Ctrl to add it to the selection.
    void ClickRow(int row, Qt::KeyboardModifiers mods = {})
    {
        view->scrollTo(view->model()->index(row, 2));
        const QRect r = view->visualRect(view->model()->index(row, 2));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, mods, r.center());
    }
    QString Cell(int row, int column) { return view->model()->index(row, column).data().toString(); }

    QWidget window;
    CPvKindBar* kinds = nullptr;
    View* view = nullptr;
    ui::CommandRouter commands;
};

} // namespace test
