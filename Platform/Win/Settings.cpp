/*
 * Keeps typed settings in memory, read from a per-user file and a machine-wide one, and rewrites
 * the whole user file when a setting is changed. Loading goes from readWhole through parse into a
 * Store; saving goes from a Store through serialise to writeAtomically, and the two text forms
 * must stay exact inverses. One mutex in Impl guards both stores, the paths and the damage report.
 * The public methods are thin: getters copy a value out under the lock, and setters go through
 * Impl::change, which undoes the edit if the save fails. The machine store is only read.
 */
#include "Platform/Win/Settings.h"

#include "Platform/Win/AtomicFile.h"
#include "Platform/Win/Paths.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <variant>

// The file is our own INI dialect, so that section paths keep their backslashes
// and every value comes back with its type and its exact bytes:
//
//   [1.0\Tarvell\Settings]
//   CommPort=int:3
//   LastFolder=text:"/home/ann/Phone \"backup\"\n"
//   SelPhNo=bytes:0a00ff
//
// Texts are quoted with \\ \" \n \r \t and \xHH for the other control bytes;
// every other byte stands as it is. Section paths and value names compare
// without regard to ASCII case, as registry keys do, and keep the spelling they
// were first written with.

namespace {

constexpr const char* kFolder = "Velmora";
constexpr const char* kFileName = "Velmora Quillon.conf";
constexpr const char* kMachineFolder = "/etc/xdg";
constexpr const char* kHeader =
    "; Velmora Quillon settings. Values: int:<number>, text:\"<text>\", bytes:<hex>.\n";

using Bytes = std::vector<uint8_t>;
using Value = std::variant<int, std::string, Bytes>;

// The key a name is found by: its ASCII letters folded to lower case.
std::string foldedName(std::string_view name)
{
    // Only ASCII letters are folded, without the locale, so UTF-8 bytes pass unchanged: "CommPort"
    // and "COMMPORT" share the key "commport", while two accented letters that differ in case stay
    // different names.
    std::string key(name);
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

// Values in file order, found through an index by folded name, so that loading
// a file of n names takes time in proportion to n.
struct Section {
    std::string name;
    std::vector<std::pair<std::string, Value>> values;
    // Maps a folded name to its position in `values`. The two must change together: each position
    // is below values.size() and belongs to one key.
    std::unordered_map<std::string, size_t> index;

    const Value* find(std::string_view valueName) const
    {
        // The pointer returned points into `values`, so it holds only until the next put or erase.
        const auto it = index.find(foldedName(valueName));
        return it != index.end() ? &values[it->second].second : nullptr;
    }

    void put(const std::string& valueName, Value value)
    {
        // The size before the insert is the position the new value will get. When the name is
        // already there, emplace changes nothing and `it` leads to the old entry, which keeps its
        // place and its first spelling and takes only the new value.
        const auto [it, added] = index.emplace(foldedName(valueName), values.size());
        if (added)
            values.emplace_back(valueName, std::move(value));
        else
            values[it->second].second = std::move(value);
    }

    bool erase(std::string_view valueName)
    {
        const auto it = index.find(foldedName(valueName));
        if (it == index.end())
            return false;
        const size_t at = it->second;
        index.erase(it);
        values.erase(values.begin() + static_cast<std::ptrdiff_t>(at));
        // The values behind the erased one have moved down by one, so their positions must follow.
        // After erasing position 1 of 0,1,2,3 the old 2 and 3 become 1 and 2. This makes an erase
        // linear in the size of the section.
        for (auto& [key, position] : index) {
            if (position > at)
                --position;
        }
        return true;
    }
};

// The sections in the order they were first written, with the same kind of index as in Section.
// Sections are never removed, even when their last value goes, so the positions in the index need
// no repair.
struct Store {
    std::vector<Section> sections;
    std::unordered_map<std::string, size_t> index;

    Section* section(std::string_view name)
    {
        const auto it = index.find(foldedName(name));
        return it != index.end() ? &sections[it->second] : nullptr;
    }
    const Section* section(std::string_view name) const { return const_cast<Store*>(this)->section(name); }

    // Finds the section or adds an empty one. Adding may move the vector's storage, which makes
    // references and pointers to sections obtained earlier invalid.
    Section& sectionToWrite(const std::string& name)
    {
        const auto [it, added] = index.emplace(foldedName(name), sections.size());
        if (added)
            sections.push_back({name, {}, {}});
        return sections[it->second];
    }

    const Value* find(std::string_view sectionName, std::string_view name) const
    {
        const Section* s = section(sectionName);
        return s != nullptr ? s->find(name) : nullptr;
    }

    void put(const std::string& sectionName, const std::string& name, Value value)
    {
        sectionToWrite(sectionName).put(name, std::move(value));
    }

    bool erase(std::string_view sectionName, std::string_view name)
    {
        Section* s = section(sectionName);
        return s != nullptr && s->erase(name);
    }
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Section paths and names must stay on one line and be read back as written.
bool validSection(const std::string& s)
{
    // The length 3 is given because a string_view made from the bare literal would stop at the NUL
    // and not look for it.
    return !s.empty() && s.find_first_of(std::string_view("\n\r\0", 3)) == std::string::npos;
}

// Blanks around a name are taken off when it is read back, so none are written.
bool validName(const std::string& n)
{
    // A name with "=" would be split at the wrong place, and one that starts with "[", ";" or "#"
    // would be read back as a section line or a comment.
    return !n.empty() && n.find_first_of(std::string_view("=\n\r\0", 4)) == std::string::npos && n[0] != '['
        && n[0] != ';' && n[0] != '#' && !isBlank(n.front()) && !isBlank(n.back());
}

const char kHex[] = "0123456789abcdef";

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string quoteText(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        // The tests and shifts below need an unsigned byte. Where char is signed, a UTF-8 byte
        // such as 0xc3 would be negative, pass as a control byte and give a negative index into
        // kHex.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // Byte 0x1b becomes \x1b: the high half 1 and the low half 11 each pick a digit from
            // kHex.
            if (byte < 0x20 || byte == 0x7f) {
                out += "\\x";
                out += kHex[byte >> 4];
                out += kHex[byte & 0xf];
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

bool unquoteText(std::string_view in, std::string& text)
{
    // The size test keeps a lone quote from serving as both the opening and the closing one.
    if (in.size() < 2 || in.front() != '"' || in.back() != '"')
        return false;
    in = in.substr(1, in.size() - 2);
    text.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        // quoteText escapes these, so a bare quote or control byte inside the text means a damaged
        // line.
        if (c == '"' || static_cast<unsigned char>(c) < 0x20)
            return false;
        if (c != '\\') {
            text += c;
            continue;
        }
        // A backslash with nothing after it has escaped the closing quote, as in "abc\", so the
        // text has no proper end.
        if (++i == in.size())
            return false;
        switch (in[i]) {
        case '\\': text += '\\'; break;
        case '"': text += '"'; break;
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case 'x': {
            // Here i stands on the "x", so i + 2 is the second digit and must still lie inside the
            // text. For \x1b alone the size is 4 and i is 1, which just fits.
            if (i + 2 >= in.size())
                return false;
            const int hi = hexDigit(in[i + 1]);
            const int lo = hexDigit(in[i + 2]);
            if (hi < 0 || lo < 0)
                return false;
            text += static_cast<char>(hi * 16 + lo);
            i += 2;
            break;
        }
        default: return false;
        }
    }
    return true;
}

bool parseInt(std::string_view in, int& number)
{
    // Eleven characters are the length of "-2147483648". The limit also keeps the sum below from
    // overflowing, as eleven digits fit easily in a long long; the exact range is tested at the
    // end.
    if (in.empty() || in.size() > 11)
        return false;
    long long value = 0;
    size_t i = in[0] == '-' ? 1 : 0;
    if (i == in.size())
        return false;
    for (; i < in.size(); ++i) {
        if (in[i] < '0' || in[i] > '9')
            return false;
        value = value * 10 + (in[i] - '0');
    }
    if (in[0] == '-')
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX)
        return false;
    number = static_cast<int>(value);
    return true;
}

bool parseBytes(std::string_view in, std::vector<uint8_t>& bytes)
{
    // Two digits make one byte, so an odd count cannot be whole. "0a00ff" gives 10, 0, 255, and an
    // empty input gives a valid empty value.
    if (in.size() % 2 != 0)
        return false;
    bytes.clear();
    for (size_t i = 0; i < in.size(); i += 2) {
        const int hi = hexDigit(in[i]), lo = hexDigit(in[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return true;
}

// Reads the type prefix, sets the variant to that type and lets the matching parser fill it in
// place. On failure `value` may be left half filled, so the caller must drop it.
bool parseValue(std::string_view in, Value& value)
{
    auto startsWith = [&](std::string_view prefix) {
        // A matching prefix is cut off `in` itself, so the parser called next sees only the rest;
        // without a match `in` stays whole for the next test.
        if (in.substr(0, prefix.size()) != prefix)
            return false;
        in.remove_prefix(prefix.size());
        return true;
    };
    if (startsWith("int:"))
        return parseInt(in, value.emplace<int>());
    if (startsWith("text:"))
        return unquoteText(in, value.emplace<std::string>());
    if (startsWith("bytes:"))
        return parseBytes(in, value.emplace<Bytes>());
    return false;
}

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

// The line number of the first line that cannot be read, 0 when all were read.
// A hand edit is taken as it comes: a UTF-8 byte-order mark at the start, CR LF
// line ends and blanks around a line or its "=".
size_t parse(std::string_view content, Store& store)
{
    if (content.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        content.remove_prefix(kByteOrderMark.size());
    // Points into store.sections. That is sound because sections are added only by the
    // sectionToWrite call below, whose result replaces this pointer at once.
    Section* current = nullptr;
    size_t lineNumber = 0;
    size_t pos = 0;
    while (pos < content.size()) {
        size_t end = content.find('\n', pos);
        if (end == std::string_view::npos)
            end = content.size();
        std::string_view line = content.substr(pos, end - pos);
        pos = end + 1;
        // Blank lines and comments are counted too, so that the number in the damage report
        // matches what an editor shows.
        ++lineNumber;
        // The CR goes first, since isBlank does not count it and it would shield the blanks before
        // it from trimBlanks.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        line = trimBlanks(line);
        // Comments are not kept in the store, so the next save writes none but the header.
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // At least three characters are needed so that the name is not empty: "[]" is refused.
            // Only the last "]" closes the line, so a name may contain others.
            if (line.size() < 3 || line.back() != ']')
                return lineNumber;
            // A section that appears twice is continued, not replaced.
            current = &store.sectionToWrite(std::string(line.substr(1, line.size() - 2)));
            continue;
        }
        // The first "=" divides the line, so a value may hold more of them: in
        // LastFolder=text:"a=b" the name is LastFolder. A value before the first section line is
        // an error.
        const size_t equals = line.find('=');
        if (current == nullptr || equals == std::string_view::npos)
            return lineNumber;
        const std::string_view name = trimBlanks(line.substr(0, equals));
        Value value;
        if (name.empty() || !parseValue(trimBlanks(line.substr(equals + 1)), value))
            return lineNumber;
        // When a name is repeated within a section, the last value wins.
        current->put(std::string(name), std::move(value));
    }
    return 0;
}

std::string serialise(const Store& store)
{
    std::string out = kHeader;
    for (const auto& section : store.sections) {
        // A section whose values were all removed stays in the store but leaves no trace in the
        // file.
        if (section.values.empty())
            continue;
        out += "\n[" + section.name + "]\n";
        for (const auto& [name, value] : section.values) {
            out += name + '=';
            if (const int* number = std::get_if<int>(&value)) {
                out += "int:" + std::to_string(*number);
            } else if (const std::string* text = std::get_if<std::string>(&value)) {
                out += "text:" + quoteText(*text);
            } else {
                out += "bytes:";
                for (uint8_t b : std::get<Bytes>(value)) {
                    out += kHex[b >> 4];
                    out += kHex[b & 0xf];
                }
            }
            out += '\n';
        }
    }
    return out;
}

// Missing is the normal state before the first save and leads to an empty store without a report.
// Failed covers everything else that keeps the content from being read, such as a refused
// permission.
enum class ReadResult { Read, Missing, Failed };

// Far above any real settings file (80,000 names take about 3 MB), and small
// enough to hold in memory.
constexpr off_t kMaxFileBytes = 64 * 1024 * 1024;

// Reads a regular file of bounded size. Anything else in its place (a FIFO, a
// device, a link to /dev/zero) fails at once instead of blocking the start or
// filling memory; a file that grows past the bound while it is read fails too.
ReadResult readWhole(const std::string& path, std::string& content, std::string& why)
{
    // Without O_NONBLOCK, opening a FIFO that has no writer would wait for one. O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // errno is saved first, as strerror may change it before the comparison below.
        const int error = errno;
        why = std::strerror(error);
        return error == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    }
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // The checks use the open descriptor, not the path, so they describe the very file that is
    // read even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
        return ReadResult::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "it is not a regular file";
        return ReadResult::Failed;
    }
    const std::string tooLarge = "it is larger than " + std::to_string(kMaxFileBytes / (1024 * 1024)) + " MiB";
    if (st.st_size > kMaxFileBytes) {
        why = tooLarge;
        return ReadResult::Failed;
    }
    content.clear();
    content.reserve(static_cast<size_t>(st.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = std::strerror(errno);
            return ReadResult::Failed;
        }
        if (n == 0)
            return ReadResult::Read;
        // The size from fstat was only a snapshot, so the limit is tested again before each
        // append.
        if (content.size() + static_cast<size_t>(n) > static_cast<size_t>(kMaxFileBytes)) {
            why = tooLarge;
            return ReadResult::Failed;
        }
        content.append(buffer, static_cast<size_t>(n));
    }
}

// Written through a temporary file renamed over the old one, so that a crash or
// a full disk leaves either the old file or the new one.
bool writeAtomically(const std::string& path, const std::string& content)
{
    // A failure to create the folder is not reported by itself; the result of the write below
    // decides.
    std::error_code ignored;
    const std::filesystem::path target(path);
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ignored);
    return WriteFileAtomically(path, content);
}

std::string envOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    // Only an absolute path is taken. With XDG_CONFIG_HOME set to "conf" or to nothing, the
    // fallback is used, so the settings file does not depend on the working directory.
    return value != nullptr && value[0] == '/' ? std::string(value) : fallback;
}

std::string defaultUserFile()
{
    const char* home = std::getenv("HOME");
    const std::string config = envOr("XDG_CONFIG_HOME", std::string(home != nullptr ? home : "") + "/.config");
    return config + "/" + kFolder + "/" + kFileName;
}

std::string defaultMachineFile()
{
    return std::string(kMachineFolder) + "/" + kFolder + "/" + kFileName;
}

} // namespace

struct CSettings::Impl {
    // Guards all the fields below. It is mutable because the const getters lock it too. It is not
    // recursive: get and change take it themselves, while report, loadUser and loadMachine expect
    // the caller to hold it.
    mutable std::mutex lock;
    std::string userFile;
    std::string machineFile;
    Store user;
    Store machine;
    // False when a damaged file could not be moved aside: writing would replace it.
    bool writable = true;
    // Messages not yet fetched, one per line; they add up over several reloads until
    // TakeDamageReport empties them.
    std::string damage;

