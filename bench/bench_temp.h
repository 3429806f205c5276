// A private folder in the system's temporary folder for a benchmark's files, removed with everything in it
// when the process ends, so that no run leaves files behind.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace oxl::bench {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "oxl_bench_XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// The process's folder, created on first use.
inline const TempFolder& tempFolder() {
    static TempFolder folder;
    return folder;
}

}  // namespace oxl::bench
