#include "Platform/Win/Window.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimerEvent>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

// Every message to a target reaches it on its owner thread through that thread's
// dispatcher, a plain QObject living there: posted messages and timer ticks as Qt
// events and timers of the dispatcher, sends from other threads as records in the
// owner's queue of incoming sends, announced by an event. A thread that waits for
// its own send handles the sends that reach its targets meanwhile, so two threads
// sending to each other's targets do not block each other.
//
// One lock guards the table, the queues, the send records and the timer records.
// It is never held while a target handles a message.

namespace {

constexpr HWND kFirstHandle = 0x1000;
constexpr UINT kFirstRegisteredMessage = 0xC000;
constexpr UINT kLastRegisteredMessage = 0xFFFF;
// Windows raises shorter periods to this minimum too; a zero period would tick
// whenever the loop is idle.
constexpr UINT kMinimumTimerMs = 10;

QEvent::Type postedMessageType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QEvent::Type sendsWaitingType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QEvent::Type startTimerType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

struct PostedMessageEvent : QEvent {
    PostedMessageEvent(HWND h, UINT m, WPARAM w, LPARAM l)
        : QEvent(postedMessageType()), hWnd(h), message(m), wParam(w), lParam(l) {}
    HWND hWnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

struct StartTimerEvent : QEvent {
    StartTimerEvent(HWND h, uintptr_t id) : QEvent(startTimerType()), hWnd(h), timerId(id) {}
    HWND hWnd;
    uintptr_t timerId;
};

class Dispatcher;
struct SendRecord;

struct ThreadState {
    std::thread::id thread = std::this_thread::get_id();
    Dispatcher* dispatcher = nullptr;   // null until the thread owns a target, and after it ended
    std::deque<std::shared_ptr<SendRecord>> incoming;
    // Signalled when a send reaches this thread and when a send of this thread is answered.
    std::condition_variable wake;
};

struct SendRecord {
    HWND hWnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::shared_ptr<ThreadState> sender;
    LRESULT result = 0;
    bool done = false;
};

struct TimerRecord {
    UINT elapseMs = 0;
    int qtTimerId = 0;   // 0 until started on the owner thread
};

struct Entry {
    CWindowTarget* target;
    std::shared_ptr<ThreadState> owner;
    std::map<uintptr_t, TimerRecord> timers;
};

class Dispatcher : public QObject {
public:
    bool event(QEvent* e) override;

protected:
    void timerEvent(QTimerEvent* e) override;
};

// Ends with the thread: sends still waiting for it are answered 0 and its
// dispatcher goes (with its queued events and timers).
struct ThreadHolder {
    std::shared_ptr<ThreadState> state;
    ~ThreadHolder();
};

thread_local ThreadHolder t_holder;

bool onThread(const ThreadState& state)
{
    return state.thread == std::this_thread::get_id();
}

} // namespace

struct WindowTable {
    std::mutex lock;
    std::unordered_map<HWND, Entry> live;
    HWND nextHandle = kFirstHandle;
    // Qt timer id of a dispatcher -> target and timer id.
    std::map<int, std::pair<HWND, uintptr_t>> qtTimers;
    std::map<std::string, UINT> registered;
    UINT nextRegistered = kFirstRegisteredMessage;

    static WindowTable& get()
    {
        static WindowTable* table = new WindowTable;   // lives to the very end: thread exits use it
        return *table;
    }

    static LRESULT call(CWindowTarget* target, UINT message, WPARAM wParam, LPARAM lParam)
    {
        return target->WindowProc(message, wParam, lParam);
    }

    std::shared_ptr<ThreadState> currentState()
    {
        if (!t_holder.state)
            t_holder.state = std::make_shared<ThreadState>();
        return t_holder.state;
    }

    static void complete(SendRecord& record, LRESULT result)
    {
        if (record.done)
            return;
        record.result = result;
        record.done = true;
        record.sender->wake.notify_all();
    }

    // Takes the first incoming send of the thread and handles it. Called and
    // returns with the lock held.
    void handleOneSend(std::unique_lock<std::mutex>& held, ThreadState& state)
    {
        std::shared_ptr<SendRecord> record = state.incoming.front();
        state.incoming.pop_front();
        LRESULT result = 0;
        auto it = live.find(record->hWnd);
        if (it != live.end()) {
            CWindowTarget* target = it->second.target;
            held.unlock();
            result = call(target, record->message, record->wParam, record->lParam);
            held.lock();
        }
        complete(*record, result);
    }

    void handleIncomingSends()
    {
        std::unique_lock<std::mutex> held(lock);
        std::shared_ptr<ThreadState> state = currentState();
        while (!state->incoming.empty())
            handleOneSend(held, *state);
    }

