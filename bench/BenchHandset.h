#pragma once
// The simulated handset with the sample file system on a port of its own,
// opened through the phone library, online and paced at a baud rate, for the
// transfer benchmarks.
#include "VLMGSMAPI/Connection.h"
#include "tests/support/HandsetSerial.h"
#include "tests/support/Pump.h"
#include "tests/support/TempDir.h"
#include "tools/handset/FileSystem.h"
#include "tools/handset/Handset.h"

#include <chrono>
#include <memory>

namespace bench {

class FileSystemHandset {
public:
    explicit FileSystemHandset(unsigned baud)
    {
        handset::Options options;
        options.folder = dir_.path();
        phone_ = std::make_unique<handset::Handset>(options);
        files_ = handset::FileSystemState::sample();
        phone_->addFamily(handset::makeFileSystemFamily(files_));
        serial_ = std::make_unique<test::HandsetSerial>(*phone_, dir_.path());
        VLMGSM_GlobalInit();
        VLMGSM_SetPortNum(static_cast<BYTE>(serial_->comNumber()));
        open_ = VLMGSM_OpenPort(parent_.GetSafeHwnd())
            && test::pumpUntil([] { return VLMGSM_IsConnected(); }, std::chrono::seconds(10));
        _CGSMBase::SetOnlineFlag(true);
        phone_->setBaudRate(baud);
    }
    ~FileSystemHandset()
    {
        _CGSMBase::SetOnlineFlag(false);
        VLMGSM_ClosePort();
        VLMGSM_GlobalClean();
    }
    FileSystemHandset(const FileSystemHandset&) = delete;
    FileSystemHandset& operator=(const FileSystemHandset&) = delete;

    // Whether the port opened and the phone library connected.
    bool open() const { return open_; }
    handset::Handset& handset() { return *phone_; }
    handset::FileSystemState& files() { return *files_; }
    // A folder of the run's own, removed with the handset.
    const test::TempDir& dir() const { return dir_; }

private:
    test::TempDir dir_;
    CFunctionTarget parent_{[](UINT, WPARAM, LPARAM) -> LRESULT { return 0; }};
    std::unique_ptr<handset::Handset> phone_;
    std::shared_ptr<handset::FileSystemState> files_;
    std::unique_ptr<test::HandsetSerial> serial_;
    bool open_ = false;
};

} // namespace bench
