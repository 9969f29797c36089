// The file-system commands, the paged listing and the two block transfers.
#include "VLMGSMAPI/FileSystem.h"

#include "Platform/Win/AtomicFile.h"
#include "Platform/Win/MessageBox.h"
#include "VLMGSMAPI/Connection.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

std::atomic<unsigned> CGSMFileSystem::SizePacket{CGSMFileSystem::kDefaultPacket};

DWORD GSMCrc32(const void* data, size_t length, DWORD crc)
{
    const auto* bytes = static_cast<const Bytef*>(data);
    uLong value = crc;
    while (length > 0) {
        const uInt piece = static_cast<uInt>(std::min<size_t>(length, 1u << 30));
        value = crc32(value, bytes, piece);
        bytes += piece;
        length -= piece;
    }
    return static_cast<DWORD>(value);
}

namespace {

constexpr size_t kEchoEnd = 2;        // the CR LF behind the echo
constexpr size_t kAnswerPrefix = 7;   // "+FSIF: ", "+FSCI: ", "+FSFR: "
constexpr size_t kCurrentDirPrefix = 8;   // "+FSCD: \""
constexpr char kBlockPrefix[] = "+FSFR: ";
constexpr size_t kBlockPrefixLen = sizeof kBlockPrefix - 1;
constexpr char kNextBlock[] = "##>\r\n";
constexpr char kEndTransfer[] = "#END>\r\n";
constexpr DWORD kEndTimeoutMs = 4000;
constexpr DWORD kUploadRequestTimeoutMs = 8000;
constexpr DWORD kNextPageTimeoutMs = 8000;
// The phone's error 2000 in a listing asks whether to go on.
constexpr GSM_ERROR kListingQuestion = GSMCmeError(2000);
constexpr char kListingQuestionText[] = "CME ERROR: 2000\n\nDo you want to continue?";
// A block size beyond this is not the phone's: the reported size is not taken.
constexpr int kMaxPacket = 64 * 1024;
// A block length has at most this many digits.
constexpr size_t kMaxCountDigits = 10;

// The phone prompts for the next upload block.
CTCPattern g_patPrompt(kNextBlock, true);

// The command base's helpers, for the free functions of this file.
struct Base : _CGSMBase {
    using _CGSMBase::Communicate;
    using _CGSMBase::GetToken;
    using _CGSMBase::IsQuotableField;
    using _CGSMBase::ReplyAt;
    using _CGSMBase::FormatRequest;
    using _CGSMBase::AnsiToUtf8;
    using _CGSMBase::Utf8ToAnsi;
};

bool Quotable(std::initializer_list<const std::string*> fields)
{
    return std::all_of(fields.begin(), fields.end(), [](const std::string* f) { return Base::IsQuotableField(*f); });
}

void* StatusData(GSM_ERROR code)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(code));
}

bool Report(const GSM_FILETRANSFER_CALLBACK& callback, GSM_FILETRANSFER_STATUS status, void* data)
{
    return callback ? callback(status, data) : true;
}

// How long a transfer waits for a callback's answer before it goes on.
constexpr auto kAnswerWait = std::chrono::milliseconds(250);

// Hands a transfer's progress to the caller's callback on a thread of its own,
// so that no callback runs under the phone lock: a callback that waits for the
// user, or for a window whose thread waits for the phone, never holds the phone
// up and is never held up by it. The callbacks run one at a time, in order.
// A quick answer counts for the block it answers; when the callback takes
// longer, the transfer goes on and a cancel counts from the next block.
class ProgressRelay {
public:
    explicit ProgressRelay(const GSM_FILETRANSFER_CALLBACK& callback) : m_callback(callback)
    {
        if (m_callback)
            m_thread = std::thread([this] { Deliver(); });
    }
    ~ProgressRelay() { Finish(); }
    ProgressRelay(const ProgressRelay&) = delete;
    ProgressRelay& operator=(const ProgressRelay&) = delete;

