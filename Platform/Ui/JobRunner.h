#pragma once
// Phone work started from a window: it runs on a thread of its own while the GUI
// thread goes on painting and handling timers and messages, so the window shows
// the progress and stays painted. User input is held until the work is done
// (it is handled then, not dropped), as the windows' own pumps held it; a window
// with a Stop button lets input through instead and disables what must not be
// touched itself.
#include "Platform/Ui/UiApi.h"

#include <atomic>
#include <functional>
#include <string>

namespace ui {

// What the work sees of its window.
class UI_API CJob {
public:
    // Hands a report to the window's progress handler on the GUI thread, in order.
    void Progress(int position, const std::string& text = std::string());
    // The window asked the work to stop (a Stop button).
    bool Cancelled() const { return m_cancelled.load(); }

private:
    friend class CJobRunner;
    std::atomic<bool> m_cancelled{false};
    std::function<void(int, const std::string&)> m_report;
};

enum class JobInput {
    Held, // user input waits until the work is done
    Live, // input is handled meanwhile (the window's Stop button)
};

class UI_API CJobRunner {
public:
    using Work = std::function<void(CJob&)>;
    using ProgressHandler = std::function<void(int position, const std::string& text)>;

    explicit CJobRunner(JobInput input = JobInput::Held) : m_input(input) {}

    // Called on the GUI thread for each report of the work.
    void OnProgress(ProgressHandler handler) { m_onProgress = std::move(handler); }

    // Runs the work and returns when it is done, every report of it handled. An
    // exception of the work is thrown again here, on the GUI thread, as if the
    // work had run here. Called from the GUI thread.
    void Run(const Work& work);

    // Asks a running work to stop (CJob::Cancelled); safe from any handler.
    void Cancel();
    bool Running() const { return m_job != nullptr; }

private:
    JobInput m_input;
    ProgressHandler m_onProgress;
    CJob* m_job = nullptr;
};

// Handles the pending paints, timers and messages of the GUI thread without
// user input (the dialogs' pump inside a long loop); false once the application
// is shutting down.
UI_API bool PumpPaint();

} // namespace ui