    void report(const std::string& message)
    {
        if (!damage.empty())
            damage += '\n';
        damage += message;
    }

    // Fills `user` from the file. A missing file gives an empty store; one that cannot be read or
    // parsed is renamed, so that the next save does not replace what the user had.
    void loadUser()
    {
        user = {};
        writable = true;
        std::string content;
        std::string error;
        const ReadResult read = readWhole(userFile, content, error);
        if (read == ReadResult::Missing)
            return;
        size_t badLine = 0;
        if (read == ReadResult::Read) {
            badLine = parse(content, user);
            if (badLine == 0)
                return;
        }
        // parse stores values as it goes, so the ones before the bad line are already in; they are
        // dropped, and the settings are either all there or none.
        user = {};
        const std::string aside = winpath::DamagedFileName(userFile);
        // badLine is still 0 when the file could not be read at all, and then `error` holds the
        // reason.
        const std::string why = badLine != 0 ? "line " + std::to_string(badLine) + " cannot be read"
                                             : "it cannot be read: " + error;
        if (::rename(userFile.c_str(), aside.c_str()) == 0) {
            report("The settings file \"" + userFile + "\" is damaged (" + why + "). It was kept as \"" + aside
                   + "\" and the settings start anew.");
        } else {
            // The damaged file is still in its place, so change refuses each edit until a later
            // Reload sets this back to true.
            writable = false;
            report("The settings file \"" + userFile + "\" is damaged (" + why
                   + ") and could not be moved aside; settings are not saved until it is repaired.");
        }
    }