    // A status whose answer counts; false once a callback has asked to cancel.
    bool Report(GSM_FILETRANSFER_STATUS status, const GSM_FS_FILEHEADER& header)
    {
        Event event{status};
        event.header = header;
        return Ask(std::move(event));
    }
    bool Report(GSM_FILETRANSFER_STATUS status, const GSM_FS_BLOCKINFO& block)
    {
        Event event{status};
        event.block = block;
        return Ask(std::move(event));
    }
    // A closing status: its code (or null) as the data pointer.
    void Post(GSM_FILETRANSFER_STATUS status, GSM_ERROR code = GSM_OK)
    {
        Event event{status};
        event.code = code;
        event.closing = true;
        Queue(std::move(event));
    }
    // The status whose callback asked to cancel.
    GSM_FILETRANSFER_STATUS CancelledAt()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_cancelledAt;
    }
    // Delivers what is left; call it without the phone lock.
    void Finish()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    struct Event {
        GSM_FILETRANSFER_STATUS status;
        GSM_FS_FILEHEADER header{};
        GSM_FS_BLOCKINFO block{};
        GSM_ERROR code = GSM_OK;
        bool closing = false;
    };

    uint64_t Queue(Event event)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(std::move(event));
        const uint64_t number = ++m_queued;
        m_changed.notify_all();
        return number;
    }

    bool Ask(Event event)
    {
        if (!m_callback)
            return true;
        const uint64_t number = Queue(std::move(event));
        std::unique_lock<std::mutex> lock(m_mutex);
        // Only a callback that is free to answer this report is waited for; one
        // still busy with an earlier report is not waited for again.
        if (m_answered + 1 == number)
            m_changed.wait_for(lock, kAnswerWait, [&] { return m_answered >= number; });
        return !m_cancelled;
    }

    void Deliver()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [&] { return !m_events.empty() || m_done; });
            if (m_events.empty())
                return;
            Event event = std::move(m_events.front());
            m_events.pop_front();
            lock.unlock();
            bool go = true;
            // A callback that throws cancels: nothing of the caller's crosses
            // this thread, and the phone is still taken out of the transfer.
            try {
                if (event.closing)
                    m_callback(event.status, event.code == GSM_OK ? nullptr : StatusData(event.code));
                else if (event.status == GSM_FT_DOWNLOAD_HEADER)
                    go = m_callback(event.status, &event.header);
                else
                    go = m_callback(event.status, &event.block);
            } catch (...) {
                go = false;
            }
            lock.lock();
            if (!go && !m_cancelled) {
                m_cancelled = true;
                m_cancelledAt = event.status;
            }
            ++m_answered;
            m_changed.notify_all();
        }
    }

    const GSM_FILETRANSFER_CALLBACK& m_callback;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Event> m_events;
    uint64_t m_queued = 0;
    uint64_t m_answered = 0;
    bool m_cancelled = false;
    GSM_FILETRANSFER_STATUS m_cancelledAt = GSM_FT_DOWNLOAD_DONE;
    bool m_done = false;
    std::thread m_thread;
};

// One exchange of a single command: the connected test, then the request.
GSM_ERROR Exchange(CCommParam& param, const std::string& request, DWORD timeoutMs)
{
    if (!_CGSMBase::IsOpened())
        return GSM_E_LINK_LOST;
    std::lock_guard<std::recursive_mutex> session(_CGSMBase::PhoneLock());
    param.SetRequest(request.data(), static_cast<DWORD>(request.size()));
    return Base::Communicate(param, timeoutMs);
}

GSM_ERROR Simple(const std::string& request, DWORD timeoutMs = kEndTimeoutMs)
{
    CCommParam param;
    return Exchange(param, request, timeoutMs);
}

// The text of one line from `from` up to its CR LF (or the end of the response);
// `next` is where the following line begins.
std::string LineAt(const CCommParam& param, size_t from, size_t& next)
{
    const char* begin = param.response + std::min<size_t>(from, param.responseLen);
    const char* end = param.response + param.responseLen;
    const char* found = static_cast<const char*>(memmem(begin, static_cast<size_t>(end - begin), "\r\n", 2));
    const char* lineEnd = found ? found : end;
    next = static_cast<size_t>((found ? found + 2 : end) - param.response);
    return std::string(begin, lineEnd);
}

// The text behind the line's ": ", or nothing.
bool Behind(const std::string& line, std::string& answer)
{
    const size_t colon = line.find(": ");
    if (colon == std::string::npos)
        return false;
    answer = line.substr(colon + 2);
    return true;
}

bool ParseDate(const char*& p, const char* delimiter, COleDateTime& date)
{
    p = Base::GetToken(p, delimiter, date, GSM_DATEFMT_YMD, GSM_TIMEFMT_HMS);
    return p != nullptr;
}

