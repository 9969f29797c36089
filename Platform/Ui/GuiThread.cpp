#include "Platform/Ui/GuiThread.h"

#include <QCoreApplication>
#include <QThread>

#include <future>

namespace ui {

bool IsGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool RunOnGuiThread(std::function<void()> job)
{
    if (IsGuiThread()) {
        job();
        return true;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    // The promise lives in the queued call: when the application drops the call
    // unrun (it is shutting down), the promise goes with it and the wait below
    // ends as broken instead of hanging.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    const bool queued = QMetaObject::invokeMethod(
        app,
        [job = std::move(job), done] {
            try {
                job();
                done->set_value();
            } catch (...) {
                done->set_exception(std::current_exception());
            }
        },
        Qt::QueuedConnection);
    if (!queued)
        return false;
    done.reset();
    try {
        finished.get();
    } catch (const std::future_error&) {
        return false;
    }
    return true;
}

} // namespace ui
