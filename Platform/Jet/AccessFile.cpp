#include "Platform/Jet/AccessFile.h"

// libmdb's header needs GLib's types first.
#include <glib.h>
#include <mdbtools.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>

namespace {

// Every Access file starts with this: a page-0 marker and the engine's name.
constexpr std::array<unsigned char, 4> kPageZero = {0x00, 0x01, 0x00, 0x00};
constexpr const char kJetName[] = "Standard Jet DB";
constexpr const char kAceName[] = "Standard ACE DB";
constexpr size_t kNameOffset = 4;
constexpr size_t kVersionOffset = 0x14;
// The smallest page (JET3); a shorter file holds not even its header page.
constexpr size_t kSmallestPage = 2048;
// An encrypted ACE file is wrapped in a compound document.
constexpr std::array<unsigned char, 8> kCompoundDocument = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// Room for one value: a memo longer than this is cut (at a character).
constexpr size_t kValueBytes = 64 * 1024;
// How a date reads as text.
constexpr const char kDateText[] = "%Y-%m-%d %H:%M:%S";

AccessResult result(AccessStatus status, std::string detail = {})
{
    return {status, std::move(detail)};
}

// What the first page says about the file, before libmdb reads any of it.
AccessResult checkHeader(const std::string& head, AccessFormat& format)
{
    format = AccessFormat::None;
    if (head.size() >= kCompoundDocument.size()
        && std::memcmp(head.data(), kCompoundDocument.data(), kCompoundDocument.size()) == 0)
        return result(AccessStatus::NotAccess, "the file is encrypted or is not an Access database");
    const bool named = head.size() > kVersionOffset
                       && std::memcmp(head.data(), kPageZero.data(), kPageZero.size()) == 0
                       && (std::memcmp(head.data() + kNameOffset, kJetName, sizeof kJetName) == 0
                           || std::memcmp(head.data() + kNameOffset, kAceName, sizeof kAceName) == 0);
    if (!named)
        return result(AccessStatus::NotAccess, "the file is not an Access database");
    if (head.size() < kSmallestPage)
        return result(AccessStatus::Damaged, "the file is cut short");
    switch (static_cast<unsigned char>(head[kVersionOffset])) {
    case MDB_VER_JET3: format = AccessFormat::Jet3; break;
    case MDB_VER_JET4: format = AccessFormat::Jet4; break;
    case MDB_VER_ACCDB_2007:
    case MDB_VER_ACCDB_2010:
    case MDB_VER_ACCDB_2013:
    case MDB_VER_ACCDB_2016:
    case MDB_VER_ACCDB_2019: format = AccessFormat::Ace; break;
    default: return result(AccessStatus::NotAccess, "the file is of an Access version this reader does not know");
    }
    return result(AccessStatus::Ok);
}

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

} // namespace

// The open file: libmdb's handle, and the bytes it reads when opened from memory.
// Tables share it, so a table stays readable while the file object goes away.
struct CAccessFile::Handle {
    MdbHandle* mdb = nullptr;
    std::string bytes;
    AccessFormat format = AccessFormat::None;
    // libmdb keeps per-handle read state (the current page); one reader at a time.
    std::mutex lock;

    ~Handle()
    {
        if (mdb != nullptr)
            mdb_close(mdb);
    }
};

struct CAccessTable::Impl {
    std::shared_ptr<CAccessFile::Handle> file;
    MdbTableDef* def = nullptr;
    std::string name;
    std::vector<AccessColumn> columns;
    std::vector<std::vector<char>> buffers;
    std::vector<int> lengths;
    // The current row, copied out of libmdb's buffers when it is fetched.
    std::vector<std::string> texts;
    std::vector<bool> nulls;
    std::vector<std::optional<double>> reals;
    bool haveRow = false;
    bool ended = false;
    size_t rowsRead = 0;

    ~Impl()
    {
        if (def != nullptr)
            mdb_free_tabledef(def);
    }

    int index(int ordinal) const
    {
        return haveRow && ordinal >= 1 && static_cast<size_t>(ordinal) <= columns.size() ? ordinal - 1 : -1;
    }
};

CAccessFile::CAccessFile() = default;

CAccessFile::~CAccessFile() = default;

namespace {

AccessResult finishOpen(const std::shared_ptr<CAccessFile::Handle>& h)
{
    if (h->mdb == nullptr)
        return result(AccessStatus::Damaged, "the file's header cannot be read");
    mdb_set_bind_size(h->mdb, kValueBytes);
    mdb_set_date_fmt(h->mdb, kDateText);
    if (mdb_read_catalog(h->mdb, MDB_TABLE) == nullptr)
        return result(AccessStatus::Damaged, "the file's list of tables cannot be read");
    return result(AccessStatus::Ok);
}

} // namespace

