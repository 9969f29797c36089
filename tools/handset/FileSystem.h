#pragma once
// The handset's file system ("FS" family): what it holds, and the switches a
// test turns to make a transfer go wrong. A test makes its own state, adds the
// family with Handset::addFamily and keeps the state to look into and steer.
#include "tools/handset/CommandFamily.h"
#include "tools/handset/HandsetApi.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace handset {

struct PhoneFolder {
    std::string path;                 // full, "/" for the root
    int number1 = 0;
    std::string text2;
    int number2 = 0;
    int number3 = 0;
    int number5 = 0;
    int maxFileSize = 0;              // bytes, 0 = no limit
    std::vector<int> fileTypes;       // accepted type codes, empty = any
    int maxNameLength = 64;           // UTF-8 bytes of a file name
    int number7 = 0;
    int lockState = 0;                // 1 and 2 are locked
    std::string password;             // of a locked folder
    std::string date1 = "2005/12/31,23:59:58";
    std::string date2 = "2006/01/02,08:30:00";
    std::string date3 = "2006/01/02,08:30:00";
};

struct PhoneFile {
    std::string path;                 // full
    int fileType = 0;
    std::string bytes;
    std::string date1 = "2006/03/04,10:20:30";
    std::string date2 = "2006/03/04,10:20:30";
    std::string date3 = "2006/03/04,10:20:30";
};

struct HANDSET_API FileSystemState {
    // Tests read and change the state while the handset serves.
    std::mutex mutex;

    std::vector<PhoneFolder> folders;
    std::vector<PhoneFile> files;
    std::string currentFolder = "/";
    std::vector<std::string> unlocked;   // locked folders opened with their password
    int blockSize = 512;                 // upload block the phone takes, reported by "+FSIF"
    int downloadBlockSize = 512;         // data bytes of a download block
    int pageSize = 3;                    // listing entries a page
    int separatorFlag = 1;

    // Misbehaviour (block and page numbers count from 0; -1 is off).
    int corruptBlock = -1;     // download: a data byte of this block is flipped
    int malformedBlock = -1;   // download: a stray byte stands between the data and "#"
    bool wrongChecksum = false;// download: the header's CRC-32 is off by one
    bool damagedHeader = false;// download: the header ends before its CRC-32
    int stallAtBlock = -1;     // upload block or download block request left unanswered
    int errorAtBlock = -1;     // upload: this block is answered "+CME ERROR: blockError"
    int blockError = 2007;
    int questionAtPage = -1;   // listing: this page comes with error 2000
    // Listing: file entries of these names (10 bytes, type 0) in every folder's
    // listing, as a phone that sends any bytes as a name would.
    std::vector<std::string> hostileNames;

    // What the phone saw.
    std::vector<std::size_t> uploadBlocks;   // sizes of the upload blocks taken
    int endsReceived = 0;                    // "#END>" answered, in a transfer or listing or after one

    // Waits until a transfer has stalled as asked.
    bool waitStalled(std::chrono::milliseconds limit);
    void markStalled();

    const PhoneFile* file(const std::string& path) const;   // with the mutex held

    // Folders "/", "/Pictures" (images, 100000 bytes at most, names of 32 bytes),
    // "/Pictures/Holiday", "/Music" (melodies), "/Private" (locked, password
    // "1234") and "/Other", with a few files.
    static std::shared_ptr<FileSystemState> sample();

private:
    std::condition_variable stalledChanged_;
    bool stalled_ = false;
};

HANDSET_API std::unique_ptr<CommandFamily> makeFileSystemFamily(std::shared_ptr<FileSystemState> state);

} // namespace handset
