// A worker asks the GUI thread for a dialog and waits; long work runs off the
// GUI thread while it stays painted; the message box's Qt face.
#include "Platform/Ui/DataExchange.h"
#include "Platform/Ui/Dialog.h"
#include "Platform/Ui/GuiThread.h"
#include "Platform/Ui/JobRunner.h"
#include "Platform/Ui/MessageBoxUi.h"
#include "Platform/Ui/tests/SampleIds.h"
#include "Platform/Ui/tests/SampleSupport.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <thread>

namespace {

using namespace sample;

// Answers the next modal question sample: types into its answer field, then
// presses the button.
void AnswerNextModal(const QString& typed, UINT buttonId)
{
    // The text and the button id are captured by value, since this runs from the event loop after
    // AnswerNextModal has returned.
    test::WhenModalOpens([typed, buttonId](QWidget* modal) {
        auto* dialog = dynamic_cast<ui::CDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        if (auto* edit = dialog->Item<QLineEdit>(IDC_ANSWER))
            QTest::keyClicks(edit, typed);
        QTest::mouseClick(dialog->Item<QPushButton>(buttonId), Qt::LeftButton);
    });
}

// The exchange ties IDC_ANSWER to answer, so the caller reads the typed text from the object once
// DoModal has returned IDOK.
class Question : public ui::CDialog {
public:
    Question() : CDialog(IDD_QUESTION) {}
    std::string answer;

protected:
    void DoDataExchange(ui::CDataExchange* pDX) override { DDX_Text(pDX, IDC_ANSWER, answer); }
};

TEST(ThreadsTest, AWorkersModalRequestIsAnsweredOnTheGuiThreadWhileTheWorkerWaits)
{
    test::SampleLibrary library;
    // Atomic because the GUI thread polls it while the worker runs; password and ranOn are plain
    // and are read only after join.
    std::atomic<bool> answered{false};
    std::optional<std::string> password;
    std::thread::id ranOn;
    std::thread worker([&] {
        password = ui::CallOnGuiThread([&] {
            ranOn = std::this_thread::get_id();
            Question question;
            return question.DoModal() == IDOK ? question.answer : std::string();
        });
        answered = true;
    });
    // The GUI thread goes on with its own events while the question is open
    // and the worker waits: the question is answered only after a tick.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() && !answered.load())
            ++ticks;
    });
    ticker.start(1);
    bool ticked = false;
    // This first callback does not answer: it pumps until the ticker has fired with the question
    // open, and then queues the real answer, which finds the same window still modal. Queued
    // earlier, the answer could close the question before a tick was counted.
    test::WhenModalOpens([&](QWidget*) {
        ticked = test::pumpUntil([&] { return ticks > 0; });
        AnswerNextModal("1234", IDOK);
    });
    // Pumping must come before join: the worker waits for this thread to run the question, so
    // joining first would block both for good.
    ASSERT_TRUE(test::pumpUntil([&] { return answered.load(); }));
    worker.join();
    EXPECT_TRUE(ticked);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(password, std::optional<std::string>("1234"));
    EXPECT_TRUE(ui::RunOnGuiThread([] {})) << "on the GUI thread it runs at once";
}

TEST(ThreadsTest, AnExceptionOfTheGuiSideReachesTheAskingWorker)
{
    std::string caught;
    std::thread worker([&] {
        try {
            // The throw happens on the GUI thread, inside the callable; it has to come out of
            // RunOnGuiThread in the worker with its message intact, and not out of the pump.
            ui::RunOnGuiThread([] { throw std::runtime_error("no window"); });
        } catch (const std::exception& e) {
            caught = e.what();
        }
    });
    ASSERT_TRUE(test::pumpUntil([&] { return !caught.empty(); }));
    worker.join();
    EXPECT_EQ(caught, "no window");
}