    void loadMachine()
    {
        machine = {};
        std::string content;
        std::string error;
        const ReadResult read = readWhole(machineFile, content, error);
        if (read == ReadResult::Missing)
            return;
        if (read == ReadResult::Read && parse(content, machine) == 0)
            return;
        // The partly filled store is dropped as in loadUser, but the file stays where it is, since
        // nothing here writes to it.
        machine = {};
        report("The machine-wide settings file \"" + machineFile + "\" is damaged and was ignored.");
    }

    // The value when it is there and of type T.
    template <typename T>
    std::optional<T> get(const Store& store, const std::string& section, const std::string& name) const
    {
        // The lock is taken before the store is searched, and the value is copied out while it is
        // held, as a pointer into the store could dangle after the next change.
        std::lock_guard<std::mutex> guard(lock);
        const Value* v = store.find(section, name);
        // A value of another type counts as missing: asking for an int where text:"3" is stored
        // gives nothing, and GetInt then returns the default.
        const T* typed = v != nullptr ? std::get_if<T>(v) : nullptr;
        return typed != nullptr ? std::optional<T>(*typed) : std::nullopt;
    }

    bool set(const std::string& section, const std::string& name, Value value)
    {
        // Names are checked before anything changes, because one bad name in the saved file would
        // make parse reject all of it at the next start.
        if (!validSection(section) || !validName(name))
            return false;
        return change([&](Store& store) {
            store.put(section, name, std::move(value));
            return true;
        });
    }

