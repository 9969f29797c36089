// The field reader of the record answers.
#include "VLMGSMAPI/RecordFields.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

constexpr int kMaxDigits = 10;

bool StrictInteger(std::string_view field, int& out)
{
    size_t i = 0;
    while (i < field.size() && field[i] == ' ')
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '-' || field[i] == '+'))
        negative = field[i++] == '-';
    const size_t digits = field.size() - i;
    if (digits == 0 || digits > kMaxDigits)
        return false;
    int64_t value = 0;
    for (; i < field.size(); ++i) {
        if (field[i] < '0' || field[i] > '9')
            return false;
        value = value * 10 + (field[i] - '0');
    }
    if (negative)
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX)
        return false;
    out = static_cast<int>(value);
    return true;
}

} // namespace

RecordFields::RecordFields(const CCommParam& param, const char* prefix)
    : m_next(TrimLeft(ReplyAt(param, param.requestLen), prefix))
{
}

RecordFields& RecordFields::Int(const char* delimiter, int& out)
{
    std::string field;
    m_next = GetToken(m_next, delimiter, field);
    if (m_next && !StrictInteger(field, out))
        m_next = nullptr;
    return *this;
}

RecordFields& RecordFields::Counts(size_t count, unsigned int* out)
{
    for (size_t i = 0; i < count && m_next; ++i) {
        int value = 0;
        Int(i + 1 < count ? "," : "\r\n", value);
        if (value < 0)
            m_next = nullptr;
        else
            out[i] = static_cast<unsigned int>(value);
    }
    return *this;
}

bool RecordFields::CountLine(const CCommParam& param, const char* prefix, size_t count, unsigned int* out)
{
    std::vector<unsigned int> read(count);
    if (!RecordFields(param, prefix).Counts(count, read.data()).Parsed())
        return false;
    std::copy(read.begin(), read.end(), out);
    return true;
}

RecordFields& RecordFields::Text(const char* delimiter, std::string& out)
{
    m_next = GetToken(m_next, delimiter, out);
    return *this;
}
