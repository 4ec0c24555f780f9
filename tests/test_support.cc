// Test helpers. They use the system directly: they set up and inspect what the program
// under test then meets through its host layer.
#include "test_support.h"

#include "host/host_testing.h"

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
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "base/diagnostics.h"
#include "base/output_charset.h"
#include "base/texts.h"
#include "host/host.h"
#include "host/host_testing.h"
#include "tables/table_text.h"

const char kSongTitle[] = "TEST SONG";
const char kRed[] = "\x1b[31m";
const char kYellow[] = "\x1b[33m";
const char kNormal[] = "\x1b[m";

namespace {

int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
  // A test may leave a folder without rights; give them back so it can be removed.
  chmod(path, 0700);
  return std::remove(path);
}

constexpr std::size_t kLargeTrackBody = 4000;  // more than a stream buffer holds
constexpr char kTrailer[] = "BYTES AFTER THE LAST TRACK";
constexpr uid_t kNobody = 65534;
constexpr time_t kLongAgo = 1000000000;  // September 2001

std::string current_folder() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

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
    if (lstat((base + "/" + inner).c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      list_into(base, inner, files);
    } else if (S_ISREG(info.st_mode)) {
      (*files)[inner] = read_file(base + "/" + inner);
    } else if (S_ISLNK(info.st_mode)) {
      char target[PATH_MAX];
      ssize_t length = readlink((base + "/" + inner).c_str(), target, sizeof target);
      std::string link = "-> " + std::string(target, length > 0 ? length : 0);
      (*files)[inner] = Bytes(link.begin(), link.end());
    }
  }
  closedir(dir);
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
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) std::abort();
  char resolved[PATH_MAX];
  path = realpath(name.data(), resolved) != nullptr ? resolved : name.data();
  if (chdir(path.c_str()) != 0) std::abort();
}

