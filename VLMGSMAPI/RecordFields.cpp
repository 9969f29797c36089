// The field reader of the record answers.
#include "VLMGSMAPI/RecordFields.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

// A number field is one field of its answer line: no delimiter of the line's
// structure in it, so a line with a field too many or too few never yields a
// record and no field runs on into the lines behind it.
bool OneField(std::string_view field)
{
    return field.find_first_of(",\"\r\n") == std::string_view::npos;
}

} // namespace

RecordFields::RecordFields(const CCommParam& param, const char* prefix)
    : m_next(TrimLeft(ReplyAt(param, param.requestLen), prefix))
{
}

RecordFields& RecordFields::Int(const char* delimiter, int& out)
{
    uint32_t value = 0;
    if (Number(delimiter, value))
        out = static_cast<int>(static_cast<int32_t>(value));
    return *this;
}

bool RecordFields::Number(const char* delimiter, uint32_t& out)
{
    std::string field;
    m_next = GetToken(m_next, delimiter, field);
    if (m_next && !OneField(field))
        m_next = nullptr;
    if (!m_next)
        return false;
    out = ReadNumber(field);
    return true;
}

RecordFields& RecordFields::Counts(size_t count, unsigned int* out)
{
    for (size_t i = 0; i < count && m_next; ++i) {
        uint32_t value = 0;
        if (Number(i + 1 < count ? "," : "\r\n", value))
            out[i] = value;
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
