// What the benchmark files share: stopping the run with a message, and the
// clock that the table's CPU column reads.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace bench {

[[noreturn]] inline void Fail(const std::string& message) {
  std::fprintf(stderr, "tovanel-bench: %s\n", message.c_str());
  std::exit(EXIT_FAILURE);
}

// The process's CPU time.
inline double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace bench
