#pragma once
// The local store of the collections: IPimStore on the SQLite store of the
// platform layer ("PIM.db" in the user's data folder). Each kind's items become
// the rows of its table field by field, and back.
#include "PvData/PimStore.h"
#include "PvData/PvDataApi.h"

#include "Platform/Jet/PimStore.h"

#include <string>

class PVDATA_API CPvLocalStore : public IPimStore {
public:
    CPvLocalStore() = default;

    // Opens the file at path ("PIM.db" in the user's data folder when empty):
    // the platform store's answer (Ok, Busy, Failed). A damaged or foreign
    // file that was kept aside is told once by TakeDamageReport.
    PimResult Open(const std::string& path = {});
    void Close();
    bool IsOpen() const { return m_store.IsOpen(); }
    std::string Path() const { return m_store.Path(); }
    std::string TakeDamageReport() { return m_store.TakeDamageReport(); }

    PimRowResult Load(PVDATATYPE kind, const std::function<void(std::unique_ptr<CPvItem>)>& row) override;
    PimRowResult Add(const CPvItem& item) override;
    PimRowResult Rewrite(const CPvItem& item) override;
    PimRowResult Delete(PVDATATYPE kind, long id) override;

    PimRowResult LoadPresetMsgs(const std::function<void(std::unique_ptr<CPresetMsgItem>)>& row) override;
    PimRowResult AddPresetMsg(const CPresetMsgItem& item) override;
    PimRowResult RewritePresetMsg(const CPresetMsgItem& item) override;
    PimRowResult DeletePresetMsg(long id) override;

    std::string LastFailure() const override { return m_lastFailure; }

private:
    PimRowResult Outcome(const PimResult& result);

    CPimStore m_store;
    std::string m_lastFailure;
};
