// Test helpers. They use the system directly: they set up and inspect what the program
// under test then meets through its host layer.
#include "test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <iconv.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "base/diagnostics.h"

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
  // What the machine's locale and settings would change is dropped: a test sets what it asks.
  const char* const dropped[] = {
      "LC_ALL=", "LC_CTYPE=", "LC_MESSAGES=", "LANG=", "LANGUAGE=", "KAVO_CHARSET=", "NO_COLOR="};
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    bool drop = false;
    for (const char* name : dropped)
      drop = drop || std::strncmp(*entry, name, std::strlen(name)) == 0;
    if (!drop) environment.push_back(*entry);
  }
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

namespace {

// Text from one charset to another through the system's iconv; failed, a marker naming it.
std::string convert_text(const std::string& text, const char* to, const char* from) {
  iconv_t converter = iconv_open(to, from);
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::string("<no iconv ") + from + ">";
  std::string input = text;
  std::string output(input.size() * 2 + 16, '\0');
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

std::string reported(int code, const std::string& name) {
  const OwnText* format = diagnostic_text(code);
  if (format == nullptr) return "<no message " + std::to_string(code) + ">";
  std::string message = format->japanese;
  return message.replace(message.find("%s"), 2, name);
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
