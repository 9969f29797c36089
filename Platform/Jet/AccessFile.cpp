/*
 * Reads Access databases by running a separate reader program and parsing what it writes to its
 * standard output. Opening a file checks its header in this process, then has the reader list the
 * tables; opening a table starts the reader again and takes all its rows into memory. From then on
 * the table no longer needs the file: Next steps through the stored rows and the getters read the
 * current one by an ordinal counted from 1. A table may hold only part of its rows, so callers
 * should ask Status whether it was read to its end.
 */
#include "Platform/Jet/AccessFile.h"

#include "Platform/Jet/AccessProtocol.h"
#include "Platform/Win/Paths.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace {

constexpr const char kReaderProgram[] = "quillon-access-reader";
// A reply larger than this is not taken in (the import's tables are small).
constexpr size_t kMaxReply = 512u * 1024 * 1024;
// Shared by all files in the process and atomic, so it can be changed while another thread is
// reading.
std::atomic<long long> timeLimitMs{60000};

AccessResult result(AccessStatus status, std::string detail = {})
{
    return {status, std::move(detail)};
}

// Closes a descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Runs the reader program on the file and takes its reply whole, within the time limit.
AccessResult runReader(const std::vector<std::string>& args, accessio::Reply& reply)
{
    const std::string program = winpath::InstallDir() + "/" + kReaderProgram;
    int out[2];
    // Close-on-exec keeps both pipe ends out of the started program; the copy that adddup2 makes
    // as descriptor 1 does not carry the flag and stays open there.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return result(AccessStatus::Unreadable, std::string("the file cannot be read: ") + std::strerror(errno));
    Fd readEnd{out[0]};
    // This process must close its write end once the reader has started, or the read loop would
    // never see the end of the output.
    Fd writeEnd{out[1]};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.fd, 1);
    // libmdb's warnings about a damaged file are of no use to the user.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // argv points into these strings, so the vector must be complete before the pointers are taken
    // and must live until posix_spawn returns.
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn returns the error number itself, which is why the message below uses that value
    // and not errno.
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return result(AccessStatus::Unreadable, "the Access reader \"" + program + "\" cannot be started: "
                                                    + std::strerror(spawned));
    ::close(std::exchange(writeEnd.fd, -1));

    std::string bytes;
    bool timedOut = false, tooLarge = false;
    // One deadline for the whole run, not for each read, so a reader that trickles out bytes
    // cannot go on for ever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMs.load());
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{readEnd.fd, POLLIN, 0};
        // Waits at most a second at a time, which also keeps a large limit within poll's int
        // argument. With 2500 ms left it waits up to 1000 ms, and a quiet second just returns to
        // the deadline check.
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            continue;
        char chunk[65536];
        const ssize_t n = ::read(readEnd.fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the reader has closed its output. Whether the reply is complete is decided
        // below from the exit status and the parse.
        if (n <= 0)
            break;
        bytes.append(chunk, static_cast<size_t>(n));
        if (bytes.size() > kMaxReply) {
            tooLarge = true;
            break;
        }
    }
    // A reader given up on may still be running or blocked on a full pipe, so it is killed first;
    // otherwise the wait below might not return.
    if (timedOut || tooLarge)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // Our own kill also shows up as a signal in the status, so these two cases must be told apart
    // before WIFSIGNALED is looked at.
    if (timedOut)
        return result(AccessStatus::Damaged, "reading the file took longer than "
                                                 + std::to_string(timeLimitMs.load() / 1000) + " s; it may be damaged");
    if (tooLarge)
        return result(AccessStatus::Damaged, "the table is larger than the reader takes in");
    if (WIFSIGNALED(status))
        return result(AccessStatus::Damaged, "the file's pages cannot be read (the reader stopped with signal "
                                                 + std::to_string(WTERMSIG(status)) + ")");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !accessio::ParseReply(bytes, reply))
        return result(AccessStatus::Damaged, "the file's pages cannot be read");
    if (reply.status != AccessStatus::Ok)
        return result(reply.status, reply.detail);
    return result(AccessStatus::Ok);
}

} // namespace

