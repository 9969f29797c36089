#pragma once
// Preset messages: short texts with a subject, kept on the PC only, to insert
// into new messages. They are no items of a store; their collection reads the
// local store's table when it is first asked for its contents.
#include "PvData/PvDataApi.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

class PVDATA_API CPresetMsgItem {
public:
    CPresetMsgItem() = default;
    explicit CPresetMsgItem(long id) : m_id(id) {}
    CPresetMsgItem(const CPresetMsgItem&) = delete;
    CPresetMsgItem& operator=(const CPresetMsgItem&) = delete;

    long GetID() const { return m_id; }
    void SetID(long id) { m_id = id; }
    const std::string& GetSubject() const { return m_subject; }
    void SetSubject(const std::string& subject) { m_subject = subject; }
    const std::string& GetMessage() const { return m_message; }
    void SetMessage(const std::string& message) { m_message = message; }

    // Rewrites a listed message in the store.
    bool Save();
    // Deletes a listed message from the store and destroys it.
    bool Delete();
    // Stores a new message: true, and the collection owns it (the pointer is
    // empty); false, and it stays with the caller.
    static bool Save(std::unique_ptr<CPresetMsgItem>& item);

private:
    long m_id = -1;   // -1: not stored yet
    std::string m_subject;
    std::string m_message;
};

class PVDATA_API CPresetMsg {
public:
    static constexpr int kMaxSubjectLength = 50;
    static constexpr int kMaxMessageLength = 160;

    static CPresetMsg& Instance();

    // Reads the table into the list (what the list held goes first); false when
    // the store could not be read.
    bool Open();
    // Every message destroyed, the list empty and closed.
    void Close();
    bool IsOpen() const { return m_open; }
    // The listed messages in list order, the collection opened first when it is
    // not; false when it could not be. The collection keeps ownership.
    bool GetArray(std::vector<CPresetMsgItem*>& out);

    // A new message: stored under the lowest id no stored message uses (the
    // collection is opened first, so those are known) and listed at the tail.
    bool SaveItem(std::unique_ptr<CPresetMsgItem>& item);
    // A listed message rewritten in its row; it keeps its id and its place.
    bool SaveItem(CPresetMsgItem* item);
    // A listed message deleted from its row, then unlisted and destroyed.
    bool DeleteItem(CPresetMsgItem* item);
    bool IsIn(const CPresetMsgItem* item) const;

    int GetMaxSubjectLength() const { return kMaxSubjectLength; }
    int GetMaxMessageLength() const { return kMaxMessageLength; }

private:
    CPresetMsg() = default;
    long NewID() const;

    std::list<std::unique_ptr<CPresetMsgItem>> m_items;
    bool m_open = false;
};
