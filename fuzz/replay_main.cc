// Runs a fuzz target without libFuzzer: every file named on the command line, and every
// regular file of every folder named there (in the byte order of the names), is given to
// LLVMFuzzerTestOneInput once. A broken invariant or a sanitizer report ends the program
// abnormally; a replay that finds no input at all fails too.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "host/host.h"
#include "host/host_testing.h"

extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitNoInput = 1;

// Adds the regular files of folder to paths, sorted; false when it cannot be listed.
bool add_folder(const std::string& folder, std::vector<std::string>* paths) {
  DIR* directory = opendir(folder.c_str());
  if (directory == nullptr) return false;
  std::vector<std::string> found;
  while (const dirent* entry = readdir(directory)) {
    std::string path = folder + "/" + entry->d_name;
    struct stat status;
    if (stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) found.push_back(path);
  }
  closedir(directory);
  std::sort(found.begin(), found.end());
  paths->insert(paths->end(), found.begin(), found.end());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    host_console_printf(HOST_STDERR, "usage: %s FILE_OR_FOLDER...\n", argv[0]);
    return kExitUsage;
  }
  if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);

  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    struct stat status;
    bool listed = stat(argv[i], &status) == 0;
    if (listed && S_ISDIR(status.st_mode)) {
      listed = add_folder(argv[i], &paths);
    } else if (listed) {
      paths.push_back(argv[i]);
    }
    if (!listed) {
      host_console_printf(HOST_STDERR, "%s: cannot read %s\n", argv[0], argv[i]);
      return kExitUsage;
    }
  }
  // Every input is read before the first runs: a target may change the current folder.
  std::vector<FuzzBytes> inputs;
  for (const std::string& path : paths) inputs.push_back(fuzz_read_file(path.c_str()));

  for (const FuzzBytes& input : inputs) {
    // As under libFuzzer, every input, an empty one too, lies in a block of its own.
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[input.size()]);
    std::copy(input.begin(), input.end(), copy.get());
    LLVMFuzzerTestOneInput(copy.get(), input.size());
  }
  host_console_capture(nullptr, nullptr);
  host_console_printf(HOST_STDOUT, "%s: %zu inputs replayed, every invariant held\n", argv[0],
                      inputs.size());
  host_console_flush();
  return inputs.empty() ? kExitNoInput : 0;
}
