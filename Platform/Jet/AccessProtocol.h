#pragma once
// What the Access reader program sends back: frames of a tag, a 32-bit length
// (little-endian) and that many bytes. libmdb runs in that program only, so a
// file that makes it crash or loop costs the program, never the caller; the
// caller reads the frames with the length in hand and takes nothing it cannot parse.
#include "Platform/Jet/AccessFile.h"
#include "Platform/Jet/JetApi.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace accessio {

enum Tag : uint8_t {
    kFormat = 'F',     // 1 byte: AccessFormat
    kTable = 'T',      // a user table's name
    kColumn = 'C',     // 1 byte AccessType, 4 bytes size, the name
    kDeclared = 'N',   // 4 bytes: the rows the table declares
    kRow = 'R',        // a row starts; one value per column follows
    kValue = 'V',      // 1 byte flags (1 null, 2 number follows), [8 bytes double], the text
    kEnd = 'E',        // 4 bytes: the rows read; the table is complete
    kError = 'X',      // 1 byte AccessStatus, the message
};

constexpr uint8_t kNull = 1;
constexpr uint8_t kHasNumber = 2;

using Value = AccessValue;

struct Reply {
    AccessStatus status = AccessStatus::Ok;
    std::string detail;
    AccessFormat format = AccessFormat::None;
    std::vector<std::string> tables;
    std::vector<AccessColumn> columns;
    uint32_t declaredRows = 0;
    std::vector<std::vector<Value>> rows;
    bool ended = false;
    uint32_t rowsRead = 0;
};

// Appends one frame.
JET_API void PutFrame(std::string& out, Tag tag, std::string_view payload);
JET_API std::string U32(uint32_t value);
JET_API std::string F64(double value);

// False when the bytes are not a sequence of whole, well-formed frames.
JET_API bool ParseReply(std::string_view bytes, Reply& reply);

// What the first bytes of a file say: Ok with the format, or why it is no Access file.
JET_API AccessResult CheckHeader(std::string_view head, AccessFormat& format);
// The smallest page: the bytes CheckHeader needs.
constexpr size_t kHeaderBytes = 2048;

} // namespace accessio