    // Applies a change and saves it; on a failed save the change is undone.
    template <typename Change>
    bool change(Change apply)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!writable)
            return false;
        // A full copy, so that undoing needs no knowledge of what `apply` did. Each change thus
        // costs time in proportion to all the settings.
        Store before = user;
        // Nothing is restored or saved here, so `apply` must leave the store untouched when it
        // returns false, as erase does for an unknown name.
        if (!apply(user))
            return false;
        if (writeAtomically(userFile, serialise(user)))
            return true;
        user = std::move(before);
        return false;
    }
};

// The first call builds the object and so reads both files. Threads that call at the same moment
// wait until that is done, as the language guarantees for a local static.
CSettings& CSettings::Instance()
{
    static CSettings* instance = new CSettings;   // never destroyed: other threads may use it to the end
    return *instance;
}

CSettings::CSettings() : m(new Impl)
{
    Reload();
}

int CSettings::GetInt(const std::string& section, const std::string& name, int defaultValue) const
{
    return m->get<int>(m->user, section, name).value_or(defaultValue);
}

bool CSettings::SetInt(const std::string& section, const std::string& name, int value)
{
    return m->set(section, name, value);
}

std::string CSettings::GetString(const std::string& section, const std::string& name,
                                 const std::string& defaultValue) const
{
    return m->get<std::string>(m->user, section, name).value_or(defaultValue);
}

