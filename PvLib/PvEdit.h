#pragma once
// The library's plain edit: the program reads and writes its text in the ANSI
// code page with LF line ends; a CR LF the program hands over is one line break.
#include "PvLib/PvEditControl.h"

#include <string>

class PVLIB_API CPvEdit : public PvEditControl {
    Q_OBJECT
public:
    explicit CPvEdit(QWidget* parent = nullptr);
    ~CPvEdit() override;

    void SetWindowText(const std::string& text);
    std::string GetWindowText() const;
    void SetProgramText(const QString& text) override { SetWindowText(FromDisplay(text)); }
    // The buffer form: at most n - 1 characters and a terminator; the length.
    int GetWindowText(char* buffer, int n) const;

    // The length of the text as the program sees it, a line break counted as one LF.
    virtual int CalcTextLength() const;

    // Program text to what the field shows, and back.
    static QString ToDisplay(const std::string& ansi);
    static std::string FromDisplay(const QString& shown);
};
