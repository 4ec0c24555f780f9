// Helpers of the fault tests: runs of the fault program (kavo with its fault seam armed from
// the environment), the diagnostics of a run, and folders whose times lie in the past.
#ifndef KAVO_TESTS_FAULT_SUPPORT_H_
#define KAVO_TESTS_FAULT_SUPPORT_H_

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <string>
#include <vector>

#include "e2e_support.h"

// A run of the fault program with the number of host calls that it made.
struct FaultRun {
  RunResult run;
  long calls = -1;  // -1 when the program did not tell
};

inline const char* fault_program() {
  return KAVO_FAULT_BINARY;
}

// Runs the fault program with arguments in the current folder; environment entries
// (KAVO_TEST_FAULT=..., KAVO_TEST_REMOVE=...) arm it. The count of calls is taken off the
// end of standard error.
inline FaultRun run_fault_program(const std::vector<std::string>& arguments,
                                  std::vector<std::string> environment = {}) {
  static const std::string kCallsLine = "host calls: ";
  environment.push_back("KAVO_TEST_CALLS=1");
  FaultRun result;
  result.run = run_program(fault_program(), arguments, environment);
  // Only the line itself is taken away: a sanitizer's report after it stays to be seen.
  std::string& err = result.run.err;
  const std::size_t line = err.rfind(kCallsLine);
  const std::size_t end = line == std::string::npos ? line : err.find('\n', line);
  if (end != std::string::npos) {
    result.calls = std::stol(err.substr(line + kCallsLine.size()));
    err.erase(line, end + 1 - line);
  }
  return result;
}

inline std::string fault_variable(long nth, int error_number, bool from_then_on) {
  return "KAVO_TEST_FAULT=" + std::to_string(nth) + "," + std::to_string(error_number) +
         (from_then_on ? ",always" : ",once");
}

// One diagnostic found on standard output.
struct Report {
  int code;
  std::string name;
};

// Every diagnostic of the given codes on standard output, in order. A message is "[", the
// name, and the text of its code; the names of the tests hold no "[".
inline std::vector<Report> reports_in(const std::string& out, const std::vector<int>& codes) {
  std::vector<Report> found;
  for (int code : codes) {
    const std::string format = diagnostic_text(code)->japanese;
    const std::string text = format.substr(format.find("%s") + 2);
    for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) {
      const std::size_t open = out.rfind('[', at);
      if (open == std::string::npos) continue;
      found.push_back(Report{code, out.substr(open + 1, at - open - 1)});
    }
  }
  return found;
}

inline std::vector<Report> errors_in(const std::string& out) {
  return reports_in(out, {DIAG_NOT_FOUND, DIAG_SHORT_FILE, DIAG_CANNOT_OPEN, DIAG_NOT_MT32_SEQUENCE,
                          DIAG_NOT_MT32_CONTROL, DIAG_ALREADY_D_SERIES, DIAG_CANNOT_WRITE});
}

// Whether a sanitizer or the C++ run-time has said something on standard error.
inline bool has_sanitizer_report(const std::string& err) {
  for (const char* mark : {"Sanitizer", "runtime error:", "terminate called"}) {
    if (err.find(mark) != std::string::npos) return true;
  }
  return false;
}

// Sets the times of folder an hour back, so that the program trusts its listing of that
// folder at once and makes the same calls in every run.
inline void age_folder(const std::string& folder) {
  constexpr time_t kAnHour = 3600;
  struct timespec past[2];
  past[0].tv_sec = past[1].tv_sec = time(nullptr) - kAnHour;
  past[0].tv_nsec = past[1].tv_nsec = 0;
  utimensat(AT_FDCWD, folder.c_str(), past, 0);
}

#endif  // KAVO_TESTS_FAULT_SUPPORT_H_
