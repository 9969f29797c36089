#pragma once
// An edit that refuses a set of characters and keeps its text within a budget
// of UTF-8 bytes (the euro counted as two, as the phone's name fields count it).
#include "PvLib/PvEdit.h"

#include <string>

class PVLIB_API CPvExcludeEdit : public CPvEdit {
    Q_OBJECT
public:
    explicit CPvExcludeEdit(QWidget* parent = nullptr);
    explicit CPvExcludeEdit(const std::string& exclude, QWidget* parent = nullptr);
    ~CPvExcludeEdit() override;

    void SetExcludeString(const std::string& exclude);
    const std::string& GetExcludeString() const { return m_strExclude; }
    // The byte budget, which also becomes the control's character limit; a
    // longer text is cut to that many characters at once.
    void SetLimitText(unsigned limit);
    int GetLimit() const { return m_nLimit; }

protected:
    void OnUserEdit(int start, int end, const QString& text, EditCause cause) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString WithoutExcluded(const QString& text) const;
    // Cuts the text to the byte budget and keeps the caret where it was.
    void SetUTF8Text(const QString& text, int caret);

    std::string m_strExclude;
    int m_nLimit = -1;
};
