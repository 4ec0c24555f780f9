/*
 * Repeats a case under strace on freshly prepared folders and reads the call count from the
 * summary's total line.
 */
#include "bench_strace.h"

#include <fstream>
#include <sstream>
#include <vector>

long count_system_calls(const Case& test, const std::string& work) {
  // The path should be absolute, since strace opens it after run has changed to the case's folder.
  const std::string summary = work + "/strace-summary";
  std::vector<std::string> argv{"strace", "-c", "-f", "-o", summary, "--"};
  argv.insert(argv.end(), test.argv.begin(), test.argv.end());
  if (!prepare(test) || run(argv, test.cwd).status != 0) return -1;
  // The last line: "100.00 SECONDS USECS/CALL CALLS [ERRORS] total".
  std::ifstream file(summary);
  std::string line;
  std::string last;
  while (std::getline(file, line)) {
    if (line.find("total") != std::string::npos) last = line;
  }
  std::istringstream fields(last);
  std::string percent, seconds, per_call;
  long calls = -1;
  fields >> percent >> seconds >> per_call >> calls;
  return fields ? calls : -1;
}
