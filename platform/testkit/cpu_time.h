// Time bounds for tests on a loaded machine: processor time of this process, not wall time.
#pragma once

#include <cstdint>
#include <ctime>

namespace oxl::testkit {

// Processor time of this process in milliseconds: a bound on work that a loaded machine does not break.
inline int64_t cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr int64_t kSlower = 10;  // the sanitizer build runs several times slower
#else
constexpr int64_t kSlower = 1;
#endif

}  // namespace oxl::testkit