ScopedTempDir::~ScopedTempDir() {
  if (chdir(previous.c_str()) != 0) std::perror("chdir");
  nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void write_file(const std::string& path, const std::string& text) {
  write_file(path, Bytes(text.begin(), text.end()));
}

Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string read_text(const std::string& path) {
  Bytes bytes = read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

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
  previous_handler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit size;
  getrlimit(RLIMIT_FSIZE, &size);
  previous_soft = size.rlim_cur;
  size.rlim_cur = static_cast<rlim_t>(limit);
  setrlimit(RLIMIT_FSIZE, &size);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
  struct rlimit size;
  getrlimit(RLIMIT_FSIZE, &size);
  size.rlim_cur = static_cast<rlim_t>(previous_soft);
  setrlimit(RLIMIT_FSIZE, &size);
  signal(SIGXFSZ, previous_handler);
}

namespace {

// Runs step in the folder that holds the last component of relative, made or entered one
// level at a time; the current folder is restored.
bool in_deep_folder(const std::string& relative, bool make,
                    const std::function<void(const std::string& last)>& step) {
  const int back = open(".", O_RDONLY | O_DIRECTORY);
  if (back < 0) return false;
  bool entered = true;
  std::size_t start = 0;
  std::string last = relative;
  for (std::size_t slash; (slash = relative.find('/', start)) != std::string::npos;
       start = slash + 1) {
    const std::string part = relative.substr(start, slash - start);
    if (make) mkdir(part.c_str(), 0755);
    if (chdir(part.c_str()) != 0) {
      entered = false;
      break;
    }
  }
  if (entered) step(relative.substr(start));
  const bool restored = fchdir(back) == 0;
  close(back);
  return entered && restored;
}

}  // namespace

bool make_deep_folders(const std::string& relative) {
  bool made = false;
  in_deep_folder(relative + "/", true, [&](const std::string&) { made = true; });
  return made;
}

void write_deep_file(const std::string& relative, const Bytes& bytes) {
  in_deep_folder(relative, false, [&](const std::string& last) { write_file(last, bytes); });
}

namespace {

// Text from one charset to another through the system's iconv; failed, a marker naming it.
std::string convert_text(const std::string& text, const char* to, const char* from) {
  iconv_t converter = iconv_open(to, from);
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::string("<no iconv ") + from + ">";
  std::string input = text;
  std::string output(input.size() * 4 + 16, '\0');
  char* in = &input[0];
  char* out = &output[0];
  std::size_t in_left = input.size(), out_left = output.size();
  std::size_t done = iconv(converter, &in, &in_left, &out, &out_left);
  iconv_close(converter);
  if (done == static_cast<std::size_t>(-1)) return std::string("<not ") + from + ": " + text + ">";
  output.resize(output.size() - out_left);
  return output;
}

}  // namespace

std::string to_sjis(const std::string& utf8) {
  return convert_text(utf8, "CP932", "UTF-8");
}

std::string to_utf8(const std::string& shift_jis) {
  return convert_text(shift_jis, "UTF-8", "CP932");
}

std::string printed(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::va_list again;
  va_copy(again, arguments);
  int length = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  std::string text(length > 0 ? length : 0, '\0');
  std::vsnprintf(&text[0], text.size() + 1, format, again);
  va_end(again);
  return text;
}

void age_folder(const std::string& folder) {
  const struct timespec past[2] = {{kLongAgo, 0}, {kLongAgo, 0}};
  if (utimensat(AT_FDCWD, folder.c_str(), past, 0) != 0) {
    ADD_FAILURE() << "the times of " << folder << " cannot be set: " << std::strerror(errno);
  }
}

bool drop_rights() {
  if (geteuid() != 0) return true;
  return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}

Bytes song_naming(const std::string& control, int tracks, std::uint32_t seed) {
  SongSpec recipe;
  recipe.title = kSongTitle;
  recipe.control_file_name = control;
  recipe.track_count = tracks;
  recipe.seed = seed;
  return make_sequence(recipe);
}

Bytes large_song_naming(const std::string& control, std::uint32_t seed) {
  SongSpec recipe;
  recipe.title = kSongTitle;
  recipe.control_file_name = control;
  recipe.seed = seed;
  recipe.track_body_bytes = kLargeTrackBody;
  return make_sequence(recipe);
}

Bytes with_trailer(Bytes bytes) {
  bytes.insert(bytes.end(), kTrailer, kTrailer + sizeof kTrailer - 1);
  return bytes;
}

Bytes renamed(Bytes sequence, const std::string& name) {
  if (sequence.size() < kHeaderBytes) sequence.resize(kHeaderBytes, 0);
  std::memcpy(sequence.data() + kControlNameAt, name.c_str(), name.size() + 1);
  return sequence;
}

std::string message(int code, const std::string& name) {
  const OwnText* format = diagnostic_text(code);
  if (format == nullptr) return "<no message of code " + std::to_string(code) + ">";
  std::string text = format->japanese;
  return text.replace(text.find("%s"), 2, name);
}

std::string file_block(const std::string& path, const std::string& control,
                       const std::string& title) {
  return printed(file_block_format.japanese, path.c_str(), control.c_str(), title.c_str());
}

std::string control_line(const std::string& base) {
  return printed(control_line_format.japanese, base.c_str());
}

std::string track_line() {
  std::string line = track_label_text.japanese;
  for (int n = 1; n <= kTrackBlocks; ++n) line += printed(track_number_format.japanese, n);
  return line + "\n";
}

bool same_tables(const ConversionTables& a, const ConversionTables& b) {
  if (std::memcmp(a.reverb_map, b.reverb_map, sizeof a.reverb_map) != 0) return false;
  if (std::memcmp(a.rhythm_map, b.rhythm_map, sizeof a.rhythm_map) != 0) return false;
  if (std::memcmp(a.pcm_map, b.pcm_map, sizeof a.pcm_map) != 0) return false;
  if (std::memcmp(a.timbre_names, b.timbre_names, sizeof a.timbre_names) != 0) return false;
  for (std::size_t index = 0; index < kTimbreMapSize; ++index) {
    if (a.timbre_map[index].number != b.timbre_map[index].number ||
        a.timbre_map[index].key_shift != b.timbre_map[index].key_shift) {
      return false;
    }
  }
  return true;
}

std::string printed_tables(const ConversionTables& tables) {
  const ConversionTables saved = conversion_tables;
  conversion_tables = tables;
  std::string out, err;
  host_console_capture(&out, &err);
  print_tables();
  host_console_capture(nullptr, nullptr);
  conversion_tables = saved;
  return out;
}
