#pragma once
// The phone's file system through the maker's "FS" command family: information,
// the current folder, folder and file operations, folder information, the paged
// listing, folder locks, and the two block transfers guarded by a CRC-32 of the
// whole file. These commands neither throw nor retry: each returns its code.
#include "Platform/Win/OleDate.h"
#include "VLMGSMAPI/GsmBase.h"
#include "VLMGSMAPI/VlmGsmApi.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The phone's file-type code, sent and received as a decimal number; any other
// code passes through unchanged.
enum GSM_FILE_T : int {
    GSM_FILE_ALL = 0,
    GSM_FILE_BMP = 101,
    GSM_FILE_ICN = 102,
    GSM_FILE_PICN = 103,
    GSM_FILE_AICN = 104,
    GSM_FILE_PAICN = 105,
    GSM_FILE_JPG = 106,
    GSM_FILE_GIF87A = 107,
    GSM_FILE_AGIF = 108,
    GSM_FILE_PNG = 109,
    GSM_FILE_GIF89A = 110,
    GSM_FILE_MBM = 111,
    GSM_FILE_WBMP = 112,
    GSM_FILE_TIFF_F = 113,
    GSM_FILE_AMR = 200,
    GSM_FILE_MA1 = 300,
    GSM_FILE_MA2 = 301,
    GSM_FILE_MMF = 302,
    GSM_FILE_IMELODY = 303,
    GSM_FILE_MP3 = 304,
    GSM_FILE_AAC = 305,
    GSM_FILE_MID = 306,
    GSM_FILE_WAV = 307,
    GSM_FILE_MP4 = 400,
};

// The attribute and lock words of "+FSSL".
enum GSM_FS_CONTENT_ATTR : int {
    GSM_FS_ATTR_FILE = 0,
    GSM_FS_ATTR_FOLDER = 1,
};
enum GSM_FS_LOCK : int {
    GSM_FS_UNLOCK = 0,
    GSM_FS_LOCKED = 1,
};

// The first argument of the transfer callback; the data pointer of each status
// is given with it.
enum GSM_FILETRANSFER_STATUS : int {
    GSM_FT_DOWNLOAD_HEADER = 0,    // GSM_FS_FILEHEADER*; false cancels
    GSM_FT_DOWNLOAD_BLOCK = 1,     // GSM_FS_BLOCKINFO*; false cancels
    GSM_FT_DOWNLOAD_FAILED = 2,    // the GSM_ERROR as the pointer value
    GSM_FT_DOWNLOAD_DONE = 3,      // null
    GSM_FT_UPLOAD_START = 5,       // GSM_FS_UPLOADINFO*; false cancels
    GSM_FT_UPLOAD_BLOCK = 6,       // GSM_FS_BLOCKINFO*; false cancels
    GSM_FT_UPLOAD_FAILED = 7,      // the GSM_ERROR as the pointer value
    GSM_FT_UPLOAD_DONE = 8,        // null
    GSM_FT_DOWNLOAD_REFUSED = 11,  // the GSM_ERROR as the pointer value (status 2 follows)
};

// Progress of a transfer; the return value counts only where the status says so.
// A plain function converts to it.
using GSM_FILETRANSFER_CALLBACK = std::function<bool(GSM_FILETRANSFER_STATUS status, void* data)>;

// The code that a failure status carries in its data pointer.
inline GSM_ERROR GSMErrorFromStatusData(const void* data)
{
    return static_cast<GSM_ERROR>(reinterpret_cast<intptr_t>(data));
}

// One block of a transfer. Upload: numbered from 0, the size just sent.
// Download: the block line's second number and its first (the data length).
struct GSM_FS_BLOCKINFO {
    DWORD blockNumber;
    DWORD byteCount;
};

// What an upload is about to send (status 5).
struct GSM_FS_UPLOADINFO {
    int argument;
    std::string path;      // as the caller gave it
    GSM_FILE_T fileType;
    std::string name;      // empty when none was given
    DWORD length;
    DWORD crc;
};

// One listing entry.
struct GSM_FS_CONTENTINFO {
    int number1 = 0;
    std::string name;      // converted from UTF-8 to the ANSI code page
    GSM_FILE_T fileType = GSM_FILE_ALL;
    std::string text2;
    int kind = 0;          // 0 file, 1 folder
    int size = 0;          // bytes
    int number4 = 0;
    int number6 = 0;
    COleDateTime date1;
    COleDateTime date2;
    COleDateTime date3;
};

// The file header of a download (status 0). Its first six fields are those of
// GSM_FS_CONTENTINFO.
struct GSM_FS_FILEHEADER {
    int number1 = 0;
    std::string name;
    int fileType = 0;
    std::string text2;
    int kind = 0;
    int size = 0;          // the file's length in bytes
    int number5 = 0;
    COleDateTime date1;
    COleDateTime date2;
    COleDateTime date3;
    DWORD crc = 0;
};

// One folder. The numberN fields keep the answer number of that position.
struct GSM_DIRINFO {
    int number1 = 0;
    std::string path;      // the folder's full path
    std::string text2;
    int number2 = 0;
    int number5 = 0;
    int number3 = 0;
    int maxFileSize = 0;   // bytes, 0 = no limit
    std::vector<GSM_FILE_T> fileTypes;   // the codes the folder accepts
    int maxNameLength = 0; // UTF-8 bytes
    int number7 = 0;
    int lockState = 0;     // 1 and 2 are locked
    COleDateTime date1;
    COleDateTime date2;
    COleDateTime date3;
};