bool CSettings::SetString(const std::string& section, const std::string& name, const std::string& value)
{
    return m->set(section, name, value);
}

std::optional<std::vector<uint8_t>> CSettings::GetBinary(const std::string& section, const std::string& name) const
{
    // An empty stored value comes back as an empty vector, which differs from nullopt for a
    // missing value or one of another type.
    return m->get<Bytes>(m->user, section, name);
}

bool CSettings::SetBinary(const std::string& section, const std::string& name, const std::vector<uint8_t>& value)
{
    return m->set(section, name, value);
}

// True whatever the type of the value, so a typed getter may still find nothing under the same
// name.
bool CSettings::Has(const std::string& section, const std::string& name) const
{
    std::lock_guard<std::mutex> guard(m->lock);
    return m->user.find(section, name) != nullptr;
}

bool CSettings::Remove(const std::string& section, const std::string& name)
{
    // False both when the name is not there and when the save failed; in the second case the value
    // is back in the store.
    return m->change([&](Store& store) { return store.erase(section, name); });
}

// The names come in file order and in the spelling they were first written with; an unknown
// section gives an empty list.
std::vector<std::string> CSettings::Names(const std::string& section) const
{
    std::lock_guard<std::mutex> guard(m->lock);
    std::vector<std::string> names;
    if (const Section* s = m->user.section(section)) {
        for (const auto& [name, value] : s->values)
            names.push_back(name);
    }
    return names;
}

std::optional<int> CSettings::GetMachineInt(const std::string& section, const std::string& name) const
{
    return m->get<int>(m->machine, section, name);
}

std::optional<std::string> CSettings::GetMachineString(const std::string& section, const std::string& name) const
{
    return m->get<std::string>(m->machine, section, name);
}

std::string CSettings::TakeDamageReport()
{
    std::lock_guard<std::mutex> guard(m->lock);
    // Hands over the text and empties the field in one step under the lock, so each message is
    // delivered once.
    return std::exchange(m->damage, {});
}

std::string CSettings::UserFile() const
{
    // Returns a copy made under the lock, because Reload may replace the path at any time.
    std::lock_guard<std::mutex> guard(m->lock);
    return m->userFile;
}

// Sets both paths, an empty one meaning the default, and reads both files again. The lock is held
// throughout, so no getter sees one store renewed and the other not. Unsaved state cannot be lost,
// as change keeps only what was written.
void CSettings::Reload(const std::string& userFile, const std::string& machineFile)
{
    std::lock_guard<std::mutex> guard(m->lock);
    m->userFile = userFile.empty() ? defaultUserFile() : userFile;
    m->machineFile = machineFile.empty() ? defaultMachineFile() : machineFile;
    m->loadUser();
    m->loadMachine();
}