// The table's whole content and the reading position. row points into reply.rows, so the rows must
// not change while it is set; it is null before the first Next, after the last row and after
// Rewind.
struct CAccessTable::Impl {
    std::string name;
    accessio::Reply reply;
    size_t next = 0;             // the row Next moves to
    const std::vector<accessio::Value>* row = nullptr;

    // Ordinal 1 is index 0. Null when no row is current or the ordinal lies outside the row, which
    // lets the getters treat both alike.
    const accessio::Value* value(int ordinal) const
    {
        if (row == nullptr || ordinal < 1 || static_cast<size_t>(ordinal) > row->size())
            return nullptr;
        return &(*row)[static_cast<size_t>(ordinal) - 1];
    }
    // Does no range check, so the getters call it only after value has found the ordinal.
    AccessType type(int ordinal) const { return reply.columns[static_cast<size_t>(ordinal) - 1].type; }
};

CAccessFile::CAccessFile() = default;

CAccessFile::~CAccessFile() = default;

// Applies to runs started afterwards in any CAccessFile; a run under way keeps its deadline. With
// zero or less, the reader is stopped before any output is read.
void CAccessFile::SetTimeLimit(std::chrono::milliseconds limit)
{
    timeLimitMs = limit.count();
}

AccessResult CAccessFile::Open(const std::string& path)
{
    // Closing first, and setting the members only after every check has passed, means a failed
    // Open leaves the object closed.
    Close();
    // The header is checked here first: a file that is no Access file at all is
    // told at once, without starting the reader.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return result(AccessStatus::Unreadable, std::string("the file cannot be opened: ") + std::strerror(errno));
    std::string head(accessio::kHeaderBytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // Cut to what was really read, so a file shorter than the header is not judged by padding
    // zeros.
    head.resize(static_cast<size_t>(in.gcount()));
    AccessFormat format;
    AccessResult checked = accessio::CheckHeader(head, format);
    if (!checked)
        return checked;
    accessio::Reply reply;
    AccessResult listed = runReader({path, "list"}, reply);
    if (!listed)
        return listed;
    // None is how IsOpen recognises a closed file, so it cannot be accepted as the format of an
    // open one.
    if (reply.format == AccessFormat::None)
        return result(AccessStatus::Damaged, "the file's pages cannot be read");
    path_ = path;
    format_ = reply.format;
    tables_ = std::move(reply.tables);
    return result(AccessStatus::Ok);
}

void CAccessFile::Close()
{
    path_.clear();
    format_ = AccessFormat::None;
    tables_.clear();
}

bool CAccessFile::IsOpen() const
{
    return format_ != AccessFormat::None;
}

AccessFormat CAccessFile::Format() const
{
    return format_;
}

std::vector<std::string> CAccessFile::TableNames() const
{
    return tables_;
}

AccessResult CAccessFile::OpenTable(const std::string& name, CAccessTable& table) const
{
    // The table is replaced before anything can fail, so its earlier rows are gone even when this
    // call returns an error.
    table.t = std::make_unique<CAccessTable::Impl>();
    table.t->name = name;
    if (!IsOpen())
        return result(AccessStatus::NotOpen, "no Access file is open");
    accessio::Reply reply;
    AccessResult read = runReader({path_, "table", name}, reply);
    if (!read)
        return read;
    // A reply that breaks off after its columns is accepted: the rows that did arrive can be read,
    // and Status then reports the table as damaged.
    if (!reply.ended && reply.columns.empty())
        return result(AccessStatus::Damaged, "the table \"" + name + "\" cannot be read");
    table.t->reply = std::move(reply);
    return result(AccessStatus::Ok);
}

CAccessTable::CAccessTable() = default;

CAccessTable::~CAccessTable() = default;

// Builds a table from values in memory, without a file or the reader, and marks it as read to its
// end so that Status accepts it.
void CAccessTable::Fill(std::string name, std::vector<AccessColumn> columns, std::vector<std::vector<AccessValue>> rows)
{
    t = std::make_unique<Impl>();
    t->name = std::move(name);
    // Makes every row as wide as the column list: with three columns, a row of two values gains a
    // default one and a row of four loses its last.
    for (auto& row : rows)
        row.resize(columns.size());
    t->reply.columns = std::move(columns);
    // The counts are taken before the rows are moved away.
    t->reply.declaredRows = static_cast<uint32_t>(rows.size());
    t->reply.rowsRead = static_cast<uint32_t>(rows.size());
    t->reply.rows = std::move(rows);
    t->reply.ended = true;
}

const std::string& CAccessTable::Name() const
{
    // A lasting empty object, since the function returns a reference even when there is no table.
    static const std::string none;
    return t != nullptr ? t->name : none;
}

const std::vector<AccessColumn>& CAccessTable::Columns() const
{
    static const std::vector<AccessColumn> none;
    return t != nullptr ? t->reply.columns : none;
}

size_t CAccessTable::DeclaredRows() const
{
    return t != nullptr ? t->reply.declaredRows : 0;
}

bool CAccessTable::Next()
{
    // Past the last row the current row is cleared, so the getters find no value instead of
    // repeating the last row. Further calls stay false until Rewind.
    if (t == nullptr || t->next >= t->reply.rows.size()) {
        if (t != nullptr)
            t->row = nullptr;
        return false;
    }
    // After this, next is already the index of the following row, while row stays on the one being
    // read.
    t->row = &t->reply.rows[t->next++];
    return true;
}

void CAccessTable::Rewind()
{
    if (t != nullptr) {
        t->next = 0;
        t->row = nullptr;
    }
}

// Judges the load, not the reading position, so it can be asked before or after stepping through
// the rows. With 10 rows declared and 7 read, it reports that the table ended after 7 of its 10
// rows.
AccessResult CAccessTable::Status() const
{
    if (t == nullptr || t->reply.columns.empty())
        return result(AccessStatus::NotOpen, "no table is open");
    if (!t->reply.ended)
        return result(AccessStatus::Damaged, "the table \"" + t->name + "\" could not be read to its end");
    if (t->reply.rowsRead != t->reply.declaredRows)
        return result(AccessStatus::Damaged, "the table \"" + t->name + "\" ended after " + std::to_string(t->reply.rowsRead)
                                                 + " of its " + std::to_string(t->reply.declaredRows) + " rows");
    return result(AccessStatus::Ok);
}

// No table, no current row and an ordinal out of range all count as null.
bool CAccessTable::IsNull(int ordinal) const
{
    const accessio::Value* v = t != nullptr ? t->value(ordinal) : nullptr;
    return v == nullptr || v->null;
}

// Looks at neither the column's type nor the null flag; IsNull tells a null from an empty text.
std::string CAccessTable::Text(int ordinal) const
{
    const accessio::Value* v = t != nullptr ? t->value(ordinal) : nullptr;
    return v == nullptr ? std::string() : v->text;
}

std::optional<int32_t> CAccessTable::Integer(int ordinal) const
{
    const accessio::Value* v = t != nullptr ? t->value(ordinal) : nullptr;
    if (v == nullptr || v->null)
        return std::nullopt;
    switch (t->type(ordinal)) {
    case AccessType::Boolean:
    case AccessType::Byte:
    case AccessType::Integer:
    case AccessType::LongInteger: {
        int32_t value = 0;
        const std::string& text = v->text;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text must be a number that fits 32 bits: "12" gives 12, while "12a", an empty
        // text and "3000000000" give nothing.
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
    const accessio::Value* v = t != nullptr ? t->value(ordinal) : nullptr;
    if (v == nullptr || v->null)
        return std::nullopt;
    const AccessType type = t->type(ordinal);
    if ((type == AccessType::Single || type == AccessType::Double) && v->hasNumber)
        return v->number;
    // Whole numbers are converted by way of Integer. A Boolean column is left out and gives
    // nothing here, though Integer does read it.
    if (type == AccessType::Byte || type == AccessType::Integer || type == AccessType::LongInteger)
        if (const auto value = Integer(ordinal))
            return static_cast<double>(*value);
    return std::nullopt;
}

std::optional<COleDateTime> CAccessTable::Date(int ordinal) const
{
    const accessio::Value* v = t != nullptr ? t->value(ordinal) : nullptr;
    if (v == nullptr || v->null || t->type(ordinal) != AccessType::DateTime || !v->hasNumber)
        return std::nullopt;
    // The number is an OLE date: days since 30 December 1899 with the time as the fraction, so 1.5
    // is noon on 31 December 1899.
    return COleDateTime(v->number);
}
