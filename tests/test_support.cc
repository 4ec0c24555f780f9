// Test helpers. They use the system directly: they set up and inspect what the program
// under test then meets through its host layer.
#include "test_support.h"

#include "host/host_testing.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <iconv.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

extern char** environ;

const char kRed[] = "\x1b[31m";
const char kYellow[] = "\x1b[33m";
const char kNormal[] = "\x1b[m";

namespace {

int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
  // A test may leave a folder without rights; give them back so it can be removed.
  chmod(path, 0700);
  return std::remove(path);
}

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

void drain(int fd, std::string* into, bool* open) {
  char buffer[65536];
  ssize_t got = read(fd, buffer, sizeof buffer);
  if (got > 0) {
    into->append(buffer, got);
  } else if (got == 0 || errno != EINTR) {
    *open = false;
  }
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

RunResult run_kavo(const std::vector<std::string>& arguments,
                   const std::vector<std::string>& extra_environment) {
  return run_program(KAVO_BINARY, arguments, extra_environment);
}

RunResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& extra_environment,
                      const std::function<void()>& in_child) {
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.push_back(*entry);
  environment.insert(environment.end(), extra_environment.begin(), extra_environment.end());
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(&entry[0]);
  envp.push_back(nullptr);

  RunResult result;
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return result;
  pid_t child = fork();
  if (child == 0) {
    int null_input = open("/dev/null", O_RDONLY);
    dup2(null_input, 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    close(out_pipe[0]);
    close(err_pipe[0]);
    if (in_child) in_child();
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  bool out_open = true, err_open = true;
  while (out_open || err_open) {
    pollfd fds[2] = {{out_open ? out_pipe[0] : -1, POLLIN, 0},
                     {err_open ? err_pipe[0] : -1, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents != 0) drain(out_pipe[0], &result.out, &out_open);
    if (fds[1].revents != 0) drain(err_pipe[0], &result.err, &err_open);
  }
  close(out_pipe[0]);
  close(err_pipe[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string to_sjis(const std::string& utf8) {
  iconv_t converter = iconv_open("CP932", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return "<no iconv CP932>";
  std::string input = utf8;
  std::string output(input.size() * 2 + 16, '\0');
  char* in = &input[0];
  char* out = &output[0];
  std::size_t in_left = input.size(), out_left = output.size();
  std::size_t done = iconv(converter, &in, &in_left, &out, &out_left);
  iconv_close(converter);
  if (done == static_cast<std::size_t>(-1)) return "<not CP932: " + utf8 + ">";
  output.resize(output.size() - out_left);
  return output;
}
