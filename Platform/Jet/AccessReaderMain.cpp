// quillon-access-reader: reads one Access file with libmdb and writes what it
// found to standard output as frames (AccessProtocol.h).
//   quillon-access-reader <file> list            the format and the user tables
//   quillon-access-reader <file> table <name>    the table's columns and rows
// It runs as a program of its own because libmdb can crash or loop on a damaged
// file; the caller gives it a time limit and takes only complete answers.
#include "Platform/Jet/AccessProtocol.h"

// libmdb's header needs GLib's types first.
#include <glib.h>
#include <mdbtools.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using accessio::PutFrame;

// Room for one value: a memo longer than this is cut (at a character).
constexpr size_t kValueBytes = 64 * 1024;
// How a date reads as text.
constexpr const char kDateText[] = "%Y-%m-%d %H:%M:%S";

AccessType typeOf(int libmdbType)
{
    switch (libmdbType) {
    case MDB_BOOL: return AccessType::Boolean;
    case MDB_BYTE: return AccessType::Byte;
    case MDB_INT: return AccessType::Integer;
    case MDB_LONGINT: return AccessType::LongInteger;
    case MDB_MONEY: return AccessType::Currency;
    case MDB_FLOAT: return AccessType::Single;
    case MDB_DOUBLE: return AccessType::Double;
    case MDB_DATETIME: return AccessType::DateTime;
    case MDB_BINARY: return AccessType::Binary;
    case MDB_TEXT: return AccessType::Text;
    case MDB_OLE: return AccessType::OleObject;
    case MDB_MEMO: return AccessType::Memo;
    case MDB_REPID: return AccessType::ReplicationId;
    case MDB_NUMERIC: return AccessType::Decimal;
    default: return AccessType::Other;
    }
}

// A UTF-8 text cut at the buffer's end ends without the half character.
void dropCutCharacter(std::string& text)
{
    size_t start = text.size();
    while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start == 0)
        return;
    const auto lead = static_cast<unsigned char>(text[start - 1]);
    const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (text.size() - (start - 1) < need)
        text.resize(start - 1);
}

struct CloseMdb {
    void operator()(MdbHandle* mdb) const { mdb_close(mdb); }
};
struct FreeTable {
    void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};

std::string errorFrame(AccessStatus status, const std::string& message)
{
    std::string out;
    PutFrame(out, accessio::kError, std::string(1, static_cast<char>(status)) + message);
    return out;
}

// The answer goes to what standard output was at the start; libmdb prints some
// of its warnings to standard output, which is sent to the null device.
int answerFd = 1;

bool writeAll(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(answerFd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The value of column i of the row just fetched.
std::string valueFrame(MdbHandle* mdb, MdbColumn* column, const std::vector<char>& buffer)
{
    std::string text(buffer.data(), strnlen(buffer.data(), buffer.size()));
    if (text.size() >= kValueBytes - 1)
        dropCutCharacter(text);
    const bool isNull = column->col_type != MDB_BOOL && column->cur_value_len == 0;
    uint8_t flags = isNull ? accessio::kNull : 0;
    std::string number;
    // Dates and floating-point numbers come from their bytes on the row's page,
    // still the current page: the text form rounds them.
    const auto fits = [&](int size) {
        return column->cur_value_len == size && column->cur_value_start >= 0
               && column->cur_value_start + size <= static_cast<int>(mdb->fmt->pg_size);
    };
    if (!isNull && (column->col_type == MDB_DATETIME || column->col_type == MDB_DOUBLE) && fits(8))
        number = accessio::F64(mdb_get_double(mdb->pg_buf, column->cur_value_start));
    else if (!isNull && column->col_type == MDB_FLOAT && fits(4))
        number = accessio::F64(mdb_get_single(mdb->pg_buf, column->cur_value_start));
    if (!number.empty())
        flags |= accessio::kHasNumber;
    std::string frame;
    PutFrame(frame, accessio::kValue, std::string(1, static_cast<char>(flags)) + number + text);
    return frame;
}

int listTables(MdbHandle* mdb, AccessFormat format)
{
    std::string out;
    PutFrame(out, accessio::kFormat, std::string(1, static_cast<char>(format)));
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && !mdb_is_system_table(entry))
            PutFrame(out, accessio::kTable, entry->object_name);
    }
    return writeAll(out) ? 0 : 1;
}

int readTable(MdbHandle* mdb, const std::string& name)
{
    std::string wanted = name;
    std::unique_ptr<MdbTableDef, FreeTable> table(mdb_read_table_by_name(mdb, wanted.data(), MDB_TABLE));
    if (!table)
        return writeAll(errorFrame(AccessStatus::NoTable, "the file has no table \"" + name + "\"")) ? 0 : 1;
    if (mdb_read_columns(table.get()) == nullptr || table->columns == nullptr || table->columns->len != table->num_cols)
        return writeAll(errorFrame(AccessStatus::Damaged, "the columns of the table \"" + name + "\" cannot be read"))
                   ? 0 : 1;
    const size_t count = table->num_cols;
    std::vector<std::vector<char>> buffers(count, std::vector<char>(kValueBytes + 1, '\0'));
    std::vector<int> lengths(count, 0);
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        auto* column = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        PutFrame(out, accessio::kColumn,
                 std::string(1, static_cast<char>(typeOf(column->col_type))) + accessio::U32(column->col_size)
                     + column->name);
        mdb_bind_column(table.get(), static_cast<int>(i + 1), buffers[i].data(), &lengths[i]);
    }
    PutFrame(out, accessio::kDeclared, accessio::U32(table->num_rows));
    mdb_rewind_table(table.get());
    uint32_t rows = 0;
    while (mdb_fetch_row(table.get())) {
        PutFrame(out, accessio::kRow, {});
        for (size_t i = 0; i < count; ++i)
            out += valueFrame(mdb, static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i)), buffers[i]);
        ++rows;
        if (out.size() > (1u << 20)) {
            if (!writeAll(out))
                return 1;
            out.clear();
        }
    }
    PutFrame(out, accessio::kEnd, accessio::U32(rows));
    return writeAll(out) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    answerFd = ::dup(1);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (answerFd < 0 || null < 0 || ::dup2(null, 1) < 0)
        return 1;
    ::close(null);
    const std::string path = argv[1];
    const std::string what = argv[2];
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return writeAll(errorFrame(AccessStatus::Unreadable, std::string("the file cannot be opened: ") + std::strerror(errno)))
                   ? 0 : 1;
    std::string head(accessio::kHeaderBytes, '\0');
    head.resize(std::fread(head.data(), 1, head.size(), f));
    std::fclose(f);
    AccessFormat format;
    const AccessResult checked = accessio::CheckHeader(head, format);
    if (!checked)
        return writeAll(errorFrame(checked.status, checked.detail)) ? 0 : 1;

    std::unique_ptr<MdbHandle, CloseMdb> mdb(mdb_open(path.c_str(), MDB_NOFLAGS));
    if (!mdb)
        return writeAll(errorFrame(AccessStatus::Damaged, "the file's header cannot be read")) ? 0 : 1;
    mdb_set_bind_size(mdb.get(), kValueBytes);
    mdb_set_date_fmt(mdb.get(), kDateText);
    if (mdb_read_catalog(mdb.get(), MDB_TABLE) == nullptr)
        return writeAll(errorFrame(AccessStatus::Damaged, "the file's list of tables cannot be read")) ? 0 : 1;
    if (what == "list")
        return listTables(mdb.get(), format);
    if (what == "table" && argc > 3)
        return readTable(mdb.get(), argv[3]);
    return 2;
}
