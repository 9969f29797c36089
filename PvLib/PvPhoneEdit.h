#pragma once
// A phone-number edit: dial characters only, the PIN and password groups of
// service codes masked, the contact's name shown while it has no focus.
#include "PvLib/PvEditControl.h"

#include <optional>
#include <string>

// The number behind the mask: every edit arrives as a range of the real number
// and its replacement, so a change inside a run of '-' changes the digit the
// user meant. Display and number have the same length (masking replaces
// characters one for one).
class PVLIB_API PhoneNumberModel {
public:
    // The characters a number may hold.
    static const std::string& Accepted();
    // The accepted characters of text, 'p' made 'P'.
    static std::string Filter(const std::string& text);

    const std::string& Number() const { return m_number; }
    std::string Display() const;
    // Replaces [start, end) by the accepted characters of text, within limit
    // characters (0: none). Returns the number of characters inserted.
    size_t Replace(size_t start, size_t end, const std::string& text, size_t limit = 0);
    void Set(const std::string& text, size_t limit = 0);

private:
    std::string m_number;
};

class PVLIB_API CPvPhoneEdit : public PvEditControl {
    Q_OBJECT
public:
    explicit CPvPhoneEdit(QWidget* parent = nullptr);
    ~CPvPhoneEdit() override;

    // A text turns name mode on with that name (an empty one included); no
    // text turns it off and forgets the name.
    void SetPhoneName(const char* name);
    void SetPhoneName(std::optional<std::string> name);
    bool IsNameMode() const { return m_bShowName; }
    const std::string& GetPhoneName() const { return m_strName; }

    void SetLimitText(int limit);

    // The unmasked number (what the program reads), and setting it.
    std::string GetWindowText() const { return m_model.Number(); }
    int GetWindowTextLength() const { return static_cast<int>(m_model.Number().size()); }
    void SetWindowText(const std::string& text);
    QString ProgramText() const override { return QString::fromStdString(GetWindowText()); }
    void SetProgramText(const QString& text) override { SetWindowText(text.toStdString()); }

protected:
    void OnUserEdit(int start, int end, const QString& text, EditCause cause) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ShowNumber(int selStart, int selEnd);
    void ShowName();

    PhoneNumberModel m_model;
    bool m_bShowName = false;
    std::string m_strName;
};
