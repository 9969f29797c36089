#pragma once
// The phone library online against the simulated handset with the sample
// file system, and a PC folder of the test's own.
#include "PvFM/tests/FmTestSupport.h"

#include "VLMGSMAPI/tests/OnlinePhone.h"
#include "tools/handset/FileSystem.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace fmtest {

class FmPhoneTest : public test::OnlinePhone {
protected:
    void SetUp() override
    {
        OnlinePhone::SetUp();
        phone = handset::FileSystemState::sample();
        handset().addFamily(handset::makeFileSystemFamily(phone));
        pc = dir_.path() / "pc";
        std::filesystem::create_directories(pc);
    }

    // The bytes of a phone file, "<none>" when it is not there.
    std::string PhoneFile(const std::string& path)
    {
        std::lock_guard lock(phone->mutex);
        const handset::PhoneFile* file = phone->file(path);
        return file ? file->bytes : "<none>";
    }

    Environment env;
    FakeSound sound;
    std::shared_ptr<handset::FileSystemState> phone;
    std::filesystem::path pc;
};

} // namespace fmtest
