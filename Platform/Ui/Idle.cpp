#include "Platform/Ui/Idle.h"

#include "Platform/Ui/Guard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <vector>

namespace ui {

namespace {

// Lives on the GUI thread: watches the application's events for input and runs
// the clients from a zero-time timer, which fires once the queue is empty.
class IdleScheduler : public QObject {
public:
    IdleScheduler()
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Run(); });
        QCoreApplication::instance()->installEventFilter(this);
    }

    static IdleScheduler& Instance()
    {
        // Made on the GUI thread at first use; destroyed with the application.
        static QPointer<IdleScheduler> instance;
        if (!instance) {
            instance = new IdleScheduler;
            instance->setParent(QCoreApplication::instance());
        }
        return *instance;
    }

    void Add(QObject* owner, std::function<void()> onIdle)
    {
        Remove(owner);
        m_clients.push_back({owner, std::move(onIdle)});
        QObject::connect(owner, &QObject::destroyed, this, [this, owner] { Remove(owner); });
        Schedule();
    }

    void Remove(QObject* owner)
    {
        std::erase_if(m_clients, [owner](const Client& c) { return c.owner == owner || !c.owner; });
    }

    void Schedule()
    {
        if (!m_timer.isActive())
            m_timer.start();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::FocusIn:
        case QEvent::Wheel:
        case QEvent::Show:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::Leave:
            Schedule();
            break;
        default:
            break;
        }
        return false;
    }

private:
    struct Client {
        QPointer<QObject> owner;
        std::function<void()> onIdle;
    };

    void Run()
    {
        // A client may register or leave while the others run.
        const std::vector<Client> clients = m_clients;
        for (const Client& c : clients)
            if (c.owner)
                Guarded(c.onIdle);
    }

    QTimer m_timer;
    std::vector<Client> m_clients;
};

} // namespace

void RegisterIdleClient(QObject* owner, std::function<void()> onIdle)
{
    IdleScheduler::Instance().Add(owner, std::move(onIdle));
}

void UnregisterIdleClient(QObject* owner)
{
    IdleScheduler::Instance().Remove(owner);
}

void ScheduleIdleUpdate()
{
    IdleScheduler::Instance().Schedule();
}

} // namespace ui
