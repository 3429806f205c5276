// The explorer profile: any bytes as "TASKEXP.MEN" are read or refused with a reason, never crash.
#include "fuzz/fuzz_file.h"
#include "main/window/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = oxl::fuzz::writeInput("TASKEXP.MEN", data, size);
    oxl::main::ExplorerProfile profile;
    oxl::main::ProfileError error;
    if (oxl::main::ReadExplorerProfile(QString::fromStdString(path), profile, error)) {
        // The program looks up one kind per selection; looking up every kind of a file of many would make
        // the harness, not the reader, take the square of the file's size.
        for (size_t i = 0; i < profile.kinds.size() && i < 16; ++i)
            profile.listedTasksOf(profile.kinds[i].nodeKind);
    } else if (error.reason.isEmpty()) {
        std::abort();
    }
    return 0;
}
