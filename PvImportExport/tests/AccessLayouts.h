#pragma once
// The two table layouts the Access import reads, made in code: the column
// types in the file's order, and rows of texts in ordinal order.
#include "Platform/Jet/AccessFile.h"

#include <string>
#include <vector>

namespace test {

inline AccessValue TextValue(const std::string& text)
{
    AccessValue v;
    v.null = false;
    v.text = text;
    return v;
}

// "pc": name, mobile, office, fax, unused, home, unused, e-mail, unused, memo,
// a number.
inline std::vector<AccessColumn> PcColumns()
{
    std::vector<AccessColumn> c;
    for (int i = 1; i <= 11; ++i)
        c.push_back({"c" + std::to_string(i), i == 10 ? AccessType::Memo : i == 11 ? AccessType::LongInteger
                                                                                   : AccessType::Text,
                     i == 2 ? 100 : 50});
    return c;
}

// "SMS": unused, unused, number, time, status word, text, unused, a boolean,
// a number.
inline std::vector<AccessColumn> SmsColumns()
{
    std::vector<AccessColumn> c;
    for (int i = 1; i <= 9; ++i)
        c.push_back({"c" + std::to_string(i), i == 8 ? AccessType::Boolean : i == 9 ? AccessType::LongInteger
                                                                                   : AccessType::Text,
                     i == 6 ? 250 : 50});
    return c;
}

// A row of texts by ordinal from 1; the columns not given are null.
inline std::vector<AccessValue> Row(const std::vector<std::pair<int, std::string>>& cells)
{
    std::vector<AccessValue> row(11);
    for (const auto& [ordinal, text] : cells)
        row[ordinal - 1] = TextValue(text);
    return row;
}

} // namespace test
