#pragma once
// An edit whose content is UTF-16, spoken to the program in UTF-8, that applies
// a length rule (UTF-8 bytes, SIM alpha field, SMS septets) to every change:
// what does not fit is cut and the edit beeps.
#include "PvLib/PvEditControl.h"
#include "PvLib/StrCalc.h"

#include <string>

class PVLIB_API CUTF8Edit : public PvEditControl {
    Q_OBJECT
public:
    explicit CUTF8Edit(CALC_MODE mode = CALC_UTF8, int maximum = 255, QWidget* parent = nullptr);
    ~CUTF8Edit() override;

    // Each sets the rule's field and cuts the content to it at once.
    void SetCalcMode(CALC_MODE mode);
    void SetMaxLength(int maximum);
    void Use8182(bool on);
    CALC_MODE GetCalcMode() const { return m_calc.GetMode(); }
    int GetMaxLength() const { return m_calc.GetMax(); }

    // Shows the no-name text while the content is empty and the edit has no focus.
    void SetDisplayNoName(bool on);
    bool GetDisplayNoName() const { return m_bDisplayNoName; }
    bool IsNoNameShown() const { return m_bNoNameShown; }

    // The control's own character limit (0: none).
    void SetLimitText(int limit) { SetControlLimit(limit); }

    // UTF-8 in and out; a multi-line content has LF line ends.
    void SetWindowText(const std::string& utf8);
    std::string GetWindowText() const;
    int GetWindowTextLength() const;
    // The buffer form: the text and its terminator, or an empty text (answer 0)
    // when the buffer cannot hold both.
    int GetWindowText(char* buffer, int n) const;
    // Replaces the selection by a UTF-8 text, cut to the rule (with a beep), and
    // selects what was inserted.
    void ReplaceSel(const std::string& utf8);
    QString ProgramText() const override { return QString::fromStdU16String(m_strTextW); }
    void SetProgramText(const QString& text) override { SetWindowText(text.toStdString()); }

    const std::u16string& GetTextW() const { return m_strTextW; }

protected:
    void OnUserEdit(int start, int end, const QString& text, EditCause cause) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Fits `inserted` beside the content less [start, end); true when it was cut.
    bool FitInsertion(int start, int end, std::u16string& inserted) const;
    void Redisplay(int selStart, int selEnd);
    void ShowNoName();
    void ApplyRule();

    std::u16string m_strTextW;
    CStrCalc m_calc;
    bool m_bDisplayNoName = false;
    bool m_bNoNameShown = false;
};