// A reply's listing lines from `from`. Blank lines before the first entry are
// skipped; the page ends at a line that does not parse, at a blank line behind an
// entry, or behind an entry whose last quote a "#" follows.
void ReadPage(const CCommParam& param, size_t from, std::vector<GSM_FS_CONTENTINFO>& contents)
{
    bool entries = false;
    while (from < param.responseLen) {
        size_t next = 0;
        const std::string line = LineAt(param, from, next);
        from = next;
        if (line.empty()) {
            if (entries)
                return;
            continue;
        }
        std::string answer;
        GSM_FS_CONTENTINFO entry;
        bool pageEnds = false;
        if (!Behind(line, answer) || !CGSMFileSystem::ParseContentLine(answer, entry, pageEnds))
            return;
        contents.push_back(std::move(entry));
        entries = true;
        if (pageEnds)
            return;
    }
}

// The transfer could not be ended: the port is closed and the parent hears that
// the phone has gone. Called without the phone lock, so that a parent on another
// thread that waits for the lock can take the message.
void DropLink()
{
    VLMGSM_ClosePort();
    SendMessage(VLMGSM_GetConnectionParent(), WM_COMMCONNECT, 0, 0);
}

// "#END>" ends a transfer on the phone. A phone that echoes it is still there,
// even when it does not answer OK (it was no longer transferring); false only
// when the phone is gone.
bool EndTransfer()
{
    CCommParam param(kEndTransfer);
    const GSM_ERROR code = Base::Communicate(param, kEndTimeoutMs);
    return code == GSM_OK
        || memmem(param.response, param.responseLen, "#END>", 5) != nullptr;
}

// A download block is "+FSFR: <count>,<number>," and count raw bytes, then "#".
enum class BlockHead { None, Partial, Whole };

// The head of the block line in the bytes: its count and number and where the
// data begin. Partial while the head may still be arriving; None for a reply of
// another form (the final OK, an error) or a number of more digits than a block
// length has.
BlockHead ScanBlockHead(const char* response, size_t length, uint64_t (&values)[2], size_t& dataAt)
{
    if (!response || length == 0)
        return BlockHead::None;
    const char* prefix = static_cast<const char*>(memmem(response, length, kBlockPrefix, kBlockPrefixLen));
    if (!prefix)
        return BlockHead::None;
    size_t at = static_cast<size_t>(prefix - response) + kBlockPrefixLen;
    for (uint64_t& value : values) {
        size_t digits = 0;
        value = 0;
        while (at < length && response[at] >= '0' && response[at] <= '9') {
            if (++digits > kMaxCountDigits)
                return BlockHead::None;
            value = value * 10 + static_cast<uint64_t>(response[at] - '0');
            ++at;
        }
        if (at == length)
            return BlockHead::Partial;
        if (digits == 0 || response[at] != ',')
            return BlockHead::None;
        ++at;
    }
    dataAt = at;
    return BlockHead::Whole;
}

} // namespace

// Until a block's bytes are all in, no terminal pattern may end the exchange (the
// data may hold any of them); then the patterns are tested on what follows the
// data. A reply of another form is left to the patterns.
TCPFraming CGSMFileSystem::BlockFraming(const char* response, DWORD length, DWORD* offset, void*)
{
    uint64_t values[2] = {0, 0};
    size_t at = 0;
    switch (ScanBlockHead(response, length, values, at)) {
    case BlockHead::None: return TCP_FRAMING_NONE;
    case BlockHead::Partial: return TCP_FRAMING_PARTIAL;
    case BlockHead::Whole: break;
    }
    const uint64_t count = values[0];
    // A block that cannot fit the response is no block: the patterns decide, and
    // the parser reports it.
    if (at + count + 1 > CCommParam::kMaxResponseLen)
        return TCP_FRAMING_NONE;
    if (length < at + count + 1)
        return TCP_FRAMING_PARTIAL;
    *offset = static_cast<DWORD>(at + count);
    return TCP_FRAMING_BEHIND;
}

namespace {

// The download's temporary file (an AtomicFile in the target's own folder) read
// back for its CRC-32 before it is renamed over the target.
bool ChecksumOf(const AtomicFile& temp, DWORD& crc)
{
    char buffer[64 * 1024];
    crc = 0;
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(temp.Descriptor(), buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        crc = GSMCrc32(buffer, static_cast<size_t>(n), crc);
        at += n;
    }
}

} // namespace

// ---- parsers ------------------------------------------------------------------

