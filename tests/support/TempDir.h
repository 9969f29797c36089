#pragma once
// A folder of its own for one test, removed with everything in it afterwards.
// It also points XDG_CONFIG_HOME and XDG_DATA_HOME inside itself when asked, so
// that settings and the local store of a test never touch the user's own.
#include <filesystem>
#include <set>
#include <string>

namespace test {

class TempDir {
public:
    explicit TempDir(bool redirectXdg = false);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    static void writeFile(const std::filesystem::path& file, const std::string& bytes);
    static std::string readFile(const std::filesystem::path& file);

private:
    std::filesystem::path path_;
    bool redirected_ = false;
    std::string oldConfig_, oldData_;
    bool hadConfig_ = false, hadData_ = false;
};

// The names of the entries of a folder: what a test expects to find there and
// nothing more (no temporary file left behind).
std::set<std::string> FilesIn(const std::filesystem::path& folder);

} // namespace test
