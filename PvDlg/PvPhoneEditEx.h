#pragma once
// The recipient field of the message composer: numbers and phonebook names
// separated by ";", "," or line ends. It keeps what the user typed (the raw
// text, what the program reads) apart from what it shows: with the focus the
// raw text with the password groups of service codes masked, without it each
// number as the name of the phonebook entry that has it. It takes at most ten
// recipients.
#include "PvDlg/PvDlgApi.h"

#include "PvData/Telephone.h"
#include "PvLib/PvExcludeEdit.h"

#include <string>
#include <vector>

class PVDLG_API CPvPhoneEditEx : public CPvExcludeEdit {
    Q_OBJECT
public:
    explicit CPvPhoneEditEx(QWidget* parent = nullptr);

    // The raw text (what WM_GETTEXT gives everyone outside) and setting it
    // from outside: the same checks and masking as typing.
    QString ProgramText() const override;
    void SetProgramText(const QString& text) override;

    // The search button's number, behind the others; the field gets the focus
    // with the new recipient selected.
    void AppendRecipient(const std::string& number);
    // Focuses the field and selects its n-th recipient.
    void SelectRecipient(int n);

protected:
    void OnUserEdit(int start, int end, const QString& text, EditCause cause) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ApplyEditToRawText(const QString& before, const QString& after);
    void ShowUnfocused();

    QString m_raw;
    QString m_savedRaw;
    int m_savedSelStart = 0;
    int m_savedSelEnd = 0;
    bool m_inMessageBox = false;
};

// The numbers of the field's recipients; true when every recipient gave one
// (an empty field too). A name is looked up in the phonebook; a number longer
// than 20 characters is refused, never cut. The user is told what failed and
// the recipient is selected.
PVDLG_API bool ParseRecipients(CPvPhoneEditEx* edit, std::vector<CTelephone>& numbers);
// Whether a number fits a recipient (at most recipients::kMaxNumberLength
// characters); a longer one is refused with a message that says the limit.
PVDLG_API bool FitsRecipientNumber(const std::string& number);
// The mobile number of the phonebook entries of that name (SIM, then phone,
// then PC entries; a list to choose from when there are several); false after
// telling the user. `index` is the recipient to select then (-1: none).
PVDLG_API bool ResolveRecipientName(CPvPhoneEditEx* edit, const std::string& name, CTelephone& number, int index);