bool CGSMFileSystem::ParseFileSystemInfo(const CCommParam& param, GSM_FILESYSTEM_INFO& info)
{
    size_t next = 0;
    const std::string line = LineAt(param, param.requestLen + kEchoEnd + kAnswerPrefix, next);
    if (param.requestLen + kEchoEnd + kAnswerPrefix > param.responseLen)
        return false;
    const char* p = line.c_str();
    p = GetToken(p, ",", &info.number1);
    p = GetToken(p, ",", &info.number2);
    int blockSize = info.blockSize;
    p = GetToken(p, ",", &blockSize);
    if (p) {
        info.blockSize = blockSize;
        if (blockSize > 0 && blockSize <= kMaxPacket)
            SizePacket = static_cast<unsigned>(blockSize);
    }
    p = GetToken(p, ",", &info.number4);
    p = GetToken(p, ",\"", &info.number5);
    p = GetToken(p, "\",", info.text1);
    p = GetToken(p, ",", &info.number6);
    int flag = 0;
    p = GetToken(p, ",", &flag);
    if (p)
        info.flag7 = flag != 0;
    p = GetToken(p, ",", &info.number8);
    p = GetToken(p, ",", &info.number9);
    p = GetToken(p, ",", &info.separatorFlag);
    p = GetToken(p, ",", &info.number11);
    p = GetToken(p, ",", &info.number12);
    p = GetToken(p, ",\"", &info.number13);
    p = GetToken(p, "\"", info.text2);
    return p != nullptr;
}

bool CGSMFileSystem::ParseDirInfo(std::string_view answer, GSM_DIRINFO& info, bool childLine)
{
    const std::string text(answer);
    const char* p = text.c_str();
    p = GetToken(p, ",\"", &info.number1);
    p = GetToken(p, "\",", info.path);
    p = GetToken(p, ",\"", &info.number2);
    p = GetToken(p, "\",", info.text2);
    p = GetToken(p, ",", &info.number3);
    p = GetToken(p, ",", &info.maxFileSize);
    p = GetToken(p, ",\"", &info.number5);
    std::string types;
    p = GetToken(p, "\",", types);
    if (p) {
        info.fileTypes.clear();
        size_t start = 0;
        while (start <= types.size()) {
            size_t end = types.find(';', start);
            if (end == std::string::npos)
                end = types.size();
            const uint32_t code = ReadNumber(std::string_view(types).substr(start, end - start));
            if (code != 0)
                info.fileTypes.push_back(static_cast<GSM_FILE_T>(static_cast<int32_t>(code)));
            start = end + 1;
        }
    }
    p = GetToken(p, ",", &info.maxNameLength);
    p = GetToken(p, ",", &info.number7);
    p = GetToken(p, ",\"", &info.lockState);
    if (!ParseDate(p, "\",\"", info.date1) || !ParseDate(p, "\",\"", info.date2))
        return false;
    return ParseDate(p, childLine ? "\"," : "\"", info.date3);
}

bool CGSMFileSystem::ParseContentLine(std::string_view line, GSM_FS_CONTENTINFO& entry, bool& pageEnds)
{
    const std::string text(line);
    const char* p = text.c_str();
    p = GetToken(p, ",\"", &entry.number1);
    p = GetToken(p, "\",", entry.name, true);
    int type = 0;
    p = GetToken(p, ",\"", &type);
    entry.fileType = static_cast<GSM_FILE_T>(type);
    p = GetToken(p, "\",", entry.text2);
    p = GetToken(p, ",", &entry.kind);
    p = GetToken(p, ",", &entry.number4);
    p = GetToken(p, ",", &entry.size);
    p = GetToken(p, ",\"", &entry.number6);
    if (!ParseDate(p, "\",\"", entry.date1) || !ParseDate(p, "\",\"", entry.date2)
        || !ParseDate(p, "\"", entry.date3))
        return false;
    pageEnds = *p == '#';
    return true;
}

bool CGSMFileSystem::ParseFileHeader(const CCommParam& param, GSM_FS_FILEHEADER& header)
{
    const size_t from = param.requestLen + kEchoEnd + kAnswerPrefix;
    if (from > param.responseLen)
        return false;
    size_t next = 0;
    const std::string line = LineAt(param, from, next);
    const char* p = line.c_str();
    p = GetToken(p, ",\"", &header.number1);
    p = GetToken(p, "\",", header.name, true);
    p = GetToken(p, ",\"", &header.fileType);
    p = GetToken(p, "\",", header.text2);
    p = GetToken(p, ",", &header.kind);
    p = GetToken(p, ",", &header.size);
    p = GetToken(p, ",\"", &header.number5);
    if (!ParseDate(p, "\",\"", header.date1) || !ParseDate(p, "\",\"", header.date2)
        || !ParseDate(p, "\",", header.date3))
        return false;
    unsigned int crc = 0;
    p = GetToken(p, "#", &crc);
    if (!p)
        return false;
    header.crc = crc;
    return true;
}

