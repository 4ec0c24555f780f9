// Test helpers on POSIX systems. They use the system directly: they set up and inspect what
// the program under test then meets through its host layer.
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "host/host_testing.h"
#include "test_support.h"

namespace {

// Gives tests a scratch folder, whole-file reads and writes, folder listings, process limits and
// charset conversion through plain POSIX calls. ScopedTempDir and ScopedFileSizeLimit change state
// of the whole process, the current folder and the file-size limit, and put it back in their
// destructors. Relative paths given to the other helpers resolve against whatever folder is
// current at the time. The deep-path helpers all go through in_deep_folder, which walks down one
// component at a time and returns by a descriptor. Simple wrappers report failure as false or
// empty data, while a scratch folder that cannot be made aborts the program.
int remove_entry(const char* path, const struct stat* status, int kind, struct FTW*) {
  // A test may leave a folder without rights; give them back so it can be removed. Only a
  // folder of the test's own: chmod follows a link, and one that leads to /dev/null would
  // change the device for the whole machine.
  if ((kind == FTW_DP || kind == FTW_DNR) && S_ISDIR(status->st_mode)) chmod(path, 0700);
  // The result goes back to nftw, which ends the walk at the first nonzero value.
  return std::remove(path);
}

// The devices that tests lead links to. Every test program checks at its end that it left
// them as it found them: their mode and owner are the machine's, not the tests'.
class DevicesUntouched : public testing::Environment {
 public:
  // A device that this system lacks is marked as not found, and TearDown then skips it.
  void SetUp() override {
    for (std::size_t i = 0; i < kCount; ++i) found_[i] = stat(kDevices[i], &before_[i]) == 0;
  }
  void TearDown() override {
    for (std::size_t i = 0; i < kCount; ++i) {
      struct stat after;
      if (!found_[i] || stat(kDevices[i], &after) != 0) continue;
      // st_mode holds the file type as well as the rights, so a device replaced by a regular file
      // shows here too.
      EXPECT_EQ(before_[i].st_mode, after.st_mode) << kDevices[i] << " changed its mode";
      EXPECT_EQ(before_[i].st_uid, after.st_uid) << kDevices[i] << " changed its owner";
      EXPECT_EQ(before_[i].st_gid, after.st_gid) << kDevices[i] << " changed its group";
    }
  }

 private:
  static constexpr std::size_t kCount = 2;
  static constexpr const char* kDevices[kCount] = {"/dev/null", "/dev/full"};
  struct stat before_[kCount];
  bool found_[kCount] = {};
};

// Registered while statics are initialized, before main runs, so linking this source in is enough.
// googletest takes ownership of the object and deletes it.
testing::Environment* const devices_untouched =
    testing::AddGlobalTestEnvironment(new DevicesUntouched);

constexpr uid_t kNobody = 65534;
constexpr time_t kLongAgo = 1000000000;  // September 2001
constexpr mode_t kFolderMode = 0755;
constexpr mode_t kReadOnlyMode = 0444;

// Gives an empty string when getcwd fails; the test against null matters because a std::string
// must not be built from a null pointer.
std::string current_folder() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

// Recurses with base fixed and relative growing, so the keys stay relative: for base/b/c the first
// level finds "b", the second stores "b/c". A folder gets no entry of its own, so an empty or
// unreadable one leaves no trace in the map.
void list_into(const std::string& base, const std::string& relative,
               std::map<std::string, Bytes>* files) {
  std::string folder = relative.empty() ? base : base + "/" + relative;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string inner = relative.empty() ? name : relative + "/" + name;
    struct stat info;
    // lstat does not follow links, so a link to a folder is recorded rather than entered, and a
    // cycle of links cannot trap the recursion.
    if (lstat((base + "/" + inner).c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      list_into(base, inner, files);
    } else if (S_ISREG(info.st_mode)) {
      (*files)[inner] = read_file(base + "/" + inner);
    } else if (S_ISLNK(info.st_mode)) {
      char target[PATH_MAX];
      ssize_t length = readlink((base + "/" + inner).c_str(), target, sizeof target);
      // readlink writes no terminating zero, so the length it returns bounds the text; a failure
      // (-1) leaves just the arrow.
      std::string link = "-> " + std::string(target, length > 0 ? length : 0);
      (*files)[inner] = Bytes(link.begin(), link.end());
    }
  }
  closedir(dir);
}

// Text from one charset to another through the system's iconv; failed, a marker naming it.
std::string convert_text(const std::string& text, const char* to, const char* from) {
  iconv_t converter = iconv_open(to, from);
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::string("<no iconv ") + from + ">";
  std::string input = text;
  // Four bytes for each input byte leave ample room for either direction between CP932 and UTF-8,
  // and the extra 16 keep the buffer non-empty for empty input.
  std::string output(input.size() * 4 + 16, '\0');
  char* in = &input[0];
  char* out = &output[0];
  std::size_t in_left = input.size(), out_left = output.size();
  std::size_t done = iconv(converter, &in, &in_left, &out, &out_left);
  iconv_close(converter);
  if (done == static_cast<std::size_t>(-1)) return std::string("<not ") + from + ": " + text + ">";
  // out_left counts the unused bytes: 3 input bytes give a buffer of 28, and if 26 are left the
  // result is 2 bytes long.
  output.resize(output.size() - out_left);
  return output;
}

}  // namespace

