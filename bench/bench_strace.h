// The system calls of a case, counted by one more run under strace -c -f (not timed).
#ifndef KAVO_BENCH_BENCH_STRACE_H_
#define KAVO_BENCH_BENCH_STRACE_H_

#include <string>

#include "bench_runs.h"

// The system calls of one run of a case, its summary written into folder work; -1 when they
// cannot be counted.
long count_system_calls(const Case& test, const std::string& work);

#endif  // KAVO_BENCH_BENCH_STRACE_H_
