#pragma once
// Phone numbers that hold only dialable characters, and texts cut to a byte
// budget.
#include "PvData/PvDataApi.h"

#include <string>

// A phone number: only "0123456789*#P+", in the order typed. A lower-case "p"
// is the pause "P" as well; blanks, dashes and brackets are dropped.
class PVDATA_API CTelephone : public std::string {
public:
    static constexpr long kTypeInternational = 145;
    static constexpr long kTypeOther = 129;

    CTelephone() = default;
    CTelephone(const std::string& text);   // NOLINT: converts as the 8-bit string does
    CTelephone(const char* text);          // NOLINT
    CTelephone(const CTelephone&) = default;
    CTelephone& operator=(const CTelephone&) = default;

    // 145 when the number begins with "+", otherwise 129.
    long GetType() const;

    static bool IsValidTelNo(char c);
    // Every character dialable; an empty text is valid.
    static bool IsValidTelNo(const std::string& text);

    // The same number: identical, or sharing a tail of at least nine
    // characters with no more than nine characters in front of it on one side
    // (the national and international form of one number).
    bool IsEqual(const CTelephone& other) const;

    // The phonebook entry that owns the number, searched in the SIM, then the
    // phone, then the PC entries, each on its mobile, home and office number:
    // its name (UTF-8), or its e-mail without blanks. False when nothing
    // matches or the first match has none.
    bool GetName(std::string& name) const;
    bool GetEmail(std::string& mail) const;

private:
    static std::string Filter(const char* text, size_t length);
};

// A text in the ANSI code page that can be cut to a byte budget.
class PVDATA_API CGSMString : public std::string {
public:
    CGSMString() = default;
    CGSMString(const std::string& text) : std::string(text) {}   // NOLINT
    CGSMString(const char* text) : std::string(text ? text : "") {}   // NOLINT

    // Keeps the longest start whose UTF-8 form is at most n bytes, cut between
    // characters; n below 1 empties it.
    void Truncate(int n);
};
