#pragma once
// The harnesses hand each input to the reader as a file, as users' disks do: one scratch file per process.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace oxl::fuzz {

// In memory where the machine has it: the readers' saves flush to disk, which would set the pace.
inline const std::string& scratchFolder() {
    static const std::string folder = [] {
        char shm[] = "/dev/shm/oxl-fuzz-XXXXXX";
        char tmp[] = "/tmp/oxl-fuzz-XXXXXX";
        const char* made = ::mkdtemp(shm);
        if (!made) made = ::mkdtemp(tmp);
        if (!made) std::abort();
        return std::string(made);
    }();
    // Gone when the process ends.
    static const struct Remove {
        ~Remove() {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } remove;
    return folder;
}

// Writes the input to <scratch>/<name> and returns the path.
inline std::string writeInput(const char* name, const uint8_t* data, size_t size) {
    const std::string path = scratchFolder() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return path;
}

}  // namespace oxl::fuzz