TEST(ThreadsTest, TheQtMessageBoxShowsTheStyleAsked)
{
    ui::InstallQtMessageBox();
    // The rows with NoButton show what Escape means: Cancel where there is one (even with the
    // second button as default), OK for a lone OK button, and No for a Yes/No box.
    const struct {
        UINT type;
        QMessageBox::StandardButton press; // NoButton: close with Escape
        int answer;
        QMessageBox::Icon icon;
    } cases[] = {
        {MB_YESNO | MB_ICONQUESTION, QMessageBox::No, IDNO, QMessageBox::Question},
        {MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON2, QMessageBox::NoButton, IDCANCEL, QMessageBox::Warning},
        {MB_OKCANCEL, QMessageBox::Ok, IDOK, QMessageBox::NoIcon},
        {MB_OK | MB_ICONERROR, QMessageBox::NoButton, IDOK, QMessageBox::Critical},
        {MB_YESNO | MB_DEFBUTTON2, QMessageBox::NoButton, IDNO, QMessageBox::NoIcon},
    };
    for (const auto& c : cases) {
        QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
        QString seenText, seenCaption;
        test::WhenModalOpens([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            seenIcon = box->icon();
            seenText = box->text();
            seenCaption = box->windowTitle();
            if (c.press == QMessageBox::NoButton)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(c.press)->click();
        });
        // Zero stands for no answer yet, which works because the expected ids are all nonzero.
        int answer = 0;
        // From a worker, as the phone library asks.
        std::thread worker([&] { answer = MessageBox(NULL_HWND, "Delete the entry?", "Velmora Quillon", c.type); });
        ASSERT_TRUE(test::pumpUntil([&] { return answer != 0; }));
        worker.join();
        EXPECT_EQ(answer, c.answer) << c.type;
        EXPECT_EQ(seenIcon, c.icon) << c.type;
        EXPECT_EQ(seenText, "Delete the entry?");
        EXPECT_EQ(seenCaption, "Velmora Quillon");
    }
    // Cleared so that the handler does not stay in place for later tests in the same process.
    SetMessageBoxHandler(nullptr);
}

// A window that counts its paints.
struct PaintCounter : QWidget {
    int paints = 0;
    void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST(ThreadsTest, AJobRunsOffTheGuiThreadAndTheWindowStaysPaintedWithEveryReportInOrder)
{
    PaintCounter window;
    window.resize(100, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    ui::CJobRunner runner;
    std::vector<int> positions;
    int paintsBefore = window.paints;
    // update() only asks for a paint; the paint itself comes when the GUI thread handles events,
    // so the count grows only if Run keeps processing them.
    runner.OnProgress([&](int position, const std::string&) {
        positions.push_back(position);
        window.update(); // the progress shown
    });
    std::thread::id workedOn;
    std::atomic<bool> release{false};
    int paintsDuringJob = 0;
    // Armed before Run because Run does not return until the work ends. After 20 ms it takes the
    // paint count and lets the worker go; if Run did not process events, the worker would wait
    // forever.
    QTimer::singleShot(20, [&] {
        paintsDuringJob = window.paints - paintsBefore;
        release = true;
    });
    runner.Run([&](ui::CJob& job) {
        workedOn = std::this_thread::get_id();
        for (int i = 1; i <= 5; ++i)
            job.Progress(i);
        while (!release) // the GUI thread's timer must run meanwhile
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Sent right before the work ends, so it shows that even a last report is delivered before
        // Run returns.
        job.Progress(6);
    });
    EXPECT_NE(workedOn, std::this_thread::get_id());
    EXPECT_EQ(positions, (std::vector<int>{1, 2, 3, 4, 5, 6})) << "every report, in order, before Run returns";
    EXPECT_GT(paintsDuringJob, 0) << "the window was painted while the work ran";
}

TEST(ThreadsTest, AJobsExceptionIsThrownOnTheGuiThreadAndCancelReachesTheWork)
{
    ui::CJobRunner runner(ui::JobInput::Live);
    // The same runner is used again below, so a job that throws must leave it ready for another
    // Run.
    EXPECT_THROW(runner.Run([](ui::CJob&) { throw std::runtime_error("port gone"); }), std::runtime_error);
    bool sawCancel = false;
    // Cancelling is cooperative: the job ends because its loop sees Cancelled(), not because its
    // thread is stopped. The timer is queued first, since Run occupies this thread.
    QTimer::singleShot(5, [&] { runner.Cancel(); });
    runner.Run([&](ui::CJob& job) {
        while (!job.Cancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sawCancel = true;
    });
    EXPECT_TRUE(sawCancel);
    EXPECT_FALSE(runner.Running());
}

} // namespace
