#pragma once
// The protocol every phone-side load keeps (internal to the library): the
// first progress record before the first slot, one after each entry, the
// store's state 1 while it reads and 2 once the whole range was read, and the
// observer asked before every slot and after every entry.
#include "PvData/Collection.h"
#include "PvData/LoadObserver.h"

class CPhoneLoad {
public:
    CPhoneLoad(CPvCollection& collection, STORAGE storage, CLoadObserver& observer)
        : m_collection(collection)
        , m_storage(storage)
        , m_observer(observer)
        , m_progress{collection.GetKind(), storage, 0, 0}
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
        if (m_observer.IsCancelled())
            return false;
        m_observer.Report(m_progress);
        m_collection.SetLoadState(m_storage, LOADSTATE_LOADING);
        return true;
    }

    // Before a slot: throws E_ABORT when the load was cancelled; false once
    // every used slot has been read.
    bool NextSlot()
    {
        if (m_observer.IsCancelled())
            throw _gsm_error(GSM_E_ABORT, "");
        return m_progress.done < m_used;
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
    bool Report()
    {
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
};
