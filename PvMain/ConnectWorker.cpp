// The connect worker.
#include "PvMain/ConnectWorker.h"

#include "PvData/DataInterface.h"
#include "VLMGSMAPI/GsmBase.h"

CConnectWorker::CConnectWorker(Deliver deliver) : CConnectWorker(std::move(deliver), Timing()) {}

CConnectWorker::CConnectWorker(Deliver deliver, Timing timing) : m_deliver(std::move(deliver)), m_timing(timing) {}

// The flags are changed under the lock so that the worker's next Current or Pause fails, and the
// notify ends a pause early. The join must come before the members go, since the thread uses them,
// and destroying a joinable std::thread ends the program. It can wait as long as a phone call
// already under way takes.
CConnectWorker::~CConnectWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_quitting = true;
        ++m_generation;
        m_pending = false;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

unsigned CConnectWorker::Generation() const
{
    std::lock_guard lock(m_mutex);
    return m_generation;
}

bool CConnectWorker::Running() const
{
    std::lock_guard lock(m_mutex);
    return m_running;
}

bool CConnectWorker::Current(unsigned generation) const
{
    std::lock_guard lock(m_mutex);
    // The worker asks this between its phone calls, because a call that has begun is not
    // interrupted.
    return generation == m_generation && m_lineUp && !m_quitting;
}

void CConnectWorker::LineUp()
{
    {
        std::lock_guard lock(m_mutex);
        // The new number makes a running worker stale at once. Its successor is only noted in
        // m_pending, and Finished launches it. Launch is called outside this block because it
        // locks the same non-recursive mutex.
        ++m_generation;
        m_lineUp = true;
        if (m_running) {
            m_pending = true;
            m_wake.notify_all();
            return;
        }
    }
    Launch(Job::Connect);
}

void CConnectWorker::LineDown()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_generation;
        m_lineUp = false;
        // A line-up and then a line-down during one run must leave nothing for Finished to launch.
        m_pending = false;
    }
    m_wake.notify_all();
}

void CConnectWorker::PollModelName() { StartQuery(Job::ModelName); }

void CConnectWorker::ReadPhoneInfo() { StartQuery(Job::PhoneInfo); }

void CConnectWorker::StartQuery(Job job)
{
    {
        // The generation is not raised: a query belongs to the connection that is already up.
        std::lock_guard lock(m_mutex);
        if (m_running || !m_lineUp)
            return;
    }
    Launch(job);
}

void CConnectWorker::Launch(Job job)
{
    // The previous worker has left (Finished ran on this thread): join it.
    if (m_thread.joinable())
        m_thread.join();
    unsigned generation;
    {
        std::lock_guard lock(m_mutex);
        m_running = true;
        generation = m_generation;
    }
    // The thread gets its own copy of the generation and compares it with the changing member
    // later.
    m_thread = std::thread([this, generation, job] {
        if (job == Job::Connect)
            Run(generation);
        else
            Query(job, generation);
        // Posted after the work on each return path. Queued calls to one object run in posting
        // order, so Finished comes after the run's result.
        Post({});   // the end of the run: Finished on the GUI thread
    });
}

bool CConnectWorker::Pause(unsigned generation)
{
    std::unique_lock lock(m_mutex);
    // The wait ends early on a new generation, which LineUp and LineDown both bring; otherwise it
    // lasts the full tryPause.
    m_wake.wait_for(lock, m_timing.tryPause,
                    [&] { return generation != m_generation || m_quitting; });
    return generation == m_generation && m_lineUp && !m_quitting;
}

void CConnectWorker::Run(unsigned generation)
{
    ConnectResult result;
    result.generation = generation;
    for (int tries = 0; Current(generation);) {
        const GSM_ERROR code = atz();
        if (code == GSM_OK) {
            if (!Current(generation))
                return;
            // ATZ answered without a model name counts as a failed try too.
            if (GetModelName(result.modelName))
                break;
            result.modelName.clear();
        } else if (code == GSM_E_LINK_LOST) {
            result.kind = ConnectResult::LinkLost;
            Post(result);
            return;
        }
        if (!Current(generation))
            return;
        // With three tries, failures 1 and 2 lead to a pause and failure 3 ends the loop without
        // one. The result is still Online, with an empty name and simNotReady set.
        if (++tries >= m_timing.tries) {
            result.simNotReady = true;
            break;
        }
        if (!Pause(generation))
            return;
    }
    if (!Current(generation))
        return;
    result.kind = ConnectResult::Online;
    result.modelId = GetModelId();
    Post(result);
}

void CConnectWorker::Query(Job job, unsigned generation)
{
    ConnectResult result;
    result.generation = generation;
    if (job == Job::ModelName) {
        result.kind = ConnectResult::ModelName;
        if (GetModelName(result.modelName))
            result.modelId = GetModelId();
        else
            result.modelName.clear();
    } else {
        result.kind = ConnectResult::PhoneInfo;
        // Its defaults stand when the phone does not answer.
        result.phoneInfoRead = GetPhoneInfo(result.phoneInfo);
    }
    if (Current(generation))
        Post(result);
}

void CConnectWorker::Post(ConnectResult result)
{
    // A default record (generation 0 is never current) marks the end of a run.
    const bool end = result.generation == 0;
    // m_context ties the queued call to the worker: Qt drops calls still waiting when that object
    // is destroyed.
    QMetaObject::invokeMethod(
        &m_context,
        [this, result = std::move(result), end] {
            if (end) {
                Finished();
                return;
            }
            {
                std::lock_guard lock(m_mutex);
                // A line-down or a newer line-up since: stale.
                if (result.generation != m_generation || !m_lineUp || m_quitting)
                    return;
            }
            // The lock is released by now, so the receiver may call LineDown or another method of
            // this class without blocking itself.
            if (m_deliver)
                m_deliver(result);
        },
        Qt::QueuedConnection);
}

void CConnectWorker::Finished()
{
    bool again;
    {
        std::lock_guard lock(m_mutex);
        // m_running falls here and not when the thread's work ends, so Running stays true until
        // the GUI thread handles the end mark.
        m_running = false;
        again = m_pending && m_lineUp && !m_quitting;
        m_pending = false;
    }
    if (m_thread.joinable())
        m_thread.join();
    if (again)
        Launch(Job::Connect);
}