bool CGSMFileSystem::ParseBlock(const char* response, DWORD length, GSM_FS_BLOCKINFO& block, const char*& data)
{
    uint64_t values[2] = {0, 0};
    size_t at = 0;
    if (ScanBlockHead(response, length, values, at) != BlockHead::Whole)
        return false;
    // The data must be in the reply, with the "#" behind them.
    if (values[0] >= length || at + values[0] >= length || response[at + values[0]] != '#')
        return false;
    block.byteCount = static_cast<DWORD>(values[0]);
    block.blockNumber = static_cast<DWORD>(values[1]);
    data = response + at;
    return true;
}

std::string CGSMFileSystem::JoinChildPath(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() != '/')
        return folder + "/" + name;
    if (name.empty() || name.front() != '/')
        return folder + name;
    return name;
}

// ---- single commands -------------------------------------------------------------

GSM_ERROR CGSMFileSystem::GetFileSystemInfo(GSM_FILESYSTEM_INFO* info)
{
    CCommParam param;
    const GSM_ERROR code = Exchange(param, "AT+FSIF \r\n", kInfoTimeoutMs);
    if (!info)
        return GSM_E_POINTER;
    if (code != GSM_OK)
        return code;
    return ParseFileSystemInfo(param, *info) ? GSM_OK : GSM_E_INVALIDARG;
}

GSM_ERROR CGSMFileSystem::GetCurrentDir(std::string& path)
{
    CCommParam param;
    const GSM_ERROR code = Exchange(param, "AT+FSCD=?\r\n", kShortTimeoutMs);
    if (code != GSM_OK)
        return code;
    if (!GetToken(ReplyAt(param, param.requestLen + kEchoEnd + kCurrentDirPrefix), "\"", path))
        return GSM_E_INVALIDARG;
    if (path.empty())
        path = "/";
    return GSM_OK;
}

GSM_ERROR CGSMFileSystem::SetCurrentDir(const std::string& path)
{
    if (!Quotable({&path}))
        return GSM_E_INVALIDARG;
    return Simple(FormatRequest("AT+FSCD=\"%s\"\r\n", path.c_str()));
}

GSM_ERROR CGSMFileSystem::RemoveDir(const std::string& path)
{
    if (!Quotable({&path}))
        return GSM_E_INVALIDARG;
    return Simple(FormatRequest("AT+FSDE=\"%s\"\r\n", path.c_str()));
}

GSM_ERROR CGSMFileSystem::MoveDir(const std::string& from, const std::string& to)
{
    if (!Quotable({&from, &to}))
        return GSM_E_INVALIDARG;
    return Simple(FormatRequest("AT+FSDM=\"%s\",\"%s\"\r\n", from.c_str(), to.c_str()));
}

GSM_ERROR CGSMFileSystem::CopyDir(const std::string& from, const std::string& to)
{
    if (!Quotable({&from, &to}))
        return GSM_E_INVALIDARG;
    return Simple(FormatRequest("AT+FSDC=\"%s\",\"%s\"\r\n", from.c_str(), to.c_str()));
}

GSM_ERROR CGSMFileSystem::RenameDir(const std::string& path, const std::string& name, const std::string& text)
{
    if (!Quotable({&path, &name, &text}))
        return GSM_E_INVALIDARG;
    return Simple(FormatRequest("AT+FSDN=\"%s\",\"%s\",\"%s\"\r\n", path.c_str(), name.c_str(), text.c_str()));
}

GSM_ERROR CGSMFileSystem::CreateDir(const std::string& path, const std::string& name, unsigned value1,
                                    unsigned value2, const GSM_FILE_T*, int)
{
    if (!Quotable({&path, &name}))
        return GSM_E_INVALIDARG;
    return Simple(FormatRequest("AT+FSDK=\"%s\",\"%s\",%d,%d,\"\"\r\n", path.c_str(), name.c_str(),
                                static_cast<int>(value1), static_cast<int>(value2)));
}

GSM_ERROR CGSMFileSystem::DeleteFileA(int argument, const std::string& name)
{
    if (!Quotable({&name}))
        return GSM_E_INVALIDARG;
    return Simple(FormatRequest("AT+FSFE=%d,\"%s\"\r\n", argument, name.c_str()));
}

GSM_ERROR CGSMFileSystem::MoveFileA(const std::string& from, const std::string& to)
{
    if (!Quotable({&from, &to}))
        return GSM_E_INVALIDARG;
    return Simple(FormatRequest("AT+FSFM=\"%s\",\"%s\"\r\n", from.c_str(), to.c_str()));
}

