// Helpers of the fuzz targets: a scratch folder per process, whole files in and out, the reset
// of the program's state between inputs, and the check that ends the run on a broken
// invariant. A target defines LLVMFuzzerTestOneInput (and may define LLVMFuzzerInitialize);
// it links either with libFuzzer or with replay_main.cc.
#ifndef KAVO_FUZZ_FUZZ_SUPPORT_H_
#define KAVO_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using FuzzBytes = std::vector<unsigned char>;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// Tells which invariant broke and aborts, so that libFuzzer keeps the input as a crash.
[[noreturn]] void fuzz_fail(const char* what);
inline void fuzz_check(bool holds, const char* what) {
  if (!holds) fuzz_fail(what);
}

// Puts the program into its state at start: no errors counted, the built-in conversion
// tables, and the console captured into an empty buffer, so that no input prints anything.
void fuzz_reset_program();
// What the program wrote to standard output since the last reset.
const std::string& fuzz_console_output();

// The scratch folder of this process (on a tmpfs when there is one), made at the first use
// and removed at the exit. While a FuzzWorkspace lives it is the current folder; the folder
// before is restored afterwards, so that libFuzzer's own relative paths keep working.
struct FuzzWorkspace {
  FuzzWorkspace();
  ~FuzzWorkspace();
  FuzzWorkspace(const FuzzWorkspace&) = delete;
  FuzzWorkspace& operator=(const FuzzWorkspace&) = delete;
  bool fresh;       // the folder was made by this object: fixtures are still to be laid
  int previous_fd;  // the current folder before
};

// Writes bytes to path in the current folder, replacing it; a failure fails the run.
void fuzz_write_file(const char* path, const unsigned char* data, std::size_t size);
// The whole content of path; a file that cannot be read fails the run.
FuzzBytes fuzz_read_file(const char* path);
// Whether a file can be opened for reading at path (an ASCII path).
bool fuzz_file_exists(const char* path);
// Makes a folder below the current one; a failure fails the run.
void fuzz_make_folder(const char* path);
// Removes every regular file of folder ("." for the current one) whose name is not in keep.
void fuzz_remove_files_except(const char* folder, const std::vector<std::string>& keep);

#endif  // KAVO_FUZZ_FUZZ_SUPPORT_H_
