#pragma once
// The protocol every phone-side load keeps (internal to the library): the
// first progress record before the first slot, one after each entry, the
// store's state 1 while it reads and 2 once the whole range was read, and the
// observer asked before every slot and after every entry.
//
// The load holds the phone lock from its count query to its last read, so
// that the store it selected stays selected, and gives it up while the
// observer runs: an observer that waits for the GUI thread never does so with
// the phone held.
#include "PvData/Collection.h"
#include "PvData/LoadObserver.h"

#include "VLMGSMAPI/GsmBase.h"

#include <mutex>

class CPhoneLoad {
public:
    CPhoneLoad(CPvCollection& collection, STORAGE storage, CLoadObserver& observer)
        : m_collection(collection)
        , m_storage(storage)
        , m_observer(observer)
        , m_progress{collection.GetKind(), storage, 0, 0}
        , m_session(_CGSMBase::PhoneLock())
    {
    }

    // With the store's used count (countsKnown false when the phone did not
    // answer the count query): false when the load must stop, the state then
    // left at 1. Otherwise the first record has gone out and the state is 1.
    bool Begin(bool countsKnown, int used)
    {
        m_used = used;
        m_progress.total = used;
        if (!countsKnown) {
            m_collection.SetLoadState(m_storage, LOADSTATE_LOADING);
            return false;
        }
        if (!Report())
            return false;
        m_collection.SetLoadState(m_storage, LOADSTATE_LOADING);
        return true;
    }

    // Before a slot: throws E_ABORT when the load was cancelled; false once
    // every used slot has been read.
    bool NextSlot() { return NextSlot(m_used); }
    // The same with a target of its own (a pass over one of several lists ends
    // once the entries of the lists read so far are in).
    bool NextSlot(int target)
    {
        if (Cancelled())
            throw _gsm_error(GSM_E_ABORT, "");
        return m_progress.done < target;
    }

    // An entry was read: false when the load was cancelled.
    bool Counted()
    {
        ++m_progress.done;
        return Report();
    }

    // A slot that holds something the load does not list: one less to expect.
    bool Uncounted()
    {
        --m_used;
        --m_progress.total;
        return Report();
    }

    void Finish() { m_collection.SetLoadState(m_storage, LOADSTATE_LOADED); }

private:
    // The phone lock given up for the length of an observer call.
    class Unlocked {
    public:
        explicit Unlocked(std::unique_lock<std::recursive_mutex>& session) : m_session(session) { m_session.unlock(); }
        ~Unlocked() { m_session.lock(); }

    private:
        std::unique_lock<std::recursive_mutex>& m_session;
    };

    bool Cancelled()
    {
        Unlocked free(m_session);
        return m_observer.IsCancelled();
    }

    bool Report()
    {
        Unlocked free(m_session);
        if (m_observer.IsCancelled())
            return false;
        m_observer.Report(m_progress);
        return true;
    }

    CPvCollection& m_collection;
    STORAGE m_storage;
    CLoadObserver& m_observer;
    ReloadProgress m_progress;
    int m_used = 0;
    std::unique_lock<std::recursive_mutex> m_session;
};
