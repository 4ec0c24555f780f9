// Helpers of the end-to-end and fault tests. They use the system directly to start the
// programs under test.
#include "e2e_support.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "reference_conversion.h"

extern char** environ;

namespace {

// The variables that change what kavo writes: a run sees them only when its test sets them.
const char* const kOutputVariables[] = {"LC_ALL",   "LC_CTYPE",     "LC_MESSAGES", "LANG",
                                        "LANGUAGE", "KAVO_CHARSET", "NO_COLOR"};

bool is_output_variable(const char* entry) {
  for (const char* name : kOutputVariables) {
    const std::size_t length = std::strlen(name);
    if (std::strncmp(entry, name, length) == 0 && entry[length] == '=') return true;
  }
  return false;
}

// The environment of a run: the test's own without the output variables, then extra.
std::vector<std::string> run_environment(const std::vector<std::string>& extra) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!is_output_variable(*entry)) environment.push_back(*entry);
  }
  environment.insert(environment.end(), extra.begin(), extra.end());
  return environment;
}

std::vector<char*> pointers(std::vector<std::string>& words) {
  std::vector<char*> list;
  for (std::string& word : words) list.push_back(&word[0]);
  list.push_back(nullptr);
  return list;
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

// Starts program with its standard output on out_fd and its standard error on err_fd;
// the pid, or -1.
pid_t start(const std::string& program, const std::vector<std::string>& arguments,
            const std::vector<std::string>& extra_environment, int out_fd, int err_fd,
            const std::vector<int>& to_close, const std::function<void()>& in_child) {
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv = pointers(words);
  std::vector<std::string> environment = run_environment(extra_environment);
  std::vector<char*> envp = pointers(environment);
  const pid_t child = fork();
  if (child == 0) {
    int null_input = open("/dev/null", O_RDONLY);
    dup2(null_input, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    for (int fd : to_close) close(fd);
    if (in_child) in_child();
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  return child;
}

int wait_for(pid_t child) {
  if (child < 0) return -1;
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

RunResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment,
                      const std::function<void()>& in_child) {
  RunResult result;
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return result;
  const pid_t child = start(program, arguments, environment, out_pipe[1], err_pipe[1],
                            {out_pipe[0], err_pipe[0], out_pipe[1], err_pipe[1]}, in_child);
  close(out_pipe[1]);
  close(err_pipe[1]);
  bool out_open = child >= 0, err_open = child >= 0;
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
  result.status = wait_for(child);
  return result;
}

std::string kavo_binary() {
  return KAVO_BINARY;
}

RunResult run_kavo_binary(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment,
                          const std::function<void()>& in_child) {
  return run_program(KAVO_BINARY, arguments, environment, in_child);
}

std::string run_kavo_binary_merged(const std::vector<std::string>& arguments,
                                   const std::vector<std::string>& environment) {
  int channel[2];
  if (pipe(channel) != 0) return "<no pipe>";
  const pid_t child = start(KAVO_BINARY, arguments, environment, channel[1], channel[1],
                            {channel[0], channel[1]}, {});
  close(channel[1]);
  std::string received;
  for (bool open = child >= 0; open;) drain(channel[0], &received, &open);
  close(channel[0]);
  wait_for(child);
  return received;
}

std::function<void()> unprivileged() {
  return [] {
    if (!drop_rights()) _exit(kCannotDropRights);
    if (access(KAVO_BINARY, X_OK) != 0 || access(KAVO_FAULT_BINARY, X_OK) != 0) {
      _exit(kCannotDropRights);
    }
  };
}

FaultRun run_fault_program(const std::vector<std::string>& arguments,
                           std::vector<std::string> environment) {
  static const std::string kCallsLine = "host calls: ";
  environment.push_back("KAVO_TEST_CALLS=1");
  FaultRun result;
  result.run = run_program(KAVO_FAULT_BINARY, arguments, environment);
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

std::string fault_variable(long nth, int error_number, bool from_then_on) {
  return "KAVO_TEST_FAULT=" + std::to_string(nth) + "," + std::to_string(error_number) +
         (from_then_on ? ",always" : ",once");
}

std::string banner() {
  return banner_text.japanese;
}

std::string usage() {
  return usage_text.japanese;
}

std::string searching(const std::string& pattern) {
  return printed(searching_format.japanese, pattern.c_str());
}

std::string found_count(int count) {
  return printed(found_count_format.japanese, count);
}

std::string search_line(const std::string& pattern, int count) {
  return searching(pattern) + found_count(count);
}

std::string finished() {
  return finished_text.japanese;
}

std::string error_escapes() {
  return std::string(kRed) + kNormal;
}

std::string warning_escapes() {
  return std::string(kRed) + kYellow + kNormal;
}

Bytes converted_image(const Bytes& image) {
  return reference_converted(image);
}

void expect_files(const Files& expected) {
  Files actual = snapshot_folder(".");
  for (const auto& entry : expected) {
    auto found = actual.find(entry.first);
    if (found == actual.end()) {
      ADD_FAILURE() << "missing file " << entry.first;
    } else {
      EXPECT_TRUE(found->second == entry.second)
          << "content of " << entry.first << " differs (" << found->second.size() << " bytes, "
          << entry.second.size() << " expected)";
    }
  }
  for (const auto& entry : actual) {
    EXPECT_TRUE(expected.count(entry.first) == 1) << "unexpected file " << entry.first;
  }
}

void expect_run(const RunResult& run, const std::string& out, const std::string& err, int status) {
  EXPECT_EQ(run.out, out);
  EXPECT_EQ(run.err, err);
  EXPECT_EQ(run.status, status);
}

std::vector<Report> reports_in(const std::string& out, const std::vector<int>& codes) {
  std::vector<Report> found;
  for (int code : codes) {
    const std::string format = diagnostic_text(code)->japanese;
    const std::string text = format.substr(format.find("%s") + 2);
    for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) {
      const std::size_t open = out.rfind('[', at);
      if (open == std::string::npos) continue;
      found.push_back(Report{code, out.substr(open + 1, at - open - 1), open});
    }
  }
  return found;
}

std::vector<Report> errors_in(const std::string& out) {
  return reports_in(out, {DIAG_NOT_FOUND, DIAG_SHORT_FILE, DIAG_CANNOT_OPEN, DIAG_NOT_MT32_SEQUENCE,
                          DIAG_NOT_MT32_CONTROL, DIAG_ALREADY_D_SERIES, DIAG_CANNOT_WRITE});
}

bool has_sanitizer_report(const std::string& err) {
  for (const char* mark : {"Sanitizer", "runtime error:", "terminate called"}) {
    if (err.find(mark) != std::string::npos) return true;
  }
  return false;
}
