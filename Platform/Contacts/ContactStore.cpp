/*
 * Reads and writes vCard files, either one file holding a whole address book or a folder of files,
 * and reports failures as a status rather than by throwing for file errors. Both readers go
 * through ReadCards, which loads a size-limited file and parses it, and both writers hand
 * formatted text to WriteWhole. The folder holds no state but its path. What links reading to
 * writing is `file` in each contact: ReadAll sets it and Write uses it to return to the same file.
 */
#include "Platform/Contacts/ContactStore.h"

#include "Platform/Contacts/VCardLines.h"
#include "Platform/Win/AtomicFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace contacts {
namespace {

// With the four characters of the extension this gives names of at most 132 bytes, well within the
// usual limit of 255.
constexpr size_t kMaxUidFileName = 128;
constexpr const char kExtension[] = ".vcf";

StoreStatus Fail(StoreError error, int sysError = 0) { return StoreStatus{error, sysError}; }

// Owns one file descriptor and closes it on every return path. It can't be copied, since a second
// close could hit a number the system has since given to another file.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// A whole regular file, at most kMaxVCardFileBytes. Opened without blocking, so a
// FIFO of that name never hangs the reader.
StoreStatus ReadBounded(const std::string& path, std::string& out)
{
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        return Fail(errno == ENOENT ? StoreError::kMissing : StoreError::kUnreadable, errno);
    struct stat st {};
    // Asked of the open descriptor, not the path, so the checks below hold for the very file that
    // is read even if the name is replaced meanwhile.
    if (::fstat(fd.get(), &st) != 0)
        return Fail(StoreError::kUnreadable, errno);
    if (!S_ISREG(st.st_mode))
        return Fail(StoreError::kUnreadable, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    if (static_cast<uint64_t>(st.st_size) > kMaxVCardFileBytes)
        return Fail(StoreError::kTooLarge);
    out.clear();
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Fail(StoreError::kUnreadable, errno);
        if (n == 0)
            break;
        // The file may have grown since fstat.
        if (out.size() + static_cast<size_t>(n) > kMaxVCardFileBytes)
            return Fail(StoreError::kTooLarge);
        out.append(buffer, static_cast<size_t>(n));
    }
    return {};
}

bool IsBlank(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

StoreStatus ReadCards(const std::string& path, std::vector<Contact>& contacts)
{
    std::string text;
    if (StoreStatus status = ReadBounded(path, text); !status)
        return status;
    contacts = ParseVCards(text);
    // Blank text passes as zero cards; other text without a card is an error, so a wrong file
    // isn't taken for an empty book.
    if (contacts.empty() && !IsBlank(text))
        return Fail(StoreError::kNotVCard);
    return {};
}

StoreStatus WriteWhole(const std::string& path, const std::string& content)
{
    if (!WriteFileAtomically(path, content))
        return Fail(StoreError::kUnwritable, errno);
    return {};
}

bool IsUidChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == '@' || c == '+';
}

// A name read from the folder and handed back: only a plain, visible .vcf name
// is written to, never a path.
bool IsOwnFileName(const std::string& name)
{
    // The length test must come before the substr, whose start would wrap around for names under
    // four characters. "a.VCF" passes, ".vcf" fails on its dot.
    return !name.empty() && name.front() != '.' && name.find('/') == std::string::npos && name.size() > 4 &&
           lines::EqualsIgnoreCase(std::string_view(name).substr(name.size() - 4), kExtension);
}

} // namespace

StoreStatus ReadAddressBook(const std::string& path, std::vector<Contact>& contacts)
{
    // Filled apart from the caller's list, which stays unchanged when reading fails.
    std::vector<Contact> read;
    if (StoreStatus status = ReadCards(path, read); !status)
        return status;
    for (Contact& c : read)
        if (c.uid.empty())
            c.uid = NewUid();
    contacts = std::move(read);
    return {};
}

StoreStatus WriteAddressBook(const std::string& path, const std::vector<Contact>& contacts, Version version)
{
    return WriteWhole(path, FormatVCards(contacts, version));
}

ContactFolder::ContactFolder(std::string folder) : m_folder(std::move(folder)) {}

std::string ContactFolder::FileNameFor(const std::string& uid)
{
    // "abc-1" gives "abc-1.vcf", while "a/b" is hashed. A leading dot is hashed too, because
    // ReadAll would skip the hidden file. An empty UID gives "cbf29ce484222325.vcf", the hash's
    // start value.
    if (!uid.empty() && uid.size() <= kMaxUidFileName && uid.front() != '.' && std::all_of(uid.begin(), uid.end(), IsUidChar))
        return uid + kExtension;
    // FNV-1a: the same UID gives the same name on every run and machine.
    uint64_t hash = 14695981039346656037ull;
    // Unsigned, so that bytes from 0x80 up aren't sign-extended into the upper bits of the hash.
    for (unsigned char c : uid) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char name[32];
    std::snprintf(name, sizeof name, "%016" PRIx64 "%s", hash, kExtension);
    return name;
}

StoreStatus ContactFolder::ReadAll(std::vector<Contact>& contacts, size_t* unreadable) const
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(m_folder, ec);
    if (!fs::exists(status))
        return Fail(StoreError::kMissing, ENOENT);
    if (!fs::is_directory(status))
        return Fail(StoreError::kUnreadable, ENOTDIR);
    std::vector<std::string> names;
    for (fs::directory_iterator it(m_folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (IsOwnFileName(name))
            names.push_back(name);
    }
    // A failed step also ends the loop, so this check keeps a partial listing from passing as the
    // whole folder.
    if (ec)
        return Fail(StoreError::kUnreadable, ec.value());
    std::sort(names.begin(), names.end());
    std::vector<Contact> read;
    size_t failed = 0;
    for (const std::string& name : names) {
        std::vector<Contact> cards;
        // A blank file counts as failed here, though ReadAddressBook accepts one.
        if (!ReadCards((fs::path(m_folder) / name).string(), cards) || cards.empty()) {
            ++failed;
            continue;
        }
        // One card a file is the layout; a file of several is read, but none of
        // them is written back over it, which would drop the others.
        if (cards.size() == 1)
            cards.front().file = name;
        for (Contact& c : cards)
            read.push_back(std::move(c));
    }
    contacts = std::move(read);
    if (unreadable)
        *unreadable = failed;
    return {};
}

StoreStatus ContactFolder::Write(Contact& contact, Version version) const
{
    std::error_code ec;
    std::filesystem::create_directories(m_folder, ec);
    if (ec)
        return Fail(StoreError::kUnwritable, ec.value());
    // Must precede the naming below: without a UID, all new contacts would get the same file name
    // and overwrite each other.
    if (contact.uid.empty())
        contact.uid = NewUid();
    const std::string name = IsOwnFileName(contact.file) ? contact.file : FileNameFor(contact.uid);
    if (StoreStatus status = WriteWhole((std::filesystem::path(m_folder) / name).string(), FormatVCard(contact, version));
        !status)
        return status;
    // Set only after a successful write, so the next Write replaces this file even if the UID has
    // changed.
    contact.file = name;
    return {};
}

} // namespace contacts
