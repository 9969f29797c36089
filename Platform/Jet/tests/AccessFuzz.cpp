// Fuzz target over what the caller of the Access reader takes from outside: the
// header check of the file's first page, and the reader program's framed answer
// (which a damaged file or a broken reader can garble). Inputs are read raw, and
// also as patches and cuts of a well-formed answer, so that the parser sees
// nearly valid frames and not only noise.
#include "Platform/Jet/AccessProtocol.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

std::string wellFormed()
{
    using namespace accessio;
    std::string out;
    PutFrame(out, kFormat, std::string(1, static_cast<char>(AccessFormat::Jet4)));
    PutFrame(out, kTable, "pc");
    PutFrame(out, kColumn, std::string(1, static_cast<char>(AccessType::Text)) + U32(51) + "Name");
    PutFrame(out, kColumn, std::string(1, static_cast<char>(AccessType::DateTime)) + U32(8) + "When");
    PutFrame(out, kDeclared, U32(2));
    for (int i = 0; i < 2; ++i) {
        PutFrame(out, kRow, {});
        PutFrame(out, kValue, std::string(1, '\0') + "Anna Müller");
        PutFrame(out, kValue, std::string(1, static_cast<char>(kHasNumber)) + F64(-1.25) + "1899-12-29 06:00:00");
    }
    PutFrame(out, kEnd, U32(2));
    return out;
}

void check(std::string_view bytes)
{
    accessio::Reply reply;
    if (accessio::ParseReply(bytes, reply)) {
        for (const auto& row : reply.rows)
            if (row.size() != reply.columns.size())
                __builtin_trap();
        if (reply.ended && reply.rowsRead != reply.rows.size())
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    AccessFormat format;
    accessio::CheckHeader(input, format);
    check(input);
    if (size < 2)
        return 0;
    static const std::string base = wellFormed();
    // Patches: pairs of (position, byte) laid over the well-formed answer.
    std::string patched = base;
    for (size_t i = 0; i + 1 < size; i += 2)
        patched[data[i] % patched.size()] = static_cast<char>(data[i + 1]);
    check(patched);
    // A cut: the answer ends early, as when the reader dies mid-way.
    check(std::string_view(base).substr(0, (static_cast<size_t>(data[0]) << 8 | data[1]) % (base.size() + 1)));
    return 0;
}
