#pragma once
// The phonebook entry dialog: a new entry or an edited one, kept in the PC
// store, the phone memory or the SIM. The editable fields and their limits
// follow the store; OK checks every field first, then saves: a new entry
// passes to the collection, an edit is committed only when the store took it.
#include "PvDlg/PvDlgApi.h"

#include "PvData/Telephone.h"
#include "PvData/Types.h"
#include "PvLib/PvButtonEx.h"
#include "PvLib/PvDialog.h"
#include "PvLib/PvPhoneEdit.h"
#include "PvLib/UTF8Edit.h"
#include "Resources/ControlIds.h"
#include "VLMGSMAPI/Basic.h"
#include "VLMGSMAPI/Phonebook.h"

#include <array>
#include <string>

class CPhonebookItem;

class PVDLG_API CPBNewDlg : public CPvDialog {
public:
    enum OPEN_MODE { OPEN_ADD = 1, OPEN_EDIT = 2 };
    enum INPUT_ITEM_CATEGORY {
        ITEM_NAME = 1, ITEM_MOBILE, ITEM_HOME, ITEM_OFFICE, ITEM_FAX, ITEM_OTHER, ITEM_EMAIL, ITEM_URL, ITEM_MEMO
    };

    explicit CPBNewDlg(QWidget* parent = nullptr);

    void SetOpenMode(OPEN_MODE mode) { m_openMode = mode; }
    void SetPBItemToEdit(CPhonebookItem* item) { m_pItemToEdit = item; }
    // Phone or SIM only while online; anything else becomes the PC store.
    void SetStorage(STORAGE storage);
    STORAGE GetStorage() const { return m_storage; }
    // After IDOK: the entry as listed now (the new one, the edited one, or the
    // one in its new store).
    CPhonebookItem* GetPhonebookItem() const;
    // The field's limit for the current store.
    int GetMaxLength(INPUT_ITEM_CATEGORY category) const;

    // The models whose phone memory keeps a memo.
    static bool ModelHasMemo(MODELID model);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void Online() override;
    void Offline() override;

private:
    void InitRadioControl();
    void OnAtPC();
    void OnAtMS();
    void OnAtSIM();
    void OnAtPhoneStore(STORAGE storage);
    void OnSend();
    void SetUpStore();
    void FillFields();
    bool IsMemoryFull();
    void ReadStoreFacts();
    void SetLimitToCtrl();
    void EnableFields();
    void ShowLimitStatic();
    void ToStrings();
    void ToControls();
    long NewLocation() const;
    void FillItem(CPhonebookItem& item) const;
    bool Save();

    OPEN_MODE m_openMode = OPEN_ADD;
    CPhonebookItem* m_pItemToEdit = nullptr;
    CPhonebookItem* m_pNewItem = nullptr;
    STORAGE m_storage = STORAGE_PC;
    long m_location = 0;
    std::string m_name;
    std::array<CTelephone, 5> m_numbers; // mobile, home, office, fax, other
    std::string m_email, m_url, m_memo;

    GSM_PB_RESTRICTION m_limits{};
    MODELID m_modelId = MODELID_NONE;

    CUTF8Edit m_editName{CALC_GSMUCS2, 255};
    std::array<CPvPhoneEdit, 5> m_editNumbers;
    CUTF8Edit m_editEmail{CALC_UTF8, 255};
    CUTF8Edit m_editURL{CALC_UTF8, 255};
    CUTF8Edit m_editMemo{CALC_UTF8, 255};
    CPvButtonEx m_sendButton;
};