GSM_ERROR CGSMFileSystem::CopyFileA(const std::string& from, const std::string& to)
{
    if (!Quotable({&from, &to}))
        return GSM_E_INVALIDARG;
    return Simple(FormatRequest("AT+FSFC=\"%s\",\"%s\"\r\n", from.c_str(), to.c_str()));
}

GSM_ERROR CGSMFileSystem::RenameFile(const std::string& from, const std::string& to, const std::string& text)
{
    if (!Quotable({&from, &to, &text}))
        return GSM_E_INVALIDARG;
    return Simple(FormatRequest("AT+FSFN=\"%s\",\"%s\",\"%s\"\r\n", from.c_str(), to.c_str(), text.c_str()));
}

GSM_ERROR CGSMFileSystem::SetLockState(int argument, const std::string& name, GSM_FS_CONTENT_ATTR attr,
                                       GSM_FS_LOCK lock, const std::string& password)
{
    if (!Quotable({&name, &password}))
        return GSM_E_INVALIDARG;
    return Simple(FormatRequest("AT+FSSL=%d,\"%s\",%d,%d,\"%s\"\r\n", argument, name.c_str(),
                                static_cast<int>(attr), static_cast<int>(lock), password.c_str()));
}

GSM_ERROR CGSMFileSystem::GetDirInfo(const std::string& path, GSM_DIRINFO* info)
{
    if (!info)
        return GSM_E_POINTER;
    if (!Quotable({&path}))
        return GSM_E_INVALIDARG;
    CCommParam param;
    const GSM_ERROR code = Exchange(param, FormatRequest("AT+FSCI=\"%s\"\r\n", path.c_str()), kShortTimeoutMs);
    if (code != GSM_OK)
        return code;
    const size_t from = param.requestLen + kEchoEnd + kAnswerPrefix;
    size_t next = 0;
    if (from > param.responseLen || !ParseDirInfo(LineAt(param, from, next), *info, false))
        return GSM_E_INVALIDARG;
    return GSM_OK;
}

GSM_ERROR CGSMFileSystem::GetChildDirInfo(const std::string& path, std::vector<GSM_DIRINFO>& children)
{
    if (!Quotable({&path}))
        return GSM_E_INVALIDARG;
    CCommParam param;
    const GSM_ERROR code = Exchange(param, FormatRequest("AT+FSDI=\"%s\"\r\n", path.c_str()), kShortTimeoutMs);
    if (code < 0)
        return code;
    children.clear();
    size_t from = param.requestLen + kEchoEnd;
    while (from < param.responseLen) {
        size_t next = 0;
        const std::string line = LineAt(param, from, next);
        from = next;
        std::string answer;
        if (!Behind(line, answer))
            break;
        GSM_DIRINFO child;
        ParseDirInfo(answer, child, true);
        child.path = JoinChildPath(path, child.path);
        children.push_back(std::move(child));
    }
    return code;
}

GSM_ERROR CGSMFileSystem::GetContentsInfo(const std::string& path, std::vector<GSM_FS_CONTENTINFO>& contents)
{
    contents.clear();
    if (!Quotable({&path}))
        return GSM_E_INVALIDARG;
    if (!IsOpened())
        return GSM_E_LINK_LOST;
    if (!IsOnline())
        return GSM_E_NOT_ONLINE;
    std::unique_lock<std::recursive_mutex> session(PhoneLock());
    const std::string request = FormatRequest("AT+FSDL=\"%s\"\r\n", path.c_str());
    CCommParam param(request.data(), static_cast<DWORD>(request.size()));
    GSM_ERROR code = Communicate(param, kListingTimeoutMs);
    size_t from = param.requestLen;
    for (;;) {
        if (code == kListingQuestion) {
            // The user is asked without the phone lock, so that a window whose
            // thread waits for the phone can show the question.
            session.unlock();
            const int answer = MessageBox(NULL_HWND, kListingQuestionText, "", MB_YESNO | MB_ICONQUESTION);
            session.lock();
            if (answer != IDYES) {
                CCommParam end(kEndTransfer);
                Communicate(end, kNextPageTimeoutMs);
                return GSM_E_ABORT;
            }
        } else if (code != GSM_E_CONTINUE) {
            // The last reply may carry entries of its own.
            if (code == GSM_OK)
                ReadPage(param, from, contents);
            return code;
        }
        ReadPage(param, from, contents);
        param.SetRequest(kNextBlock);
        code = Communicate(param, kNextPageTimeoutMs);
        from = 0;
    }
}

