// Helpers of the tests: temporary folders, whole files, and runs of the kavo binary.
#ifndef KAVO_TESTS_TEST_SUPPORT_H_
#define KAVO_TESTS_TEST_SUPPORT_H_

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "song_maker.h"

// A fresh temporary folder that is the current folder while the object lives; removed
// with its contents afterwards.
struct ScopedTempDir {
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  std::string path;      // absolute
  std::string previous;  // the current folder before
};

// Writes bytes to path, creating or replacing it (the parent must exist).
void write_file(const std::string& path, const Bytes& bytes);
void write_file(const std::string& path, const std::string& text);
// The whole content of path; empty when it cannot be read.
Bytes read_file(const std::string& path);
std::string read_text(const std::string& path);
bool file_exists(const std::string& path);
// Every regular file below folder (relative paths, sorted) with its content.
std::map<std::string, Bytes> snapshot_folder(const std::string& folder);

// While it lives, no file that this process (or a child it starts) writes may grow beyond
// limit bytes: a write past it fails with EFBIG, SIGXFSZ being ignored, as a write to a full
// disk fails. The test's inputs are written before it is made.
struct ScopedFileSizeLimit {
  explicit ScopedFileSizeLimit(unsigned long long limit);
  ~ScopedFileSizeLimit();
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
  unsigned long long previous_soft;  // the limit before
  void (*previous_handler)(int);     // the disposition of SIGXFSZ before
};

// Makes the folders of relative (components joined by "/") one below the other, entering
// each, so that the whole may be longer than the system takes in one path; back in the
// current folder afterwards. False when one cannot be made.
bool make_deep_folders(const std::string& relative);
// Writes bytes to the file relative (below deep folders, as above).
void write_deep_file(const std::string& relative, const Bytes& bytes);

struct RunResult {
  std::string out;  // standard output, byte for byte
  std::string err;  // standard error, byte for byte
  int status = -1;  // exit status, or -1 when the process did not exit normally
};

// Runs the kavo binary with arguments in the current folder; extra_environment entries of
// the form NAME=VALUE are added to the environment.
RunResult run_kavo(const std::vector<std::string>& arguments,
                   const std::vector<std::string>& extra_environment = {});
// Runs program (a path) the same way; in_child, when given, runs in the new process just
// before the program starts (it may end that process with _exit to give up).
RunResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& extra_environment = {},
                      const std::function<void()>& in_child = {});

// Text from UTF-8 to Shift-JIS (code page 932), through the system's iconv.
std::string to_sjis(const std::string& utf8);
// Escape sequences of the colours as the reporter writes them.
extern const char kRed[];     // "\x1b[31m"
extern const char kYellow[];  // "\x1b[33m"
extern const char kNormal[];  // "\x1b[m"

#endif  // KAVO_TESTS_TEST_SUPPORT_H_
