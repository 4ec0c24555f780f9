// Fuzz helpers on POSIX systems. Like the test helpers they use the system directly: they set
// up and inspect what the program under test then meets through its host layer.
#include "fuzz_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/diagnostics.h"
#include "base/output_charset.h"
#include "base/texts.h"
#include "driver/driver.h"
#include "host/host.h"
#include "host/host_testing.h"
#include "tables/conversion_tables.h"
#include "tables/table_text.h"
#include "util/path.h"
#include "util/text.h"

namespace {

std::string workspace_path;  // empty until the first FuzzWorkspace

constexpr int kFolderMode = 0700;
constexpr int kFileMode = 0600;
constexpr int kOpenFolders = 16;  // descriptors that the removal walk may hold
constexpr std::size_t kReadChunk = 64 * 1024;

// Called by nftw for each entry. std::remove deletes files and empty folders alike, and a
// failure's nonzero result stops the walk.
int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
  return std::remove(path);
}

void remove_workspace() {
  // FTW_DEPTH visits the contents before their folder, which is therefore empty when its turn
  // comes. FTW_PHYS does not follow links, so a symbolic link left by a run is removed itself and
  // its target stays out of the walk.
  if (!workspace_path.empty())
    nftw(workspace_path.c_str(), remove_entry, kOpenFolders, FTW_DEPTH | FTW_PHYS);
}

// Takes the result of getenv as it is: a null or empty path counts as no folder. Creating entries
// needs both write and search permission.
bool is_writable_folder(const char* path) {
  struct stat status;
  return path != nullptr && *path != '\0' && stat(path, &status) == 0 && S_ISDIR(status.st_mode) &&
         access(path, W_OK | X_OK) == 0;
}

// A tmpfs keeps the many small writes of a run off the disk.
std::string scratch_base() {
  if (is_writable_folder("/dev/shm")) return "/dev/shm";
  const char* tmpdir = std::getenv("TMPDIR");
  if (is_writable_folder(tmpdir)) return tmpdir;
  return "/tmp";
}

void make_workspace() {
  std::string pattern = scratch_base() + "/kavo-fuzz-XXXXXX";
  // mkdtemp replaces the X characters in place, hence a writable buffer with its own terminating
  // zero.
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  if (mkdtemp(path.data()) == nullptr) fuzz_fail("cannot make the scratch folder");
  workspace_path = path.data();
  // Registered once per process, because the constructor comes here only while workspace_path is
  // empty. std::abort runs no exit handlers, so the folder outlives a run that fuzz_fail ends.
  std::atexit(remove_workspace);
}

}  // namespace

// fresh has to be taken before make_workspace fills the path; later objects find it filled and get
// false.
FuzzWorkspace::FuzzWorkspace() : fresh(workspace_path.empty()), previous_fd(-1) {
  if (fresh) make_workspace();
  // Opened before the chdir, while "." still means the caller's folder. The destructor goes back
  // through this descriptor and needs no path.
  previous_fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (previous_fd < 0 || chdir(workspace_path.c_str()) != 0) {
    fuzz_fail("cannot enter the scratch folder");
  }
}

FuzzWorkspace::~FuzzWorkspace() {
  if (fchdir(previous_fd) != 0) fuzz_fail("cannot leave the scratch folder");
  close(previous_fd);
}

void fuzz_write_file(const char* path, const unsigned char* data, std::size_t size) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kFileMode);
  if (fd < 0) fuzz_fail("cannot create an input file");
  while (size > 0) {
    ssize_t written = write(fd, data, size);
    // An interrupted call has written nothing and is repeated; a short write moves data on, and
    // the loop sends the rest.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) fuzz_fail("cannot write an input file");
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  if (close(fd) != 0) fuzz_fail("cannot close an input file");
}

FuzzBytes fuzz_read_file(const char* path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) fuzz_fail("cannot open a file to inspect");
  FuzzBytes bytes;
  unsigned char chunk[kReadChunk];
  while (true) {
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) fuzz_fail("cannot read a file to inspect");
    // Zero bytes mark the end of the file; a short read is merely appended.
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  close(fd);
  return bytes;
}

void fuzz_make_folder(const char* path) {
  if (mkdir(path, kFolderMode) != 0 && errno != EEXIST) fuzz_fail("cannot make a folder");
}

void fuzz_remove_files_except(const char* folder, const std::vector<std::string>& keep) {
  DIR* directory = opendir(folder);
  if (directory == nullptr) return;
  std::string prefix = std::string(folder) + "/";
  while (const dirent* entry = readdir(directory)) {
    std::string path = prefix + entry->d_name;
    struct stat status;
    // lstat does not follow links, so symbolic links stay, as do folders, "." and ".." among them.
    // A caller that wants a link gone has to unlink it itself.
    if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    if (std::find(keep.begin(), keep.end(), entry->d_name) != keep.end()) continue;
    unlink(path.c_str());
  }
  closedir(directory);
}
