#pragma once
// Reads a record answer line field by field, as the organizer and call-record
// answers are written: integers and quoted texts, each ended by its delimiter.
// Only the bytes received are read: the line is looked for behind the echo, and
// a field runs to its delimiter only when that arrived as well.
#include "VLMGSMAPI/GsmBase.h"

#include <cstddef>
#include <cstdint>
#include <string>

class RecordFields : private _CGSMBase {
public:
    // The answer behind the echo of the request and the answer prefix.
    RecordFields(const CCommParam& param, const char* prefix);

    // A number by the command base's rule (blanks and a sign before the digits,
    // no digits give 0, the low 32 bits kept). A field that holds a comma, a
    // quote or a line end is no number: the reading stops there.
    RecordFields& Int(const char* delimiter, int& out);
    // `count` unsigned counts by the same rule, ended by commas and the last by
    // CR LF.
    RecordFields& Counts(size_t count, unsigned int* out);
    // The bytes up to the delimiter, as received.
    RecordFields& Text(const char* delimiter, std::string& out);

    // A whole answer of `count` counts behind the prefix, stored only when all
    // of them were read.
    static bool CountLine(const CCommParam& param, const char* prefix, size_t count, unsigned int* out);

    // Every field so far was there and well formed.
    bool Parsed() const { return m_next != nullptr; }

private:
    bool Number(const char* delimiter, uint32_t& out);

    const char* m_next;
};

// A record command's output, stored when the caller asked for it (not null).
template <typename T>
void StoreOutput(T* out, T value)
{
    if (out)
        *out = value;
}