AccessResult CAccessFile::Open(const std::string& path)
{
    Close();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return result(AccessStatus::Unreadable, std::string("the file cannot be opened: ") + std::strerror(errno));
    std::string head(kSmallestPage, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    if (in.bad())
        return result(AccessStatus::Unreadable, "the file cannot be read");
    AccessFormat format;
    AccessResult checked = checkHeader(head, format);
    if (!checked)
        return checked;
    auto h = std::make_shared<Handle>();
    h->format = format;
    h->mdb = mdb_open(path.c_str(), MDB_NOFLAGS);
    AccessResult opened = finishOpen(h);
    if (opened)
        m = std::move(h);
    return opened;
}

AccessResult CAccessFile::OpenBytes(const std::string& bytes)
{
    Close();
    AccessFormat format;
    AccessResult checked = checkHeader(bytes.substr(0, kSmallestPage), format);
    if (!checked)
        return checked;
    auto h = std::make_shared<Handle>();
    h->format = format;
    h->bytes = bytes;
    h->mdb = mdb_open_buffer(h->bytes.data(), h->bytes.size(), MDB_NOFLAGS);
    AccessResult opened = finishOpen(h);
    if (opened)
        m = std::move(h);
    return opened;
}

void CAccessFile::Close()
{
    m.reset();
}

bool CAccessFile::IsOpen() const
{
    return m != nullptr;
}

AccessFormat CAccessFile::Format() const
{
    return m != nullptr ? m->format : AccessFormat::None;
}

std::vector<std::string> CAccessFile::TableNames() const
{
    std::vector<std::string> names;
    if (m == nullptr)
        return names;
    std::lock_guard<std::mutex> guard(m->lock);
    for (unsigned i = 0; i < m->mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(m->mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && !mdb_is_system_table(entry))
            names.emplace_back(entry->object_name);
    }
    return names;
}

AccessResult CAccessFile::OpenTable(const std::string& name, CAccessTable& table) const
{
    table.t = std::make_unique<CAccessTable::Impl>();
    if (m == nullptr)
        return result(AccessStatus::NotOpen, "no Access file is open");
    std::lock_guard<std::mutex> guard(m->lock);
    CAccessTable::Impl& t = *table.t;
    t.file = m;
    t.name = name;
    std::string wanted = name;
    t.def = mdb_read_table_by_name(m->mdb, wanted.data(), MDB_TABLE);
    if (t.def == nullptr)
        return result(AccessStatus::NoTable, "the file has no table \"" + name + "\"");
    if (mdb_read_columns(t.def) == nullptr || t.def->columns == nullptr
        || t.def->columns->len != t.def->num_cols)
        return result(AccessStatus::Damaged, "the columns of the table \"" + name + "\" cannot be read");
    const size_t count = t.def->num_cols;
    t.buffers.assign(count, std::vector<char>(kValueBytes + 1, '\0'));
    t.lengths.assign(count, 0);
    for (size_t i = 0; i < count; ++i) {
        auto* column = static_cast<MdbColumn*>(g_ptr_array_index(t.def->columns, i));
        t.columns.push_back({column->name, typeOf(column->col_type), column->col_size});
        mdb_bind_column(t.def, static_cast<int>(i + 1), t.buffers[i].data(), &t.lengths[i]);
    }
    mdb_rewind_table(t.def);
    return result(AccessStatus::Ok);
}

CAccessTable::CAccessTable() = default;

CAccessTable::~CAccessTable() = default;

const std::string& CAccessTable::Name() const
{
    static const std::string none;
    return t != nullptr ? t->name : none;
}

const std::vector<AccessColumn>& CAccessTable::Columns() const
{
    static const std::vector<AccessColumn> none;
    return t != nullptr ? t->columns : none;
}

size_t CAccessTable::DeclaredRows() const
{
    return t != nullptr && t->def != nullptr ? t->def->num_rows : 0;
}

bool CAccessTable::Next()
{
    if (t == nullptr || t->def == nullptr)
        return false;
    std::lock_guard<std::mutex> guard(t->file->lock);
    if (t->ended)
        return false;
    t->haveRow = mdb_fetch_row(t->def) != 0;
    if (!t->haveRow) {
        t->ended = true;
        return false;
    }
    ++t->rowsRead;
    const size_t count = t->columns.size();
    t->texts.assign(count, std::string());
    t->nulls.assign(count, true);
    t->reals.assign(count, std::nullopt);
    for (size_t i = 0; i < count; ++i) {
        auto* column = static_cast<MdbColumn*>(g_ptr_array_index(t->def->columns, i));
        const size_t length = std::min<size_t>(std::strlen(t->buffers[i].data()), kValueBytes);
        t->texts[i].assign(t->buffers[i].data(), length);
        if (length == kValueBytes - 1)
            dropCutCharacter(t->texts[i]);
        t->nulls[i] = column->col_type == MDB_BOOL ? false : column->cur_value_len == 0;
        // Dates and floating-point numbers are taken from their bytes on the
        // row's page, which is still the current page: the text form rounds them.
        const bool eight = column->cur_value_len == 8 && column->cur_value_start >= 0
                           && static_cast<size_t>(column->cur_value_start) + 8 <= static_cast<size_t>(t->file->mdb->fmt->pg_size);
        const bool four = column->cur_value_len == 4 && column->cur_value_start >= 0
                          && static_cast<size_t>(column->cur_value_start) + 4 <= static_cast<size_t>(t->file->mdb->fmt->pg_size);
        if ((column->col_type == MDB_DATETIME || column->col_type == MDB_DOUBLE) && eight)
            t->reals[i] = mdb_get_double(t->file->mdb->pg_buf, column->cur_value_start);
        else if (column->col_type == MDB_FLOAT && four)
            t->reals[i] = mdb_get_single(t->file->mdb->pg_buf, column->cur_value_start);
    }
    return true;
}

void CAccessTable::Rewind()
{
    if (t == nullptr || t->def == nullptr)
        return;
    std::lock_guard<std::mutex> guard(t->file->lock);
    mdb_rewind_table(t->def);
    t->haveRow = false;
    t->ended = false;
    t->rowsRead = 0;
}

AccessResult CAccessTable::Status() const
{
    if (t == nullptr || t->def == nullptr)
        return result(AccessStatus::NotOpen, "no table is open");
    if (t->ended && t->rowsRead != t->def->num_rows)
        return result(AccessStatus::Damaged, "the table \"" + t->name + "\" ended after " + std::to_string(t->rowsRead)
                                                 + " of its " + std::to_string(t->def->num_rows) + " rows");
    return result(AccessStatus::Ok);
}

bool CAccessTable::IsNull(int ordinal) const
{
    const int i = t != nullptr ? t->index(ordinal) : -1;
    return i < 0 || t->nulls[i];
}

std::string CAccessTable::Text(int ordinal) const
{
    const int i = t != nullptr ? t->index(ordinal) : -1;
    return i < 0 ? std::string() : t->texts[i];
}

std::optional<int32_t> CAccessTable::Integer(int ordinal) const
{
    const int i = t != nullptr ? t->index(ordinal) : -1;
    if (i < 0 || t->nulls[i])
        return std::nullopt;
    switch (t->columns[i].type) {
    case AccessType::Boolean:
    case AccessType::Byte:
    case AccessType::Integer:
    case AccessType::LongInteger: {
        int32_t value = 0;
        const std::string& text = t->texts[i];
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size())
            return std::nullopt;
        return value;
    }
    default: return std::nullopt;
    }
}

bool CAccessTable::Boolean(int ordinal) const
{
    if (const auto value = Integer(ordinal))
        return *value != 0;
    const auto real = Double(ordinal);
    return real.has_value() && *real != 0.0;
}

std::optional<double> CAccessTable::Double(int ordinal) const
{
    const int i = t != nullptr ? t->index(ordinal) : -1;
    if (i < 0 || t->nulls[i])
        return std::nullopt;
    const AccessType type = t->columns[i].type;
    if (type == AccessType::Single || type == AccessType::Double)
        return t->reals[i];
    if (type == AccessType::Byte || type == AccessType::Integer || type == AccessType::LongInteger)
        if (const auto value = Integer(ordinal))
            return static_cast<double>(*value);
    return std::nullopt;
}

std::optional<COleDateTime> CAccessTable::Date(int ordinal) const
{
    const int i = t != nullptr ? t->index(ordinal) : -1;
    if (i < 0 || t->nulls[i] || t->columns[i].type != AccessType::DateTime || !t->reals[i])
        return std::nullopt;
    return COleDateTime(*t->reals[i]);
}