    void deliverPosted(const PostedMessageEvent& e)
    {
        CWindowTarget* target = nullptr;
        {
            std::lock_guard<std::mutex> guard(lock);
            auto it = live.find(e.hWnd);
            if (it == live.end())
                return;   // destroyed since: its queued messages are dropped
            target = it->second.target;
        }
        call(target, e.message, e.wParam, e.lParam);
    }

    // Starts (or restarts) the Qt timer of a target's timer; on the owner thread,
    // with the lock held.
    void startQtTimer(Dispatcher* dispatcher, HWND hWnd, uintptr_t id)
    {
        auto it = live.find(hWnd);
        if (it == live.end())
            return;
        auto timer = it->second.timers.find(id);
        if (timer == it->second.timers.end())
            return;
        if (timer->second.qtTimerId != 0) {
            dispatcher->killTimer(timer->second.qtTimerId);
            qtTimers.erase(timer->second.qtTimerId);
        }
        const UINT period = std::clamp<UINT>(timer->second.elapseMs, kMinimumTimerMs, INT32_MAX);
        // Precise: a coarse timer may fire up to 5% early, and the settling times
        // that callers measure with these timers must not be cut short.
        timer->second.qtTimerId = dispatcher->startTimer(static_cast<int>(period), Qt::PreciseTimer);
        if (timer->second.qtTimerId != 0)
            qtTimers[timer->second.qtTimerId] = {hWnd, id};
    }

    void tick(Dispatcher* dispatcher, int qtTimerId)
    {
        CWindowTarget* target = nullptr;
        uintptr_t id = 0;
        {
            std::lock_guard<std::mutex> guard(lock);
            auto known = qtTimers.find(qtTimerId);
            bool current = false;
            if (known != qtTimers.end()) {
                auto it = live.find(known->second.first);
                if (it != live.end()) {
                    auto timer = it->second.timers.find(known->second.second);
                    current = timer != it->second.timers.end() && timer->second.qtTimerId == qtTimerId;
                    target = it->second.target;
                    id = known->second.second;
                }
            }
            if (!current) {
                // Killed from another thread, or its target is gone.
                dispatcher->killTimer(qtTimerId);
                if (known != qtTimers.end())
                    qtTimers.erase(known);
                return;
            }
        }
        call(target, WM_TIMER, id, 0);
    }

    void add(CWindowTarget* target, HWND& handle)
    {
        std::shared_ptr<ThreadState> state = currentState();
        bool needDispatcher = false;
        {
            std::lock_guard<std::mutex> guard(lock);
            needDispatcher = state->dispatcher == nullptr;
        }
        if (needDispatcher) {
            // A thread Qt adopted gets its event dispatcher with its first event
            // loop; timers need it from the start.
            if (QCoreApplication::instance() != nullptr && QAbstractEventDispatcher::instance() == nullptr)
                QEventLoop ensureDispatcher;
            auto* dispatcher = new Dispatcher;
            std::lock_guard<std::mutex> guard(lock);
            state->dispatcher = dispatcher;
        }
        std::lock_guard<std::mutex> guard(lock);
        handle = nextHandle++;
        live.emplace(handle, Entry{target, state, {}});
    }

    void remove(HWND& handle)
    {
        std::lock_guard<std::mutex> guard(lock);
        auto it = live.find(handle);
        handle = NULL_HWND;
        if (it == live.end())
            return;
        ThreadState& owner = *it->second.owner;
        if (onThread(owner) && owner.dispatcher != nullptr) {
            for (const auto& [id, timer] : it->second.timers) {
                if (timer.qtTimerId != 0) {
                    owner.dispatcher->killTimer(timer.qtTimerId);
                    qtTimers.erase(timer.qtTimerId);
                }
            }
        }
        const HWND gone = it->first;
        live.erase(it);
        auto& queue = owner.incoming;
        for (auto& record : queue) {
            if (record->hWnd == gone)
                complete(*record, 0);
        }
        queue.erase(std::remove_if(queue.begin(), queue.end(),
                                   [](const std::shared_ptr<SendRecord>& r) { return r->done; }),
                    queue.end());
    }
};

namespace {

bool Dispatcher::event(QEvent* e)
{
    WindowTable& table = WindowTable::get();
    if (e->type() == postedMessageType()) {
        table.deliverPosted(*static_cast<PostedMessageEvent*>(e));
        return true;
    }
    if (e->type() == sendsWaitingType()) {
        table.handleIncomingSends();
        return true;
    }
    if (e->type() == startTimerType()) {
        auto* start = static_cast<StartTimerEvent*>(e);
        std::lock_guard<std::mutex> guard(table.lock);
        table.startQtTimer(this, start->hWnd, start->timerId);
        return true;
    }
    return QObject::event(e);
}

void Dispatcher::timerEvent(QTimerEvent* e)
{
    WindowTable::get().tick(this, e->timerId());
}

ThreadHolder::~ThreadHolder()
{
    if (!state)
        return;
    WindowTable& table = WindowTable::get();
    Dispatcher* dispatcher = nullptr;
    {
        std::lock_guard<std::mutex> guard(table.lock);
        dispatcher = state->dispatcher;
        state->dispatcher = nullptr;
        for (auto& record : state->incoming)
            WindowTable::complete(*record, 0);
        state->incoming.clear();
    }
    delete dispatcher;
}

} // namespace

CWindowTarget::CWindowTarget()
{
    WindowTable::get().add(this, m_hWnd);
}

CWindowTarget::~CWindowTarget()
{
    WindowTable::get().remove(m_hWnd);
}

void CWindowTarget::DestroyTarget()
{
    if (m_hWnd == NULL_HWND)
        return;
    bool ownThread = false;
    {
        WindowTable& table = WindowTable::get();
        std::lock_guard<std::mutex> guard(table.lock);
        auto it = table.live.find(m_hWnd);
        ownThread = it != table.live.end() && onThread(*it->second.owner);
    }
    if (ownThread)
        WindowProc(WM_DESTROY, 0, 0);
    WindowTable::get().remove(m_hWnd);
}

CFunctionTarget::CFunctionTarget(Handler handler) : m_handler(std::move(handler)) {}

// Destruction alone hands no WM_DESTROY: the handler may use objects that are
// already gone by then.
CFunctionTarget::~CFunctionTarget() = default;

LRESULT CFunctionTarget::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return m_handler ? m_handler(message, wParam, lParam) : 0;
}