// ---- upload ------------------------------------------------------------------------

GSM_ERROR CGSMFileSystem::WriteFile(const void* data, DWORD length, GSM_FILE_T fileType, int argument,
                                    const std::string& phonePath, const std::string& name,
                                    const GSM_FILETRANSFER_CALLBACK& callback)
{
    const auto* bytes = static_cast<const char*>(data);
    if (!bytes && length > 0)
        return GSM_E_POINTER;
    const DWORD crc = GSMCrc32(bytes, length);
    GSM_FS_UPLOADINFO start{argument, phonePath, fileType, name, length, crc};
    if (!Report(callback, GSM_FT_UPLOAD_START, &start))
        return GSM_E_ABORT;

    const std::string path = AnsiToUtf8(phonePath);
    ProgressRelay progress(callback);
    GSM_ERROR result = GSM_OK;
    bool linkDropped = false;
    if (!Quotable({&path, &name})) {
        result = GSM_E_INVALIDARG;
    } else if (!IsOpened()) {
        result = GSM_E_LINK_LOST;
    } else {
        // The whole transfer holds the phone: no other command may run between
        // its blocks.
        std::lock_guard<std::recursive_mutex> session(PhoneLock());
        const std::string request = FormatRequest("AT+FSFW=%d,\"%s\",%d,\"%s\",%u,%u\r\n", argument, path.c_str(),
                                                  static_cast<int>(fileType), name.c_str(), length, crc);
        CCommParam param(request.data(), static_cast<DWORD>(request.size()), g_patPrompt);
        GSM_ERROR code = Communicate(param, kUploadRequestTimeoutMs);
        DWORD offset = 0;
        DWORD blockNumber = 0;
        bool cancelled = false;
        while (code == GSM_E_CONTINUE && !cancelled) {
            const DWORD size = std::min<DWORD>(std::max(1u, SizePacket.load()), length - offset);
            CCommParam block(bytes + offset, size, g_patPrompt);
            code = Communicate(block, kBlockTimeoutMs);
            if (code == GSM_E_CONTINUE || code == GSM_OK) {
                offset += size;
                cancelled = !progress.Report(GSM_FT_UPLOAD_BLOCK, GSM_FS_BLOCKINFO{blockNumber, size});
            }
            ++blockNumber;
        }
        result = code;
        if (code != GSM_OK && !EndTransfer()) {
            linkDropped = true;
            result = GSM_E_LINK_LOST;
        }
    }
    if (linkDropped)
        DropLink();
    if (result == GSM_OK)
        progress.Post(GSM_FT_UPLOAD_DONE);
    else
        progress.Post(GSM_FT_UPLOAD_FAILED, result);
    progress.Finish();
    return result;
}

GSM_ERROR CGSMFileSystem::WriteFile(const std::string& localPath, GSM_FILE_T fileType, int argument,
                                    const std::string& phonePath, const std::string& name,
                                    const GSM_FILETRANSFER_CALLBACK& callback)
{
    std::ifstream in(localPath, std::ios::binary);
    std::string bytes;
    if (in) {
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        in.seekg(0, std::ios::beg);
        // The length goes to the phone as 32 bits.
        if (size >= 0 && static_cast<uint64_t>(size) <= UINT32_MAX) {
            bytes.resize(static_cast<size_t>(size));
            in.read(bytes.data(), size);
        }
        if (size < 0 || static_cast<uint64_t>(size) > UINT32_MAX || !in)
            in.setstate(std::ios::failbit);
    }
    if (!in) {
        Report(callback, GSM_FT_UPLOAD_FAILED, StatusData(GSM_E_NO_LOCAL_FILE));
        return GSM_E_NO_LOCAL_FILE;
    }
    return WriteFile(bytes.data(), static_cast<DWORD>(bytes.size()), fileType, argument, phonePath, name, callback);
}

// ---- download ----------------------------------------------------------------------