// The file system's information record, with the values handed out after a
// failed query.
struct GSM_FILESYSTEM_INFO {
    int number1 = -1;
    int number2 = 0;
    int blockSize = 0;     // also the upload block size when not 0
    int number4 = 0;
    int number5 = 0;
    std::string text1;
    int number6 = 3;
    bool flag7 = false;
    int number8 = 0;
    int number9 = 0;
    int separatorFlag = 1; // not 0: "/" separates the folders of a path, else "\"
    int number11 = 0;
    int number12 = 0;
    int number13 = 0;
    std::string text2;
};

class VLMGSMAPI_API CGSMFileSystem : public _CGSMBase {
public:
    static constexpr DWORD kDefaultPacket = 512;
    // The upload block size; the phone's block size replaces it when reported.
    static std::atomic<unsigned> SizePacket;

    static constexpr DWORD kShortTimeoutMs = 4000;
    static constexpr DWORD kInfoTimeoutMs = 8000;
    static constexpr DWORD kListingTimeoutMs = 16000;
    static constexpr DWORD kBlockTimeoutMs = 16000;
    static constexpr DWORD kDownloadRequestTimeoutMs = 32000;

    GSM_ERROR GetFileSystemInfo(GSM_FILESYSTEM_INFO* info);
    GSM_ERROR GetCurrentDir(std::string& path);
    GSM_ERROR SetCurrentDir(const std::string& path);
    GSM_ERROR RemoveDir(const std::string& path);
    GSM_ERROR MoveDir(const std::string& from, const std::string& to);
    GSM_ERROR CopyDir(const std::string& from, const std::string& to);
    GSM_ERROR RenameDir(const std::string& path, const std::string& name, const std::string& text = {});
    // The type list is not sent.
    GSM_ERROR CreateDir(const std::string& path, const std::string& name, unsigned value1, unsigned value2,
                        const GSM_FILE_T* fileTypes = nullptr, int count = 0);
    GSM_ERROR DeleteFileA(int argument, const std::string& name);
    GSM_ERROR MoveFileA(const std::string& from, const std::string& to);
    GSM_ERROR CopyFileA(const std::string& from, const std::string& to);
    GSM_ERROR RenameFile(const std::string& from, const std::string& to, const std::string& text = {});
    GSM_ERROR SetLockState(int argument, const std::string& name, GSM_FS_CONTENT_ATTR attr, GSM_FS_LOCK lock,
                           const std::string& password);

    GSM_ERROR GetDirInfo(const std::string& path, GSM_DIRINFO* info);
    GSM_ERROR GetChildDirInfo(const std::string& path, std::vector<GSM_DIRINFO>& children);
    // The paged listing; needs the phone online (GSM_E_NOT_ONLINE otherwise).
    // The phone's error 2000 asks the user whether to go on.
    GSM_ERROR GetContentsInfo(const std::string& path, std::vector<GSM_FS_CONTENTINFO>& contents);

    // Upload from memory; the phone path goes out in UTF-8.
    GSM_ERROR WriteFile(const void* data, DWORD length, GSM_FILE_T fileType, int argument,
                        const std::string& phonePath, const std::string& name,
                        const GSM_FILETRANSFER_CALLBACK& callback);
    // Upload of a local file, read whole.
    GSM_ERROR WriteFile(const std::string& localPath, GSM_FILE_T fileType, int argument,
                        const std::string& phonePath, const std::string& name,
                        const GSM_FILETRANSFER_CALLBACK& callback);
    // Download into the local file, which is replaced only by a complete file
    // whose checksum matched.
    GSM_ERROR ReadFile(int argument, const std::string& phonePath, const std::string& localPath,
                       const GSM_FILETRANSFER_CALLBACK& callback);

    // Makes a PC folder and its missing parents: 1 when it exists or was made.
    static int CreatePath(const std::string& localPath);

    // The answer parsers (the response holds the echoed request first).
    static bool ParseFileSystemInfo(const CCommParam& param, GSM_FILESYSTEM_INFO& info);
    static bool ParseDirInfo(std::string_view answer, GSM_DIRINFO& info, bool childLine);
    // One listing line (the text behind its ": " and up to its CR LF). Sets
    // pageEnds when a "#" follows the last quote.
    static bool ParseContentLine(std::string_view line, GSM_FS_CONTENTINFO& entry, bool& pageEnds);
    static bool ParseFileHeader(const CCommParam& param, GSM_FS_FILEHEADER& header);
    // A download block "+FSFR: count,number,<count bytes>#": the data in place.
    static bool ParseBlock(const char* response, DWORD length, GSM_FS_BLOCKINFO& block, const char*& data);
    // The framing of a download block reply: taken by its byte count, so that
    // the data never end it early (the exchange's framing check).
    static TCPFraming BlockFraming(const char* response, DWORD length, DWORD* offset, void* context);
    // The path of a child folder named in the listing of `folder`.
    static std::string JoinChildPath(const std::string& folder, const std::string& name);
};

// CRC-32 (IEEE 802.3) of the bytes, as the phone checks a transfer.
VLMGSMAPI_API DWORD GSMCrc32(const void* data, size_t length, DWORD crc = 0);
