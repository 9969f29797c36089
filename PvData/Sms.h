#pragma once
// Messages of the PC store, the phone memory and the SIM, the parts of
// concatenated messages (EMS) and WAP pushes, and the one collection that
// holds them all.
#include "PvData/Collection.h"
#include "PvData/PvDataApi.h"
#include "PvData/Telephone.h"

#include "Platform/Win/OleDate.h"
#include "VLMGSMAPI/Models.h"
#include "VLMGSMAPI/Sms.h"

#include <memory>
#include <string>
#include <vector>

class PVDATA_API CSMSItem : public CPvItem {
public:
    // What a new message holds until its creator sets it: stored unsent, a
    // national number, and the send parameters the phone itself starts with.
    static constexpr SMSTYPE kNewType = SMSTYPE_STO_UNSENT;
    static constexpr int kDefaultFO = 17;
    static constexpr int kDefaultVP = 167;
    static constexpr int kDefaultPID = 0;

    explicit CSMSItem(STORAGE storage, long id = -1);

    PVDATATYPE GetKind() const override { return PVDATA_SMS; }
    CPvCollection& GetCollection() const override;

    SMSTYPE GetType() const { return m_type; }
    void SetType(SMSTYPE type) { m_type = type; }
    const CTelephone& GetPhone(long* type = nullptr) const
    {
        if (type)
            *type = m_numberType;
        return m_number;
    }
    // Type -1 stores the number's own type.
    void SetPhone(const CTelephone& number, long type);
    const COleDateTime& GetTime() const { return m_time; }
    void SetTime(const COleDateTime& time) { m_time = time; }
    const std::string& GetMessage() const { return m_message; }
    void SetMessage(const std::string& message) { m_message = message; }
    // The phonebook name of the number, looked up anew; empty for none.
    const std::string& GetName() const;
    int GetFO() const { return m_fo; }
    void SetFO(int fo) { m_fo = fo; }
    int GetVP() const { return m_vp; }
    void SetVP(int vp) { m_vp = vp; }
    int GetPID() const { return m_pid; }
    void SetPID(int pid) { m_pid = pid; }

    // Sends the message; phone errors pass to the caller as _gsm_error. A listed
    // phone or SIM message that was stored unsent is stored as sent afterwards,
    // so that the list and the phone agree.
    virtual bool Send();

    // A copy of type 2 (stored unsent) in the target store; Move copies the
    // same way.
    CPvItem* Copy(STORAGE target) override;

protected:
    std::unique_ptr<CPvItem> Clone(STORAGE target) const override;

private:
    SMSTYPE m_type = kNewType;
    CTelephone m_number;
    long m_numberType = CTelephone::kTypeOther;
    COleDateTime m_time;
    std::string m_message;
    mutable std::string m_name;
    int m_fo = kDefaultFO;
    int m_vp = kDefaultVP;
    int m_pid = kDefaultPID;
};

// One part of a concatenated message, or a WAP push. The first part read is
// listed; the later ones hang off it in a chain that it owns.
class PVDATA_API CEMSItem : public CSMSItem {
public:
    CEMSItem(STORAGE storage, long id, unsigned reference, unsigned part, unsigned total);
    // A WAP push: reference = id, part 1 of 1.
    CEMSItem(STORAGE storage, long id);
    ~CEMSItem() override;

    unsigned GetEMSRefer() const { return m_reference; }
    unsigned GetEMSIndex() const { return m_part; }
    unsigned GetEMSTotal() const { return m_total; }
    bool IsWapPush() const { return m_wapPush; }
    CEMSItem* GetNext() const { return m_next.get(); }

    // Appends the part at the end of the chain; the chain's length, this item
    // counted.
    unsigned AddNode(std::unique_ptr<CEMSItem> part);
    // Keeps the first count parts (this item one of them), dropping the rest.
    void KeepParts(unsigned count);
    // Every part's identifier.
    void AppendIds(std::vector<long>& ids) const override;

    // Refused with a message: a message read in parts has no text to copy,
    // move, store again or send.
    CPvItem* Copy(STORAGE target) override;
    CPvItem* Move(STORAGE target, bool* sourceKept = nullptr) override;
    bool Save() override;
    bool Send() override;

protected:
    bool SaveNew(std::unique_ptr<CPvItem>& self) override;

private:
    unsigned m_reference;
    unsigned m_part;
    unsigned m_total;
    bool m_wapPush;
    std::unique_ptr<CEMSItem> m_next;
};

class PVDATA_API CSMS : public CPvCollection {
public:
    // The model whose handset can lock its messages behind a password.
    static constexpr MODELID kLockingModel = MODELID_D100;

    static CSMS& Instance();

    PVDATATYPE GetKind() const override { return PVDATA_SMS; }

    // Every store of the mask emptied first; the PC store, then (with the
    // phone or the SIM in the mask) the handset's message password when it
    // locks its messages, then the phone and the SIM.
    bool Load(STORAGE mask, CLoadObserver& observer) override;

    // A part of a message is neither added nor stored again.
    using CPvCollection::AddItem;
    bool AddItem(std::unique_ptr<CPvItem>& item) override;
    bool SaveItem(CPvItem* item) override;

protected:
    bool LoadPhone(STORAGE storage, CLoadObserver& observer) override;
    // Lists a part read from the phone: a first part (waiting for the rest when
    // there is more), a later part joined to the first part waiting with the
    // same reference, number and total, or a part whose first part was not
    // read, listed on its own so that it can still be seen and deleted.
    bool AddEMSItemToList(std::unique_ptr<CEMSItem> part);
    bool Accepts(const CPvItem& item) const override;
    // The add lists the message under the index the phone gave; the rewrite
    // stores the message anew and deletes the old copy; the delete checks every
    // part against the phone first and then deletes them all.
    bool AddToPhone(std::unique_ptr<CPvItem>& item) override;
    bool SaveToPhone(CPvItem& item) override;
    bool DeleteFromPhone(CPvItem& item) override;

private:
    CSMS();

    bool UnlockMessages(CLoadObserver& observer);

    // The first parts still waiting for parts, during one phone load only.
    std::vector<CEMSItem*> m_waiting;
};