bool IsWindow(HWND hWnd)
{
    WindowTable& table = WindowTable::get();
    std::lock_guard<std::mutex> guard(table.lock);
    return table.live.count(hWnd) != 0;
}

bool PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowTable& table = WindowTable::get();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.live.find(hWnd);
    if (it == table.live.end() || it->second.owner->dispatcher == nullptr)
        return false;
    QCoreApplication::postEvent(it->second.owner->dispatcher,
                                new PostedMessageEvent(hWnd, message, wParam, lParam));
    return true;
}

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowTable& table = WindowTable::get();
    std::unique_lock<std::mutex> held(table.lock);
    auto it = table.live.find(hWnd);
    if (it == table.live.end())
        return 0;
    std::shared_ptr<ThreadState> owner = it->second.owner;
    if (onThread(*owner)) {
        CWindowTarget* target = it->second.target;
        held.unlock();
        return WindowTable::call(target, message, wParam, lParam);
    }
    if (owner->dispatcher == nullptr)
        return 0;

    std::shared_ptr<ThreadState> self = table.currentState();
    auto record = std::make_shared<SendRecord>(SendRecord{hWnd, message, wParam, lParam, self});
    owner->incoming.push_back(record);
    owner->wake.notify_all();
    QCoreApplication::postEvent(owner->dispatcher, new QEvent(sendsWaitingType()));
    while (!record->done) {
        if (!self->incoming.empty())
            table.handleOneSend(held, *self);
        else
            self->wake.wait(held);
    }
    return record->result;
}

uintptr_t SetTimer(HWND hWnd, uintptr_t id, UINT elapseMs)
{
    WindowTable& table = WindowTable::get();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.live.find(hWnd);
    if (it == table.live.end())
        return 0;
    it->second.timers[id].elapseMs = elapseMs;
    ThreadState& owner = *it->second.owner;
    if (owner.dispatcher == nullptr)
        return 0;
    if (onThread(owner))
        table.startQtTimer(owner.dispatcher, hWnd, id);
    else
        QCoreApplication::postEvent(owner.dispatcher, new StartTimerEvent(hWnd, id));
    return id;
}

bool KillTimer(HWND hWnd, uintptr_t id)
{
    WindowTable& table = WindowTable::get();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.live.find(hWnd);
    if (it == table.live.end())
        return false;
    auto timer = it->second.timers.find(id);
    if (timer == it->second.timers.end())
        return false;
    ThreadState& owner = *it->second.owner;
    // From another thread the Qt timer stops at its next tick, which finds no record.
    if (timer->second.qtTimerId != 0 && onThread(owner) && owner.dispatcher != nullptr) {
        owner.dispatcher->killTimer(timer->second.qtTimerId);
        table.qtTimers.erase(timer->second.qtTimerId);
    }
    it->second.timers.erase(timer);
    return true;
}

UINT RegisterWindowMessage(const char* name)
{
    if (name == nullptr || *name == '\0')
        return 0;
    WindowTable& table = WindowTable::get();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.registered.find(name);
    if (it != table.registered.end())
        return it->second;
    if (table.nextRegistered > kLastRegisteredMessage)
        return 0;
    UINT number = table.nextRegistered++;
    table.registered.emplace(name, number);
    return number;
}