namespace {

// The blocks, each asked for with "##>", into the temporary file: GSM_OK once
// the phone has sent the last (its final OK), GSM_E_CONTINUE when a callback
// cancelled, otherwise the failure.
GSM_ERROR ReceiveBlocks(AtomicFile& temp, const GSM_FS_FILEHEADER& header, ProgressRelay& progress)
{
    const uint64_t announced = static_cast<uint64_t>(std::max(header.size, 0));
    uint64_t received = 0;
    for (;;) {
        CCommParam block(kNextBlock);
        block.SetFramingCheck(CGSMFileSystem::BlockFraming, nullptr);
        const GSM_ERROR code = Base::Communicate(block, CGSMFileSystem::kBlockTimeoutMs);
        if (code != GSM_E_CONTINUE)
            return code;
        GSM_FS_BLOCKINFO info{};
        const char* data = nullptr;
        // A phone that sends more than it announced sends no file of ours.
        if (!CGSMFileSystem::ParseBlock(block.response, block.responseLen, info, data)
            || received + info.byteCount > announced)
            return GSM_E_BAD_BLOCK;
        if (!temp.Write(data, info.byteCount))
            return GSM_E_FAIL;
        received += info.byteCount;
        if (!progress.Report(GSM_FT_DOWNLOAD_BLOCK, info))
            return GSM_E_CONTINUE;
    }
}

// The whole file read back against the header's checksum, then renamed over the
// target: the old target stays as it was unless this succeeds.
GSM_ERROR CompleteDownload(AtomicFile& temp, const GSM_FS_FILEHEADER& header)
{
    DWORD crc = 0;
    if (!ChecksumOf(temp, crc))
        return GSM_E_FAIL;
    if (crc != header.crc)
        return GSM_E_CHECKSUM;
    return temp.Commit() ? GSM_OK : GSM_E_FAIL;
}

// The download under the phone lock. Once the phone has accepted the request it
// is in the transfer, and every way out other than success ends the transfer;
// linkDropped says that could not be done.
GSM_ERROR Download(int argument, const std::string& path, const std::string& localPath, ProgressRelay& progress,
                   bool& linkDropped)
{
    CCommParam param;
    const GSM_ERROR accepted = Quotable({&path})
        ? Exchange(param, Base::FormatRequest("AT+FSFR=%d,\"%s\"\r\n", argument, path.c_str()),
                   CGSMFileSystem::kDownloadRequestTimeoutMs)
        : GSM_E_INVALIDARG;
    if (accepted != GSM_E_CONTINUE) {
        progress.Post(GSM_FT_DOWNLOAD_REFUSED, accepted);
        progress.Post(GSM_FT_DOWNLOAD_FAILED, accepted);
        return accepted;
    }

    AtomicFile temp(localPath);
    GSM_FS_FILEHEADER header;
    GSM_ERROR code = GSM_OK;
    bool reportFailure = true;
    if (!temp.Create()) {
        progress.Post(GSM_FT_DOWNLOAD_FAILED, GSM_E_NO_TEMP_FILE);
        reportFailure = false;
        code = GSM_E_FAIL;
    } else if (!CGSMFileSystem::ParseFileHeader(param, header)) {
        // Without the header there is neither a size to hold the blocks to nor a
        // checksum to test them by.
        code = GSM_E_INVALIDARG;
    } else if (!progress.Report(GSM_FT_DOWNLOAD_HEADER, header)) {
        reportFailure = false;
        code = GSM_E_ABORT;
    } else {
        code = ReceiveBlocks(temp, header, progress);
        if (code == GSM_E_CONTINUE && progress.CancelledAt() == GSM_FT_DOWNLOAD_HEADER) {
            reportFailure = false;
            code = GSM_E_ABORT;   // the header's answer came after the first blocks
        } else if (code == GSM_OK) {
            code = CompleteDownload(temp, header);
        }
        if (code == GSM_OK) {
            progress.Post(GSM_FT_DOWNLOAD_DONE);
            return GSM_OK;
        }
    }
    temp.Discard();
    if (reportFailure)
        progress.Post(GSM_FT_DOWNLOAD_FAILED, code);
    if (!EndTransfer()) {
        linkDropped = true;
        return GSM_E_LINK_LOST;
    }
    return code;
}

} // namespace

GSM_ERROR CGSMFileSystem::ReadFile(int argument, const std::string& phonePath, const std::string& localPath,
                                   const GSM_FILETRANSFER_CALLBACK& callback)
{
    ProgressRelay progress(callback);
    bool linkDropped = false;
    GSM_ERROR code = GSM_OK;
    {
        std::lock_guard<std::recursive_mutex> session(PhoneLock());
        code = Download(argument, AnsiToUtf8(phonePath), localPath, progress, linkDropped);
    }
    if (linkDropped)
        DropLink();
    progress.Finish();
    return code;
}

int CGSMFileSystem::CreatePath(const std::string& localPath)
{
    std::error_code ec;
    std::filesystem::create_directories(localPath, ec);
    return std::filesystem::is_directory(localPath, ec) ? 1 : 0;
}
