#include "Platform/Ui/JobRunner.h"

#include "Platform/Ui/Guard.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>

#include <exception>
#include <thread>

namespace ui {

void CJob::Progress(int position, const std::string& text)
{
    if (m_report)
        m_report(position, text);
}

void CJobRunner::Cancel()
{
    if (m_job)
        m_job->m_cancelled = true;
}

void CJobRunner::Run(const Work& work)
{
    CJob job;
    QEventLoop loop;
    // Reports and the end are queued calls on the loop object, so they arrive
    // on the GUI thread in the order the work made them.
    job.m_report = [this, &loop](int position, const std::string& text) {
        QMetaObject::invokeMethod(
            &loop, [this, position, text] {
                if (m_onProgress)
                    Guarded([&] { m_onProgress(position, text); });
            },
            Qt::QueuedConnection);
    };
    std::exception_ptr failure;
    m_job = &job;
    std::thread worker([&] {
        try {
            work(job);
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec(m_input == JobInput::Held ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
    worker.join();
    // Reports queued after the end was.
    QCoreApplication::sendPostedEvents(&loop, QEvent::MetaCall);
    m_job = nullptr;
    if (failure)
        std::rethrow_exception(failure);
}

bool PumpPaint()
{
    if (QCoreApplication::closingDown() || !QCoreApplication::instance())
        return false;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return true;
}

} // namespace ui
