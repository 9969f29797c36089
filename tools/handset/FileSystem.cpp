// The file system ("FS" family): information, the current folder, folder
// information, the paged listing, folder locks, the folder and file operations
// and the two block transfers with their CRC-32 and the "#END>" abort. Answers
// what VLMGSMAPI/FileSystem.cpp asks.
//
// What the phone answers when it will not: "+CME ERROR: 2021" for a folder or
// file that is not there (a missing source, a target in a missing folder),
// 2020 for a locked folder that has not been opened with its password (the
// folder or one above it), 2007 for what it refuses (an existing target, a name
// longer than its folder allows in UTF-8 bytes or holding "/", a file type or
// size the folder does not take, the root, a folder moved into itself).
#include "tools/handset/FileSystem.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace handset {
namespace {

constexpr int kNotFound = 2021;
constexpr int kLocked = 2020;
constexpr int kRefused = 2007;
constexpr int kQuestion = 2000;
// These markers include their line ending because they are compared with whole received lines,
// which still carry theirs.
constexpr char kNextBlock[] = "##>\r\n";
constexpr char kEnd[] = "#END>\r\n";
constexpr char kContinue[] = "#OK#\r\n";

uint32_t checksum(const std::string& bytes)
{
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// The fields of a request's arguments: numbers as they stand, quoted texts
// without their quotes.
std::vector<std::string> fields(const std::string& args)
{
    // A quote toggles the state and is dropped, so a comma inside quotes stays in its field:
    // 0,"a,b",5 gives 0, then a,b, then 5. Empty arguments still give one empty field.
    std::vector<std::string> out;
    std::string field;
    bool quoted = false;
    for (char c : args) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            out.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    out.push_back(field);
    return out;
}

int number(const std::vector<std::string>& f, std::size_t i)
{
    // A missing field and a field that is not a number both read as 0, so a caller cannot tell
    // them from a real 0.
    return i < f.size() ? std::atoi(f[i].c_str()) : 0;
}

std::string text(const std::vector<std::string>& f, std::size_t i)
{
    return i < f.size() ? f[i] : std::string();
}

std::string parentOf(const std::string& path)
{
    // "/Pictures/Holiday" gives "/Pictures", and "/Pictures" gives "/". The root is its own
    // parent, so loops that climb must stop there and loops that collect children must leave it
    // out.
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joined(const std::string& folder, const std::string& name)
{
    // The root already ends in the separator; without this case a child of it would become
    // "//Music" and match no stored path.
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string typeList(const std::vector<int>& types)
{
    // Semicolons keep the list inside one comma-separated field: 101, 106 and 109 become
    // "101;106;109". A folder that takes any type gives an empty text.
    std::string out;
    for (int t : types)
        out += (out.empty() ? "" : ";") + std::to_string(t);
    return out;
}

Body lineBody(std::function<Reply(const std::string&, HandsetState&)> then)
{
    // The body ends with the line feed and keeps it, so the handler gets the line with its ending.
    // Echo stays off; a handler that wants the line echoed must put it in its reply.
    Body body;
    body.terminators = "\n";
    body.then = std::move(then);
    return body;
}

class FileSystem : public CommandFamily {
public:
    explicit FileSystem(std::shared_ptr<FileSystemState> state) : fs_(std::move(state)) {}

    std::optional<Reply> answer(const Request& request, HandsetState&) override
    {
        // Held for the whole dispatch, so the methods called below work on the state without
        // locking. The body callbacks run after this call has returned and take the mutex
        // themselves.
        std::lock_guard lock(fs_->mutex);
        if (!request.command) {
            // "#END>" once the transfer is over (a refused block, a download whose
            // last block is in): there is nothing left to end, and the phone says so.
            if (!request.is("#END>"))
                return std::nullopt;
            ++fs_->endsReceived;
            return Reply{replies::ok(), {}};
        }
        if (request.is("AT+FSIF"))
            return Reply{replies::line(information()), {}};
        // Must come before the general "AT+FSCD=" test, which would otherwise take the question
        // mark for a folder name.
        if (request.is("AT+FSCD=?"))
            return Reply{replies::line("+FSCD: \"" + fs_->currentFolder + "\""), {}};
        if (auto args = request.argumentsAfter("AT+FSCD="))
            return setCurrent(fields(*args));
        if (auto args = request.argumentsAfter("AT+FSCI="))
            return folderInfo(fields(*args));
        if (auto args = request.argumentsAfter("AT+FSDI="))
            return childFolders(fields(*args));
        if (auto args = request.argumentsAfter("AT+FSDL="))
            return listing(fields(*args));
        if (auto args = request.argumentsAfter("AT+FSFE="))
            return deleteFile(fields(*args));
        if (auto args = request.argumentsAfter("AT+FSDE="))
            return removeFolder(fields(*args));
        if (auto args = request.argumentsAfter("AT+FSDM="))
            return moveFolder(fields(*args), false);
        if (auto args = request.argumentsAfter("AT+FSDC="))
            return moveFolder(fields(*args), true);
        if (auto args = request.argumentsAfter("AT+FSDN="))
            return renameFolder(fields(*args));
        if (auto args = request.argumentsAfter("AT+FSDK="))
            return createFolder(fields(*args));
        if (auto args = request.argumentsAfter("AT+FSFM="))
            return moveFile(fields(*args), false);
        if (auto args = request.argumentsAfter("AT+FSFC="))
            return moveFile(fields(*args), true);
        if (auto args = request.argumentsAfter("AT+FSFN="))
            return renameFile(fields(*args));
        if (auto args = request.argumentsAfter("AT+FSFW="))
            return upload(fields(*args));
        if (auto args = request.argumentsAfter("AT+FSFR="))
            return download(fields(*args));
        // "AT+FSSL=,,,," is the handset lock's, not a folder's.
        if (auto args = request.argumentsAfter("AT+FSSL="); args && !args->empty() && args->front() != ',')
            return setLock(fields(*args));
        return std::nullopt;
    }

private:
    std::string information() const
    {
        // The block size told here is the one blockBody cuts uploads by; downloads use a separate
        // size.
        return "+FSIF: 1,0," + std::to_string(fs_->blockSize) + ",0,0,\"VFS\",3,1,0,0,"
            + std::to_string(fs_->separatorFlag) + ",0,0,0,\"1.0\"";
    }

    std::string resolve(const std::string& path) const
    {
        // Paths are compared as plain strings, so an absolute path loses one trailing slash
        // ("/Music/" becomes "/Music") while "/" itself stays. A relative name is put below the
        // current folder: "ring.mmf" in "/Music" becomes "/Music/ring.mmf".
        if (!path.empty() && path.front() == '/')
            return path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
        return joined(fs_->currentFolder, path);
    }

    PhoneFolder* folder(const std::string& path)
    {
        // The result points into the folder list and is good until folders are added or removed.
        // It is null when no folder has exactly this path.
        for (auto& f : fs_->folders)
            if (f.path == path)
                return &f;
        return nullptr;
    }

    bool isLocked(const PhoneFolder& f) const
    {
        // Opening a folder leaves its lockState alone and records its path in `unlocked`, so both
        // have to be looked at. The other lock states count as open.
        return (f.lockState == 1 || f.lockState == 2)
            && std::find(fs_->unlocked.begin(), fs_->unlocked.end(), f.path) == fs_->unlocked.end();
    }

    // Whether the folder or one above it is locked and not opened.
    bool lockedWithin(const std::string& path)
    {
        // Tests the path itself first and then climbs: "/Private/a", "/Private", "/". A step that
        // names no folder is passed over, and the root is tested before the loop gives up.
        for (std::string at = path;; at = parentOf(at)) {
            if (const PhoneFolder* f = folder(at); f && isLocked(*f))
                return true;
            if (at == "/")
                return false;
        }
    }

    // Whether the folder or file is the path or lies below it.
    static bool within(const std::string& path, const std::string& top)
    {
        // The slash test keeps "/Music2" from counting as inside "/Music". The root needs its own
        // case because its one character is already the separator.
        return path == top || (path.size() > top.size() && path.compare(0, top.size(), top) == 0
                               && (top == "/" || path[top.size()] == '/'));
    }

    static std::string moved(const std::string& path, const std::string& from, const std::string& to)
    {
        // The path must be `from` or lie below it. With "/A" moved to "/B", "/A/x" becomes "/B/x".
        // The root would not work as `from`, since its slash would be cut off with it; placeFolder
        // refuses it beforehand.
        return to + path.substr(from.size());
    }

    // Files and folders share one set of names, so neither can be placed over the other.
    bool taken(const std::string& path) { return folder(path) || fs_->file(path); }

    // A name the folder takes: not empty, no "/", no longer than its limit.
    static bool nameFits(const PhoneFolder& dir, const std::string& name)
    {
        return !name.empty() && name.find('/') == std::string::npos
            && static_cast<int>(name.size()) <= dir.maxNameLength;
    }

    static bool typeAccepted(const PhoneFolder& dir, int type)
    {
        // An empty list takes any type, and type 0 passes everywhere. A folder listing 101, 106
        // and 109 refuses a file of type 302.
        return dir.fileTypes.empty() || type == 0
            || std::find(dir.fileTypes.begin(), dir.fileTypes.end(), type) != dir.fileTypes.end();
    }

    // Code 0 stands for success; placeFolder and placeFile return their results in this form.
    static Reply answer(int code) { return Reply{code ? replies::cmeError(code) : replies::ok(), {}}; }

    // The folder record as "+FSCI" and "+FSDI" carry it, with its name or path.
    static std::string folderFields(const PhoneFolder& f, const std::string& name)
    {
        // The field order is the wire format shared by both answers. The lock state is sent as
        // stored, so a folder opened with its password still reports itself as lockable.
        return std::to_string(f.number1) + ",\"" + name + "\"," + std::to_string(f.number2) + ",\"" + f.text2 + "\","
            + std::to_string(f.number3) + "," + std::to_string(f.maxFileSize) + "," + std::to_string(f.number5)
            + ",\"" + typeList(f.fileTypes) + "\"," + std::to_string(f.maxNameLength) + "," + std::to_string(f.number7)
            + "," + std::to_string(f.lockState) + ",\"" + f.date1 + "\",\"" + f.date2 + "\",\"" + f.date3 + "\"";
    }

    Reply setCurrent(const std::vector<std::string>& f)
    {
        // Locks are not asked about here: a locked folder can become the current one, and listing
        // it is then refused.
        const std::string path = resolve(text(f, 0));
        if (!folder(path))
            return Reply{replies::cmeError(kNotFound), {}};
        fs_->currentFolder = path;
        return Reply{replies::ok(), {}};
    }

    Reply folderInfo(const std::vector<std::string>& f)
    {
        const PhoneFolder* info = folder(resolve(text(f, 0)));
        if (!info)
            return Reply{replies::cmeError(kNotFound), {}};
        return Reply{replies::line("+FSCI: " + folderFields(*info, info->path)), {}};
    }

    Reply childFolders(const std::vector<std::string>& f)
    {
        const std::string path = resolve(text(f, 0));
        if (!folder(path))
            return Reply{replies::cmeError(kNotFound), {}};
        // Only direct children are sent, each with its bare name, and all in one answer without
        // pages. A folder without children answers just the empty line and OK.
        std::string bytes = "\r\n";
        for (const auto& child : fs_->folders)
            if (child.path != "/" && parentOf(child.path) == path)
                bytes += "+FSDI: " + folderFields(child, nameOf(child.path)) + ",0,0,\"\"\r\n";
        return Reply{bytes + replies::ok(), {}};
    }

    // Child folders first, then files; each page but the question page ends
    // with "#OK#" right behind its last entry, and the "##>" after the last page
    // is answered OK.
    Reply listing(const std::vector<std::string>& f)
    {
        const std::string path = resolve(text(f, 0));
        const PhoneFolder* dir = folder(path);
        if (!dir)
            return Reply{replies::cmeError(kNotFound), {}};
        if (lockedWithin(path))
            return Reply{replies::cmeError(kLocked), {}};
        // All entries are built first and cut into pages afterwards, so a page boundary may fall
        // between folders and files. The fifth value is 1 for a folder and 0 for a file; a file's
        // size stands in the seventh.
        std::vector<std::string> entries;
        for (const auto& child : fs_->folders)
            if (child.path != "/" && parentOf(child.path) == path)
                entries.push_back("+FSDL: 0,\"" + nameOf(child.path) + "\",0,\"\",1,0,0,0,\"" + child.date1 + "\",\""
                                  + child.date2 + "\",\"" + child.date3 + "\"");
        for (const auto& file : fs_->files)
            if (parentOf(file.path) == path)
                entries.push_back("+FSDL: 0,\"" + nameOf(file.path) + "\"," + std::to_string(file.fileType) + ",\"\",0,0,"
                                  + std::to_string(file.bytes.size()) + ",0,\"" + file.date1 + "\",\"" + file.date2
                                  + "\",\"" + file.date3 + "\"");
        // These names go out exactly as given, whichever folder is listed, and have no file behind
        // them. They let a test see how the asking side copes with them.
        for (const std::string& name : fs_->hostileNames)
            entries.push_back("+FSDL: 0,\"" + name + "\",0,\"\",0,0,10,0,\"2006/03/04,10:20:30\",\"2006/03/04,10:20:30\",\"2006/03/04,10:20:30\"");
        // An earlier listing may have ended on an unexpected line and left pages behind; they must
        // not show up in this one.
        pages_.clear();
        // At least 1, because a step of 0 would keep the loop below from ending. Five entries with
        // a page size of 2 make pages of 2, 2 and 1.
        const std::size_t size = static_cast<std::size_t>(std::max(1, fs_->pageSize));
        for (std::size_t i = 0; i < entries.size(); i += size) {
            std::string page;
            const std::size_t end = std::min(entries.size(), i + size);
            // The number of finished pages is the index of the one being built, so 0 puts the
            // question on the first page.
            const bool question = static_cast<int>(pages_.size()) == fs_->questionAtPage;
            // The last entry of an ordinary page gets no line ending because "#OK#" follows
            // directly. On the question page every entry ends its line, since an error answer
            // comes behind it.
            for (std::size_t e = i; e < end; ++e)
                page += entries[e] + (question || e + 1 < end ? "\r\n" : "");
            page += question ? "\r\n+CME ERROR: " + std::to_string(kQuestion) + "\r\n" : kContinue;
            pages_.push_back(page);
        }
        // Only the first page is led in by an empty line. With no entries there is no page, and
        // nextPage answers a plain OK.
        return nextPage("\r\n");
    }

    Reply nextPage(const std::string& lead)
    {
        if (pages_.empty())
            return Reply{replies::ok(), {}};
        // The page is removed as it is sent, but a wait follows even the last one. The next "##>"
        // then finds the list empty and gets the closing OK.
        std::string page = lead + pages_.front();
        pages_.erase(pages_.begin());
        return Reply{page, lineBody([this](const std::string& line, HandsetState& state) { return pageWait(line, state); })};
    }

    // Between pages the phone waits in command state: a command of its own family
    // is echoed and answered, and the listing goes on behind it.
    Reply pageWait(const std::string& line, HandsetState& state)
    {
        // Tests for the prefix only. The trailing line ending and blanks are cut for the command
        // text, so "AT+FSIF\r\n" becomes "AT+FSIF", while the raw form keeps them.
        if (line.rfind("AT", 0) == 0) {
            Request request;
            request.raw = line;
            request.text = line.substr(0, line.find_last_not_of("\r\n ") + 1);
            // Must run before the lock below, since answer takes the same mutex. A listing asked
            // for here replaces the pages still waiting.
            const std::optional<Reply> answered = answer(request, state);
            // The line is sent back first because a line body is not echoed. Only the bytes of the
            // inner answer are used: whatever body it wanted gives way to this wait, so the outer
            // listing can go on.
            return Reply{line + (answered ? answered->bytes : replies::error()),
                         lineBody([this](const std::string& next, HandsetState& s) { return pageWait(next, s); })};
        }
        std::lock_guard lock(fs_->mutex);
        if (line == kEnd) {
            ++fs_->endsReceived;
            pages_.clear();
            return Reply{replies::ok(), {}};
        }
        // Any other line gets ERROR and no new body, which ends the listing and returns the
        // handset to reading requests.
        return line == kNextBlock ? nextPage("") : Reply{replies::error(), {}};
    }

    Reply deleteFile(const std::vector<std::string>& f)
    {
        // The path is the second field here, as in the lock and transfer commands; the folder
        // commands take theirs from the first.
        const std::string path = resolve(text(f, 1));
        auto it = std::find_if(fs_->files.begin(), fs_->files.end(), [&](const PhoneFile& file) { return file.path == path; });
        if (it == fs_->files.end())
            return Reply{replies::cmeError(kNotFound), {}};
        if (lockedWithin(parentOf(path)))
            return Reply{replies::cmeError(kLocked), {}};
        fs_->files.erase(it);
        return Reply{replies::ok(), {}};
    }

    // --- folders and files: remove, move, copy, rename, create ---

    Reply removeFolder(const std::vector<std::string>& f)
    {
        const std::string path = resolve(text(f, 0));
        if (!folder(path))
            return answer(kNotFound);
        if (lockedWithin(path))
            return answer(kLocked);
        if (path == "/")
            return answer(kRefused);
        auto& folders = fs_->folders;
        auto& files = fs_->files;
        auto& open = fs_->unlocked;
        // Everything below the folder goes with it. Its opened paths are dropped too, or a later
        // folder of the same name would count as already opened.
        folders.erase(std::remove_if(folders.begin(), folders.end(), [&](const PhoneFolder& d) { return within(d.path, path); }),
                      folders.end());
        files.erase(std::remove_if(files.begin(), files.end(), [&](const PhoneFile& x) { return within(x.path, path); }),
                    files.end());
        open.erase(std::remove_if(open.begin(), open.end(), [&](const std::string& p) { return within(p, path); }), open.end());
        // The current folder must not point into the removed tree, so it falls back to the parent
        // of what was removed.
        if (within(fs_->currentFolder, path))
            fs_->currentFolder = parentOf(path);
        return answer(0);
    }

    // The folder with everything in it goes (or is copied) to `to`, its new full path.
    int placeFolder(const std::string& from, const std::string& to, bool copy)
    {
        // The order of the tests decides the error: a missing source or parent is reported before
        // a lock, and a lock before a refusal.
        if (!folder(from))
            return kNotFound;
        const PhoneFolder* parent = folder(parentOf(to));
        if (!parent)
            return kNotFound;
        if (lockedWithin(from) || lockedWithin(parent->path))
            return kLocked;
        // A target equal to the source is already taken, so renaming a folder to its own name is
        // refused. The `within` test stops "/A" from going to "/A/B", where the tree would contain
        // itself.
        if (from == "/" || to == "/" || taken(to) || within(to, from) || !nameFits(*parent, nameOf(to)))
            return kRefused;
        if (copy) {
            // The copies are collected apart because adding to a list while walking it would
            // invalidate the loop. They keep lock state and password, but their paths are not in
            // `unlocked`, so the copy of an opened locked folder starts closed.
            std::vector<PhoneFolder> folders;
            for (const auto& d : fs_->folders)
                if (within(d.path, from)) {
                    folders.push_back(d);
                    folders.back().path = moved(d.path, from, to);
                }
            std::vector<PhoneFile> files;
            for (const auto& x : fs_->files)
                if (within(x.path, from)) {
                    files.push_back(x);
                    files.back().path = moved(x.path, from, to);
                }
            fs_->folders.insert(fs_->folders.end(), folders.begin(), folders.end());
            fs_->files.insert(fs_->files.end(), files.begin(), files.end());
            return 0;
        }
        // Folders, files, opened paths and the current folder all name the tree by full path and
        // must change together. Moving "/Pictures" to "/Other/Pics" turns "/Pictures/Holiday" into
        // "/Other/Pics/Holiday". `from` must be the caller's own string, not a reference to a
        // stored path, which would change during the loop.
        for (auto& d : fs_->folders)
            if (within(d.path, from))
                d.path = moved(d.path, from, to);
        for (auto& x : fs_->files)
            if (within(x.path, from))
                x.path = moved(x.path, from, to);
        for (auto& p : fs_->unlocked)
            if (within(p, from))
                p = moved(p, from, to);
        if (within(fs_->currentFolder, from))
            fs_->currentFolder = moved(fs_->currentFolder, from, to);
        return 0;
    }

    Reply moveFolder(const std::vector<std::string>& f, bool copy)
    {
        // The second field is the full new path, not the folder to move into: giving an existing
        // folder there is refused as taken.
        return answer(placeFolder(resolve(text(f, 0)), resolve(text(f, 1)), copy));
    }

    // The new name stays in the folder's own parent.
    Reply renameFolder(const std::vector<std::string>& f)
    {
        const std::string path = resolve(text(f, 0));
        const std::string name = text(f, 1);
        if (!folder(path))
            return answer(kNotFound);
        // The slash has to be caught before joining; afterwards placeFolder would see just the
        // part behind it as the name and take the rest as another parent.
        if (path == "/" || name.find('/') != std::string::npos)
            return answer(kRefused);
        return answer(placeFolder(path, joined(parentOf(path), name), false));
    }

    // A new, empty folder: the name in the folder given, or the path itself
    // when no name is given. It takes any type and size.
    Reply createFolder(const std::vector<std::string>& f)
    {
        const std::string base = resolve(text(f, 0));
        const std::string name = text(f, 1);
        // "/Music" with the name "New" and the single path "/Music/New" lead to the same folder.
        const std::string path = name.empty() ? base : joined(base, name);
        const PhoneFolder* parent = folder(parentOf(path));
        if (!parent)
            return answer(kNotFound);
        if (lockedWithin(parent->path))
            return answer(kLocked);
        if (path == "/" || taken(path) || !nameFits(*parent, nameOf(path)))
            return answer(kRefused);
        PhoneFolder made;
        made.path = path;
        fs_->folders.push_back(std::move(made));
        return answer(0);
    }

    int placeFile(const std::string& from, const std::string& to, bool copy)
    {
        const PhoneFile* source = fs_->file(from);
        if (!source)
            return kNotFound;
        const PhoneFolder* target = folder(parentOf(to));
        if (!target)
            return kNotFound;
        if (lockedWithin(parentOf(from)) || lockedWithin(target->path))
            return kLocked;
        // An existing target is refused, even the file itself. A maxFileSize of 0 means no limit;
        // with 100000, a file of exactly that size still fits and one byte more does not.
        if (taken(to) || !nameFits(*target, nameOf(to)) || !typeAccepted(*target, source->fileType)
            || (target->maxFileSize > 0 && source->bytes.size() > static_cast<std::size_t>(target->maxFileSize)))
            return kRefused;
        if (copy) {
            // Copied before the list grows: push_back may move the elements, and `source` points
            // into them.
            PhoneFile made = *source;
            made.path = to;
            fs_->files.push_back(std::move(made));
        } else {
            for (auto& x : fs_->files)
                if (x.path == from)
                    x.path = to;
        }
        return 0;
    }

    Reply moveFile(const std::vector<std::string>& f, bool copy)
    {
        return answer(placeFile(resolve(text(f, 0)), resolve(text(f, 1)), copy));
    }

    // The new name stays in the file's own folder.
    Reply renameFile(const std::vector<std::string>& f)
    {
        const std::string path = resolve(text(f, 0));
        const std::string name = text(f, 1);
        if (!fs_->file(path))
            return answer(kNotFound);
        // A slash would carry the file into another folder once joined, so it is refused here.
        if (name.find('/') != std::string::npos)
            return answer(kRefused);
        return answer(placeFile(path, joined(parentOf(path), name), false));
    }

    Reply setLock(const std::vector<std::string>& f)
    {
        PhoneFolder* dir = folder(resolve(text(f, 1)));
        if (!dir)
            return Reply{replies::cmeError(kNotFound), {}};
        auto& open = fs_->unlocked;
        // A fourth field of 0, or none, opens the folder with the password in the fifth; another
        // number closes it again without asking for one. A wrong password gets the same error as a
        // locked folder.
        if (number(f, 3) == 0) {
            if (text(f, 4) != dir->password)
                return Reply{replies::cmeError(kLocked), {}};
            // Kept free of duplicates, so opening twice adds one entry.
            if (std::find(open.begin(), open.end(), dir->path) == open.end())
                open.push_back(dir->path);
        } else {
            open.erase(std::remove(open.begin(), open.end(), dir->path), open.end());
        }
        return Reply{replies::ok(), {}};
    }

    // --- upload: "+FSFW" with the length and CRC-32, then raw blocks ---

    Reply upload(const std::vector<std::string>& f)
    {
        const std::string path = resolve(text(f, 1));
        const PhoneFolder* dir = folder(parentOf(path));
        if (!dir)
            return Reply{replies::cmeError(kNotFound), {}};
        if (lockedWithin(dir->path))
            return Reply{replies::cmeError(kLocked), {}};
        const int type = number(f, 2);
        // Read as a signed number so that a negative length is recognised and refused below
        // instead of turning into a huge size.
        const long long length = std::atoll(text(f, 4).c_str());
        const bool typeAccepted = dir->fileTypes.empty() || type == 0
            || std::find(dir->fileTypes.begin(), dir->fileTypes.end(), type) != dir->fileTypes.end();
        // An existing file is no reason to refuse: unlike a move or copy, an upload replaces it,
        // and finishUpload does so once all the data are in.
        if ((dir->maxFileSize > 0 && length > dir->maxFileSize) || !typeAccepted
            || static_cast<int>(nameOf(path).size()) > dir->maxNameLength || length < 0)
            return Reply{replies::cmeError(kRefused), {}};
        // The whole record is replaced, so received bytes and block count of an earlier upload
        // that was broken off start again from nothing.
        upload_ = Upload{path, type, static_cast<std::size_t>(length),
                         static_cast<uint32_t>(std::strtoul(text(f, 5).c_str(), nullptr, 10)), {}, 0};
        // An empty file has no block to ask for, and a body count of 0 would not mean a counted
        // body. Its CRC-32 must be 0 to be accepted.
        if (length == 0)
            return finishUpload();
        return Reply{"\r\n" + std::string(kNextBlock), blockBody()};
    }

    // A block is taken by its size; a "#END>" that comes in its place ends the
    // upload, and a block whose data begin with those bytes is data.
    Body blockBody()
    {
        // Callers ask for a block only while bytes are missing, so this is at least 1. For 2000
        // bytes and a block size of 900 the blocks are 900, 900 and 200.
        const std::size_t left = upload_.length - upload_.received.size();
        const std::size_t block = std::min(left, static_cast<std::size_t>(std::max(1, fs_->blockSize)));
        Body body;
        body.count = block;
        body.then = [this](const std::string& bytes, HandsetState&) { return takeBlock(bytes); };
        body.controlLines = {kEnd};
        // Nothing needs undoing, because the received bytes reach the file list in finishUpload
        // alone.
        body.control = [this](const std::string&, HandsetState&) {
            std::lock_guard lock(fs_->mutex);
            ++fs_->endsReceived;
            return Reply{replies::ok(), {}};   // the upload is dropped
        };
        return body;
    }

    Reply takeBlock(const std::string& bytes)
    {
        std::lock_guard lock(fs_->mutex);
        // Blocks count from 0, so a stall or error set for 0 strikes the first one. The block is
        // recorded before either is tried and shows in uploadBlocks even then.
        const int number = upload_.blocks++;
        fs_->uploadBlocks.push_back(bytes.size());
        upload_.received += bytes;
        if (number == fs_->stallAtBlock) {
            // No answer goes out, so the sender runs into its timeout; endBody keeps listening for
            // its "#END>".
            fs_->markStalled();
            return Reply{"", endBody()};
        }
        // The reply has no body, which ends the transfer. A "#END>" sent after it arrives as an
        // ordinary line and is handled at the top of answer.
        if (number == fs_->errorAtBlock)
            return Reply{replies::cmeError(fs_->blockError), {}};
        if (upload_.received.size() < upload_.length)
            return Reply{kNextBlock, blockBody()};
        return finishUpload();
    }

    Reply finishUpload()
    {
        // Checked over the whole data before the file list is touched, so a damaged upload leaves
        // an existing file as it was.
        if (checksum(upload_.received) != upload_.crc)
            return Reply{replies::cmeError(kRefused), {}};
        // An existing file keeps its place and dates and gets new type and content. For a new one,
        // insert returns the iterator to go on with, as the old one is no longer valid.
        auto it = std::find_if(fs_->files.begin(), fs_->files.end(), [&](const PhoneFile& file) { return file.path == upload_.path; });
        if (it == fs_->files.end()) {
            PhoneFile file;
            file.path = upload_.path;
            it = fs_->files.insert(fs_->files.end(), std::move(file));
        }
        it->fileType = upload_.type;
        it->bytes = std::move(upload_.received);
        return Reply{replies::ok(), {}};
    }

    // A stalled transfer still takes its "#END>".
    Body endBody()
    {
        // Other lines are swallowed without an answer and the same wait is set up again, so the
        // handset stays silent until "#END>" brings it back to reading requests.
        return lineBody([this](const std::string& line, HandsetState&) {
            std::lock_guard lock(fs_->mutex);
            if (line == kEnd)
                ++fs_->endsReceived;
            return line == kEnd ? Reply{replies::ok(), {}} : Reply{"", endBody()};
        });
    }

    // --- download: "+FSFR" answers the header, each "##>" the next block ---

    Reply download(const std::vector<std::string>& f)
    {
        const std::string path = resolve(text(f, 1));
        const PhoneFile* file = fs_->file(path);
        if (!file)
            return Reply{replies::cmeError(kNotFound), {}};
        if (lockedWithin(parentOf(path)))
            return Reply{replies::cmeError(kLocked), {}};
        // The bytes are copied, so a file changed or deleted during the transfer does not alter
        // what is sent.
        download_ = Download{file->bytes, 0, 0};
        // Adding 1 makes the announced checksum wrong while the data stay intact.
        const uint32_t crc = checksum(file->bytes) + (fs_->wrongChecksum ? 1 : 0);
        // The CRC-32 is the last field before "#OK#"; a damaged header lacks it and its comma.
        std::string header = "\r\n+FSFR: 0,\"" + nameOf(path) + "\"," + std::to_string(file->fileType) + ",\"\",0,"
            + std::to_string(file->bytes.size()) + ",0,\"" + file->date1 + "\",\"" + file->date2 + "\",\"" + file->date3
            + "\"" + (fs_->damagedHeader ? std::string() : "," + std::to_string(crc)) + kContinue;
        return Reply{header, lineBody([this](const std::string& line, HandsetState&) { return nextBlock(line); })};
    }

    Reply nextBlock(const std::string& line)
    {
        std::lock_guard lock(fs_->mutex);
        if (line == kEnd) {
            ++fs_->endsReceived;
            return Reply{replies::ok(), {}};
        }
        if (line != kNextBlock)
            return Reply{replies::error(), {}};
        // The "##>" after the last block is counted as well, so a stall can also be set in place
        // of the closing OK. With 2000 bytes in blocks of 1024, requests 0 and 1 get 1024 and 976
        // bytes, and request 2 gets OK.
        const int number = download_.blocks++;
        if (number == fs_->stallAtBlock) {
            fs_->markStalled();
            return Reply{"", endBody()};
        }
        if (download_.offset >= download_.bytes.size())
            return Reply{replies::ok(), {}};
        const std::size_t size = std::min(download_.bytes.size() - download_.offset,
                                          static_cast<std::size_t>(std::max(1, fs_->downloadBlockSize)));
        std::string data = download_.bytes.substr(download_.offset, size);
        download_.offset += size;
        // The XOR changes the first byte but not the length, so the block still looks well formed
        // and the checksum gives it away: 'S' (0x53) becomes 0x09. `data` is a copy and is not
        // empty here.
        if (number == fs_->corruptBlock)
            data[0] = static_cast<char>(data[0] ^ 0x5A);
        // The data go out raw and may hold commas or line ends, so a reader has to go by the size
        // in front. The extra "X" of a malformed block puts "#OK#" one byte later than that size
        // says.
        std::string block = "+FSFR: " + std::to_string(size) + "," + std::to_string(number) + "," + data
            + (number == fs_->malformedBlock ? "X" : "") + kContinue;
        return Reply{block, lineBody([this](const std::string& next, HandsetState&) { return nextBlock(next); })};
    }

    // upload fills this by position, so the order of the members matters there; the same goes for
    // Download.
    struct Upload {
        std::string path;
        int type = 0;
        std::size_t length = 0;
        uint32_t crc = 0;
        std::string received;
        int blocks = 0;
    };
    struct Download {
        std::string bytes;
        std::size_t offset = 0;
        int blocks = 0;
    };

    std::shared_ptr<FileSystemState> fs_;
    // The pages of the running listing that have not been sent yet, next one first.
    std::vector<std::string> pages_;
    Upload upload_;
    Download download_;
};

} // namespace

bool FileSystemState::waitStalled(std::chrono::milliseconds limit)
{
    // The wait releases the mutex, which lets the handset's thread reach the stall; the caller
    // must not hold it already. A stall that happened earlier returns true at once, and running
    // out of time returns false.
    std::unique_lock lock(mutex);
    return stalledChanged_.wait_for(lock, limit, [this] { return stalled_; });
}

void FileSystemState::markStalled()
{
    // Called with the mutex held, as takeBlock and nextBlock do, so that a waiting test cannot
    // miss the change.
    stalled_ = true;
    stalledChanged_.notify_all();
}

const PhoneFile* FileSystemState::file(const std::string& path) const
{
    // Does not lock, so the caller holds the mutex. The pointer leads into `files` and is good
    // until that list changes.
    for (const auto& f : files)
        if (f.path == path)
            return &f;
    return nullptr;
}

std::shared_ptr<FileSystemState> FileSystemState::sample()
{
    auto folderAt = [](const char* path, std::vector<int> types = {}) {
        PhoneFolder f;
        f.path = path;
        f.fileTypes = std::move(types);
        return f;
    };
    auto fileAt = [](const char* path, int type, std::string bytes) {
        PhoneFile f;
        f.path = path;
        f.fileType = type;
        f.bytes = std::move(bytes);
        return f;
    };
    auto state = std::make_shared<FileSystemState>();
    // The one sample folder with limits on type, size and name length together, for trying
    // refusals.
    PhoneFolder pictures = folderAt("/Pictures", {101, 106, 109});
    pictures.maxFileSize = 100000;
    pictures.maxNameLength = 32;
    PhoneFolder locked = folderAt("/Private");
    // State 1 makes the folder and the file in it refuse access until it is opened with its
    // password.
    locked.lockState = 1;
    locked.password = "1234";
    // The root has to be in the list itself: a path at the top level has "/" as its parent, and
    // that folder is looked up before anything is placed there.
    state->folders = {folderAt("/"), pictures, folderAt("/Pictures/Holiday", {101, 106, 109}),
                      folderAt("/Music", {300, 301, 302}), locked, folderAt("/Other")};
    state->files = {
        fileAt("/Pictures/sunset.jpg", 106, std::string(2000, 'S')),
        fileAt("/Pictures/logo.png", 109, "PNG logo"),
        fileAt("/Music/ring.mmf", 302, std::string(700, 'M')),
        fileAt("/Private/diary.txt", 0, "dear diary"),
    };
    return state;
}

std::unique_ptr<CommandFamily> makeFileSystemFamily(std::shared_ptr<FileSystemState> state)
{
    // The family shares the state, so a caller that keeps its pointer can set up faults and look
    // at results while the handset runs, holding the state's mutex.
    return std::make_unique<FileSystem>(std::move(state));
}

} // namespace handset
