// The runs of the programs under test on POSIX systems: fork, pipes and execve.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "e2e_support.h"

// Runs a program as a child process and gathers what it writes and how it ends. Both run_program
// and run_kavo_binary_merged make pipes, let start fork and exec, close their own write ends,
// drain the output and only then call wait_for. The order matters: a read end reports end of file
// only when every write end is closed, and a child that is waited for before its pipes are emptied
// could block on a full one forever. Other functions build the steps that the child takes between
// fork and exec.
extern char** environ;

namespace {

// The environment of a run: the test's own without the output variables, then extra with
// the colours pinned.
std::vector<std::string> run_environment(const std::vector<std::string>& extra) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!is_output_variable(*entry)) environment.push_back(*entry);
  }
  const std::vector<std::string> pinned = with_pinned_colors(extra);
  environment.insert(environment.end(), pinned.begin(), pinned.end());
  return environment;
}

// The pointers lead into words itself, so words must outlive the list and stay unchanged while it
// is used. The closing null marks the end of the list for execve.
std::vector<char*> pointers(std::vector<std::string>& words) {
  std::vector<char*> list;
  for (std::string& word : words) list.push_back(&word[0]);
  list.push_back(nullptr);
  return list;
}

// Makes a single read, so that the caller can return to its other stream. An interrupted read
// leaves *open true and is tried again by the caller's loop; end of file or another error clears
// it.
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
  // Everything that allocates is done before the fork: if another thread held the allocator's lock
  // at that moment, an allocation in the child could hang.
  std::vector<char*> argv = pointers(words);
  std::vector<std::string> environment = run_environment(extra_environment);
  std::vector<char*> envp = pointers(environment);
  const pid_t child = fork();
  if (child == 0) {
    int null_input = open("/dev/null", O_RDONLY);
    dup2(null_input, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    // The copies on 1 and 2 keep the pipes open for the program, which must not inherit the
    // original ends too.
    for (int fd : to_close) close(fd);
    // Runs after the redirections, so that the step can replace 1 or 2 again, as
    // run_kavo_binary_into does.
    if (in_child) in_child();
    execve(argv[0], argv.data(), envp.data());
    // Reached only when execve fails. Unlike exit, _exit does not flush the stdio buffers copied
    // from the parent, whose text would otherwise appear twice.
    _exit(127);
  }
  return child;
}

// The exit status, or -1 when the process did not exit normally (*signal, when given, then
// holds the signal that ended it).
int wait_for(pid_t child, int* signal = nullptr) {
  if (child < 0) return -1;
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (signal != nullptr) *signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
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
  // Without a child there is nothing to read: the loop is skipped and wait_for gives -1.
  bool out_open = child >= 0, err_open = child >= 0;
  while (out_open || err_open) {
    // A negative descriptor makes poll pass over a finished stream. Both are watched together
    // because a child filling one pipe would stall while the parent read only the other.
    pollfd fds[2] = {{out_open ? out_pipe[0] : -1, POLLIN, 0},
                     {err_open ? err_pipe[0] : -1, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Tests for any event, not just POLLIN: a hang-up may come alone, and only the read that
    // follows it clears out_open.
    if (fds[0].revents != 0) drain(out_pipe[0], &result.out, &out_open);
    if (fds[1].revents != 0) drain(err_pipe[0], &result.err, &err_open);
  }
  close(out_pipe[0]);
  close(err_pipe[0]);
  result.status = wait_for(child, &result.signal);
  return result;
}

std::string kavo_binary() {
  return KAVO_BINARY;
}

RunResult run_kavo_binary_into(RedirectedStream stream, const std::string& path,
                               const std::vector<std::string>& arguments) {
  const int target = stream == REDIRECT_STDOUT ? STDOUT_FILENO : STDERR_FILENO;
  // The child makes only calls that are safe after a fork.
  return run_program(KAVO_BINARY, arguments, {}, [target, &path] {
    constexpr mode_t kMode = 0644;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, kMode);
    // Replaces the pipe end that start put on target, so that stream stays empty in the result.
    if (fd < 0 || dup2(fd, target) != target) _exit(127);
    close(fd);
  });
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
    // The rights go first, so that the access checks below tell what the reduced user can reach.
    if (!drop_rights()) _exit(kCannotDropRights);
    if (access(KAVO_BINARY, X_OK) != 0 || access(KAVO_FAULT_BINARY, X_OK) != 0) {
      _exit(kCannotDropRights);
    }
  };
}

std::string shown_in_sjis(const std::string& name) {
  return name;
}
