#pragma once
// The connection cache: what the phone said about itself and its stores, asked
// once per connection (or on an explicit refresh) and answered from here after.
// Several threads read and write it (the main thread, the connect thread, the
// reload worker), so every item is guarded; the guard is never held across a
// phone query, which the phone lock serialises on its own.
#include "VLMGSMAPI/Basic.h"
#include "VLMGSMAPI/GsmBase.h"

#include <cstdint>
#include <mutex>
#include <utility>

// The store selector (Phonebook.h).
enum GSM_STORAGE : int;

namespace cache {

// The guard of every item.
std::mutex& Mutex();
// Goes up at every clear, so that a query that was under way when the phone went
// away does not refill its item with the old phone's answer.
uint64_t Generation();

class ItemBase {
public:
    ItemBase();   // joins the cache's list of items
    virtual ~ItemBase() = default;
    virtual void Invalidate() = 0;   // with the guard held
};

// Every item invalid (the values themselves stay until queried again).
void Clear();

// One cached value with its valid flag.
template <typename T>
class Item : public ItemBase {
public:
    // The getter rule: a valid item (and no refresh) is copied out; otherwise
    // query(value) asks the phone, starting from the cached value, and returns
    // true when it answered or false (or throws _gsm_error) when it did not. On
    // failure the item becomes invalid and fail(out) writes the failure output.
    template <typename Query, typename Fail>
    bool Get(T& out, bool refresh, Query&& query, Fail&& fail)
    {
        T value;
        uint64_t generation;
        {
            std::lock_guard<std::mutex> lock(Mutex());
            if (m_valid && !refresh) {
                out = m_value;
                return true;
            }
            value = m_value;
            generation = Generation();
        }
        bool answered = false;
        try {
            answered = query(value);
        } catch (const _gsm_error&) {
            answered = false;
        }
        std::lock_guard<std::mutex> lock(Mutex());
        if (!answered) {
            m_valid = false;
            fail(out);
            return false;
        }
        if (generation == Generation()) {
            m_value = value;
            m_valid = true;
        }
        out = value;
        return true;
    }

    // Changes a valid value in place (a count the system's own edits moved);
    // an invalid one is left for the next query.
    template <typename Change>
    void Adjust(Change&& change)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        if (m_valid)
            change(m_value);
    }

    // The value when valid.
    bool Peek(T& out) const
    {
        std::lock_guard<std::mutex> lock(Mutex());
        if (m_valid)
            out = m_value;
        return m_valid;
    }

    void Invalidate() override { m_valid = false; }

private:
    bool m_valid = false;
    T m_value{};
};

// A valid used count moves by one step of delta, never below 0 nor above the
// total: what the system's own adds and deletes do between two queries.
template <typename Counts>
void MoveUsed(Item<Counts>& item, DWORD Counts::*used, DWORD Counts::*total, int delta)
{
    item.Adjust([&](Counts& counts) {
        DWORD& value = counts.*used;
        if (delta > 0 && value < counts.*total)
            ++value;
        else if (delta < 0 && value > 0)
            --value;
    });
}

// The counts of the phonebook and SMS stores: one entry for the phone memory and
// one that every other store shares. The storage getters fill them; the
// commands that add and delete entries move the used count in between.
Item<STORAGE_INFO>& PhonebookCounts(GSM_STORAGE storage);
Item<STORAGE_INFO>& SmsCounts(GSM_STORAGE storage);

// The counts of the organizer lists and of the call lists, and the call-time
// counters. The storage getters fill them; the organizer and call-record
// commands move the used counts with their own writes and deletes.
Item<ORG_STORAGE_INFO>& ScheduleCounts();
Item<ORG_STORAGE_INFO>& AnniversaryCounts();
Item<RVC_STORAGE_INFO>& ReservedCallCounts();
Item<ORG_STORAGE_INFO>& ToDoCounts();
Item<CALL_STORAGE_INFO>& CallCounts();
Item<CALL_TIME>& CallTime();

} // namespace cache
