#pragma once
// Phonebook entries of the PC store, the phone memory and the SIM, and the one
// collection that holds them all.
#include "PvData/Collection.h"
#include "PvData/PvDataApi.h"
#include "PvData/Telephone.h"

#include "VLMGSMAPI/Phonebook.h"

#include <string>

class PVDATA_API CPhonebookItem : public CPvItem {
public:
    // A number type meaning no number.
    static constexpr long kNoType = 255;
    static constexpr long kNoApp = 0xFFFF;
    static constexpr long kNoMedia = 255;

    explicit CPhonebookItem(STORAGE storage, long id = -1);

    PVDATATYPE GetKind() const override { return PVDATA_PHONEBOOK; }
    CPvCollection& GetCollection() const override;

    // The number; its type through type when that is not null. A setter with
    // type -1 stores the number's own type (145 for a leading "+", else 129).
    const CTelephone& GetPhone(long* type = nullptr) const { return Number(m_mobile, type); }
    const CTelephone& GetHome(long* type = nullptr) const { return Number(m_home, type); }
    const CTelephone& GetOffice(long* type = nullptr) const { return Number(m_office, type); }
    const CTelephone& GetFax(long* type = nullptr) const { return Number(m_fax, type); }
    const CTelephone& GetOther(long* type = nullptr) const { return Number(m_other, type); }
    void SetPhone(const CTelephone& number, long type) { SetNumber(m_mobile, number, type); }
    void SetHome(const CTelephone& number, long type) { SetNumber(m_home, number, type); }
    void SetOffice(const CTelephone& number, long type) { SetNumber(m_office, number, type); }
    void SetFax(const CTelephone& number, long type) { SetNumber(m_fax, number, type); }
    void SetOther(const CTelephone& number, long type) { SetNumber(m_other, number, type); }

    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    const std::string& GetEmail() const { return m_email; }
    void SetEmail(const std::string& email) { m_email = email; }
    const std::string& GetURL() const { return m_url; }
    void SetURL(const std::string& url) { m_url = url; }
    const std::string& GetMemo() const { return m_memo; }
    void SetMemo(const std::string& memo) { m_memo = memo; }
    long GetGroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(long index) { m_groupIndex = index; }
    long GetIconIndex() const { return m_iconIndex; }
    void SetIconIndex(long index) { m_iconIndex = index; }
    long GetAlert() const { return m_alert; }
    void SetAlert(int alert) { m_alert = alert; }
    long GetCallerGroupIndex() const { return m_callerGroupIndex; }
    void SetCallerGroupIndex(long index) { m_callerGroupIndex = index; }
    long GetMelodyAppId() const { return m_melodyAppId; }
    void SetMelodyAppId(long id) { m_melodyAppId = id; }
    long GetMelodyIndex() const { return m_melodyIndex; }
    void SetMelodyIndex(long index) { m_melodyIndex = index; }
    long GetGraphicIndex() const { return m_graphicIndex; }
    void SetGraphicIndex(long index) { m_graphicIndex = index; }
    long GetGraphicAppId() const { return m_graphicAppId; }
    void SetGraphicAppId(long id) { m_graphicAppId = id; }
    const std::string& GetMelodyFile() const { return m_melodyFile; }
    void SetMelodyFile(const std::string& file) { m_melodyFile = file; }
    const std::string& GetGraphicFile() const { return m_graphicFile; }
    void SetGraphicFile(const std::string& file) { m_graphicFile = file; }

    // Whether the handset's record still shows this entry: for the phone
    // memory every text and number (e-mail and URL without surrounding
    // blanks), for the SIM name and mobile number.
    bool IsEqual(const GSM_PB_ITEM& record) const;
    // The name without surrounding blanks equals the text, case ignored, as
    // UTF-8 or in the ANSI code page.
    bool IsEqualName(const std::string& name) const;

    // To the SIM: one SIM entry per number (mobile, home, office, fax, other),
    // each with the name cut to the SIM's length; the first one is returned.
    // A number longer than the SIM takes fails its own entry with a message.
    // To the phone: without URL, the name cut to the phone's length. Null, and
    // nothing added, when the target's limits cannot be read.
    // Move copies the same way.
    CPvItem* Copy(STORAGE target) override;

    // The record the phone library writes, for the item's store: the SIM
    // takes name and mobile number only.
    GSM_PB_ITEM ToRecord() const;
    // The fields of a record read from the store.
    void FromRecord(const GSM_PB_ITEM& record);

protected:
    std::unique_ptr<CPvItem> Clone(STORAGE target) const override;

private:
    struct Numbered {
        CTelephone number;
        long type = kNoType;
    };
    static const CTelephone& Number(const Numbered& n, long* type)
    {
        if (type)
            *type = n.type;
        return n.number;
    }
    static void SetNumber(Numbered& n, const CTelephone& number, long type)
    {
        n.number = number;
        n.type = type == -1 ? number.GetType() : type;
    }
    // The SIM entries a copy to the SIM makes; empty when the limits are not known.
    bool SplitForSim(std::vector<std::unique_ptr<CPvItem>>& entries) const;

    Numbered m_mobile;
    std::string m_name;
    Numbered m_home;
    Numbered m_office;
    Numbered m_fax;
    Numbered m_other;
    std::string m_email;
    std::string m_url;
    std::string m_memo;
    long m_groupIndex = 0;
    long m_iconIndex = 0;
    long m_alert = 0;
    long m_callerGroupIndex = 0;
    long m_melodyAppId = kNoApp;
    long m_melodyIndex = kNoMedia;
    long m_graphicIndex = kNoMedia;
    long m_graphicAppId = kNoApp;
    std::string m_melodyFile;
    std::string m_graphicFile;
};

class PVDATA_API CPhonebook : public CPvCollection {
public:
    static CPhonebook& Instance();

    PVDATATYPE GetKind() const override { return PVDATA_PHONEBOOK; }

protected:
    bool LoadPhone(STORAGE storage, CLoadObserver& observer) override;
    bool Accepts(const CPvItem& item) const override;
    // The add reads the slot first and writes only into one the phone calls
    // empty; the rewrite puts the old entry back when the new one cannot be
    // written; the delete reads the slot first and deletes only this entry.
    bool AddToPhone(std::unique_ptr<CPvItem>& item) override;
    bool SaveToPhone(CPvItem& item) override;
    bool DeleteFromPhone(CPvItem& item) override;

private:
    CPhonebook();
};
