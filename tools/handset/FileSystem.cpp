// The file system ("FS" family): information, the current folder, folder
// information, the paged listing, folder locks, file deletion and the two block
// transfers with their CRC-32 and the "#END>" abort. Answers what
// VLMGSMAPI/FileSystem.cpp asks.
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
    return i < f.size() ? std::atoi(f[i].c_str()) : 0;
}

std::string text(const std::vector<std::string>& f, std::size_t i)
{
    return i < f.size() ? f[i] : std::string();
}

std::string parentOf(const std::string& path)
{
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
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string typeList(const std::vector<int>& types)
{
    std::string out;
    for (int t : types)
        out += (out.empty() ? "" : ";") + std::to_string(t);
    return out;
}

Body lineBody(std::function<Reply(const std::string&, HandsetState&)> then)
{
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
        return "+FSIF: 1,0," + std::to_string(fs_->blockSize) + ",0,0,\"VFS\",3,1,0,0,"
            + std::to_string(fs_->separatorFlag) + ",0,0,0,\"1.0\"";
    }

    std::string resolve(const std::string& path) const
    {
        if (!path.empty() && path.front() == '/')
            return path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
        return joined(fs_->currentFolder, path);
    }

    PhoneFolder* folder(const std::string& path)
    {
        for (auto& f : fs_->folders)
            if (f.path == path)
                return &f;
        return nullptr;
    }

    bool isLocked(const PhoneFolder& f) const
    {
        return (f.lockState == 1 || f.lockState == 2)
            && std::find(fs_->unlocked.begin(), fs_->unlocked.end(), f.path) == fs_->unlocked.end();
    }

    // The folder record as "+FSCI" and "+FSDI" carry it, with its name or path.
    static std::string folderFields(const PhoneFolder& f, const std::string& name)
    {
        return std::to_string(f.number1) + ",\"" + name + "\"," + std::to_string(f.number2) + ",\"" + f.text2 + "\","
            + std::to_string(f.number3) + "," + std::to_string(f.maxFileSize) + "," + std::to_string(f.number5)
            + ",\"" + typeList(f.fileTypes) + "\"," + std::to_string(f.maxNameLength) + "," + std::to_string(f.number7)
            + "," + std::to_string(f.lockState) + ",\"" + f.date1 + "\",\"" + f.date2 + "\",\"" + f.date3 + "\"";
    }

    Reply setCurrent(const std::vector<std::string>& f)
    {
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
        if (isLocked(*dir))
            return Reply{replies::cmeError(kLocked), {}};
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
        pages_.clear();
        const std::size_t size = static_cast<std::size_t>(std::max(1, fs_->pageSize));
        for (std::size_t i = 0; i < entries.size(); i += size) {
            std::string page;
            const std::size_t end = std::min(entries.size(), i + size);
            const bool question = static_cast<int>(pages_.size()) == fs_->questionAtPage;
            for (std::size_t e = i; e < end; ++e)
                page += entries[e] + (question || e + 1 < end ? "\r\n" : "");
            page += question ? "\r\n+CME ERROR: " + std::to_string(kQuestion) + "\r\n" : kContinue;
            pages_.push_back(page);
        }
        return nextPage("\r\n");
    }

    Reply nextPage(const std::string& lead)
    {
        if (pages_.empty())
            return Reply{replies::ok(), {}};
        std::string page = lead + pages_.front();
        pages_.erase(pages_.begin());
        return Reply{page, lineBody([this](const std::string& line, HandsetState&) {
                         std::lock_guard lock(fs_->mutex);
                         if (line == kEnd) {
                             ++fs_->endsReceived;
                             pages_.clear();
                             return Reply{replies::ok(), {}};
                         }
                         return line == kNextBlock ? nextPage("") : Reply{replies::error(), {}};
                     })};
    }

    Reply deleteFile(const std::vector<std::string>& f)
    {
        const std::string path = resolve(text(f, 1));
        auto it = std::find_if(fs_->files.begin(), fs_->files.end(), [&](const PhoneFile& file) { return file.path == path; });
        if (it == fs_->files.end())
            return Reply{replies::cmeError(kNotFound), {}};
        fs_->files.erase(it);
        return Reply{replies::ok(), {}};
    }

    Reply setLock(const std::vector<std::string>& f)
    {
        PhoneFolder* dir = folder(resolve(text(f, 1)));
        if (!dir)
            return Reply{replies::cmeError(kNotFound), {}};
        auto& open = fs_->unlocked;
        if (number(f, 3) == 0) {
            if (text(f, 4) != dir->password)
                return Reply{replies::cmeError(kLocked), {}};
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
        if (isLocked(*dir))
            return Reply{replies::cmeError(kLocked), {}};
        const int type = number(f, 2);
        const long long length = std::atoll(text(f, 4).c_str());
        const bool typeAccepted = dir->fileTypes.empty() || type == 0
            || std::find(dir->fileTypes.begin(), dir->fileTypes.end(), type) != dir->fileTypes.end();
        if ((dir->maxFileSize > 0 && length > dir->maxFileSize) || !typeAccepted
            || static_cast<int>(nameOf(path).size()) > dir->maxNameLength || length < 0)
            return Reply{replies::cmeError(kRefused), {}};
        upload_ = Upload{path, type, static_cast<std::size_t>(length),
                         static_cast<uint32_t>(std::strtoul(text(f, 5).c_str(), nullptr, 10)), {}, 0};
        if (length == 0)
            return finishUpload();
        return Reply{"\r\n" + std::string(kNextBlock), blockBody()};
    }

    // A block is taken by its size; a "#END>" that comes in its place ends the
    // upload, and a block whose data begin with those bytes is data.
    Body blockBody()
    {
        const std::size_t left = upload_.length - upload_.received.size();
        const std::size_t block = std::min(left, static_cast<std::size_t>(std::max(1, fs_->blockSize)));
        Body body;
        body.count = block;
        body.then = [this](const std::string& bytes, HandsetState&) { return takeBlock(bytes); };
        body.controlLines = {kEnd};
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
        const int number = upload_.blocks++;
        fs_->uploadBlocks.push_back(bytes.size());
        upload_.received += bytes;
        if (number == fs_->stallAtBlock) {
            fs_->markStalled();
            return Reply{"", endBody()};
        }
        if (number == fs_->errorAtBlock)
            return Reply{replies::cmeError(fs_->blockError), {}};
        if (upload_.received.size() < upload_.length)
            return Reply{kNextBlock, blockBody()};
        return finishUpload();
    }

    Reply finishUpload()
    {
        if (checksum(upload_.received) != upload_.crc)
            return Reply{replies::cmeError(kRefused), {}};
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
        const PhoneFolder* dir = folder(parentOf(path));
        if (dir && isLocked(*dir))
            return Reply{replies::cmeError(kLocked), {}};
        download_ = Download{file->bytes, 0, 0};
        const uint32_t crc = checksum(file->bytes) + (fs_->wrongChecksum ? 1 : 0);
        std::string header = "\r\n+FSFR: 0,\"" + nameOf(path) + "\"," + std::to_string(file->fileType) + ",\"\",0,"
            + std::to_string(file->bytes.size()) + ",0,\"" + file->date1 + "\",\"" + file->date2 + "\",\"" + file->date3
            + "\"," + std::to_string(crc) + kContinue;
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
        if (number == fs_->corruptBlock)
            data[0] = static_cast<char>(data[0] ^ 0x5A);
        std::string block = "+FSFR: " + std::to_string(size) + "," + std::to_string(number) + "," + data
            + (number == fs_->malformedBlock ? "X" : "") + kContinue;
        return Reply{block, lineBody([this](const std::string& next, HandsetState&) { return nextBlock(next); })};
    }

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
    std::vector<std::string> pages_;
    Upload upload_;
    Download download_;
};

} // namespace

bool FileSystemState::waitStalled(std::chrono::milliseconds limit)
{
    std::unique_lock lock(mutex);
    return stalledChanged_.wait_for(lock, limit, [this] { return stalled_; });
}

void FileSystemState::markStalled()
{
    stalled_ = true;
    stalledChanged_.notify_all();
}

const PhoneFile* FileSystemState::file(const std::string& path) const
{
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
    PhoneFolder pictures = folderAt("/Pictures", {101, 106, 109});
    pictures.maxFileSize = 100000;
    pictures.maxNameLength = 32;
    PhoneFolder locked = folderAt("/Private");
    locked.lockState = 1;
    locked.password = "1234";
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
    return std::make_unique<FileSystem>(std::move(state));
}

} // namespace handset