ScopedTempDir::ScopedTempDir() {
  // A fresh folder is a fresh run: the outputs that the program made so far in this
  // process are forgotten.
  host_forget_outputs();
  previous = current_folder();
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kavo-test-XXXXXX";
  // mkdtemp replaces the X characters in place, so it needs a writable copy that ends in a zero
  // byte.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) std::abort();
  char resolved[PATH_MAX];
  // With links resolved, path matches what getcwd reports even when the temporary folder is
  // reached through a link.
  path = realpath(name.data(), resolved) != nullptr ? resolved : name.data();
  if (chdir(path.c_str()) != 0) std::abort();
}

ScopedTempDir::~ScopedTempDir() {
  if (chdir(previous.c_str()) != 0) std::perror("chdir");
  // FTW_DEPTH visits the contents before their folder, which must be empty to be removed. FTW_PHYS
  // keeps the walk from following links out of the tree.
  nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

// An existing file is cut and rewritten in place, so its other hard links show the new bytes too.
void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Looks at the entry itself, so a link whose target is gone still counts as existing.
bool file_exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

std::map<std::string, Bytes> snapshot_folder(const std::string& folder) {
  std::map<std::string, Bytes> files;
  list_into(folder, "", &files);
  return files;
}

ScopedFileSizeLimit::ScopedFileSizeLimit(unsigned long long limit) {
  // Ignored before the limit drops, since the default action of SIGXFSZ would kill the process. An
  // ignored signal stays ignored across exec, so started children inherit this too.
  previous_handler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit size;
  getrlimit(RLIMIT_FSIZE, &size);
  previous_soft = size.rlim_cur;
  // Only the soft limit changes; the hard one stays, so the destructor can raise the soft limit
  // again without privileges.
  size.rlim_cur = static_cast<rlim_t>(limit);
  setrlimit(RLIMIT_FSIZE, &size);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
  struct rlimit size;
  getrlimit(RLIMIT_FSIZE, &size);
  size.rlim_cur = static_cast<rlim_t>(previous_soft);
  // The limit goes back before the handler, so the old disposition never meets the lowered limit.
  setrlimit(RLIMIT_FSIZE, &size);
  signal(SIGXFSZ, previous_handler);
}

namespace {

// Runs step in the folder that holds the last component of relative, made or entered one
// level at a time; the current folder is restored.
bool in_deep_folder(const std::string& relative, bool make,
                    const std::function<void(const std::string& last)>& step) {
  // A descriptor leads back even when the path of the folder is too long for one call.
  const int back = open(".", O_RDONLY | O_DIRECTORY);
  if (back < 0) return false;
  bool entered = true;
  std::size_t start = 0;
  for (std::size_t slash; (slash = relative.find('/', start)) != std::string::npos;
       start = slash + 1) {
    const std::string part = relative.substr(start, slash - start);
    // The result is ignored because the folder may already exist; the chdir below decides whether
    // the walk goes on.
    if (make) mkdir(part.c_str(), 0755);
    if (chdir(part.c_str()) != 0) {
      entered = false;
      break;
    }
  }
  // For "a/b/f" the loop has entered a and then b, and step gets "f". Without a slash, step runs
  // in the starting folder.
  if (entered) step(relative.substr(start));
  const bool restored = fchdir(back) == 0;
  close(back);
  return entered && restored;
}

}  // namespace

bool make_deep_folders(const std::string& relative) {
  bool made = false;
  // The added slash makes the last component a folder to enter as well: "a/b" becomes "a/b/", and
  // step gets an empty name. It runs only once every level was entered, which is what made
  // records.
  in_deep_folder(relative + "/", true, [&](const std::string&) { made = true; });
  return made;
}

void write_deep_file(const std::string& relative, const Bytes& bytes) {
  in_deep_folder(relative, false, [&](const std::string& last) { write_file(last, bytes); });
}

Bytes read_deep_file(const std::string& relative) {
  Bytes bytes;
  in_deep_folder(relative, false, [&](const std::string& last) { bytes = read_file(last); });
  return bytes;
}

// Sets access and modification times alike. Creating or removing an entry moves the modification
// time to now, so call this after the folder is filled.
void age_folder(const std::string& folder) {
  const struct timespec past[2] = {{kLongAgo, 0}, {kLongAgo, 0}};
  if (utimensat(AT_FDCWD, folder.c_str(), past, 0) != 0) {
    ADD_FAILURE() << "the times of " << folder << " cannot be set: " << std::strerror(errno);
  }
}

// The process's umask still cuts the rights, and a folder that already exists gives false.
bool make_folder(const std::string& path) {
  return mkdir(path.c_str(), kFolderMode) == 0;
}

bool make_hard_link(const std::string& target, const std::string& link) {
  // The parameter link hides the function of that name, hence the leading colons.
  return ::link(target.c_str(), link.c_str()) == 0;
}

// The target is stored as text: it need not exist, and a relative one is resolved from the link's
// own folder.
bool make_symbolic_link(const std::string& target, const std::string& link) {
  return ::symlink(target.c_str(), link.c_str()) == 0;
}

bool remove_file(const std::string& path) {
  return ::unlink(path.c_str()) == 0;
}

bool make_read_only(const std::string& path) {
  return ::chmod(path.c_str(), kReadOnlyMode) == 0;
}

bool user_writes_read_only_files() {
  return geteuid() == 0;
}

bool change_folder(const std::string& path) {
  return ::chdir(path.c_str()) == 0;
}

// The file must exist already. Growing it adds zero bytes, and shrinking it drops the end.
bool set_file_size(const std::string& path, long long size) {
  return ::truncate(path.c_str(), static_cast<off_t>(size)) == 0;
}

bool set_variable(const std::string& name, const std::string& value) {
  return setenv(name.c_str(), value.c_str(), 1) == 0;
}

bool unset_variable(const std::string& name) {
  return unsetenv(name.c_str()) == 0;
}

bool drop_rights() {
  if (geteuid() != 0) return true;
  // The order matters: changing groups needs root, so the user id goes last. As root, setuid
  // replaces the saved id too, so the process cannot go back.
  return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}

// A failed conversion yields marker text instead of throwing, so it turns up in the comparison
// that uses it.
std::string to_sjis(const std::string& utf8) {
  return convert_text(utf8, "CP932", "UTF-8");
}

std::string to_utf8(const std::string& shift_jis) {
  return convert_text(shift_jis, "UTF-8", "CP932");
}
