// Like the test helpers, the runs use the system directly: they measure the program as a user
// runs it, from outside.
#include "bench_runs.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

std::string log_path;  // standard output and standard error of every run

volatile sig_atomic_t running_child = 0;  // the process that a timeout stops
volatile sig_atomic_t child_timed_out = 0;

// Signal handler, so it only calls kill and sets a flag, both safe at that point. The test for a
// positive pid matters: kill with 0 would hit the runner's own process group.
void stop_child(int) {
  if (running_child > 0) ::kill(static_cast<pid_t>(running_child), SIGKILL);
  child_timed_out = 1;
}

// Takes a copy, so sorting leaves the caller's order alone. An even count averages the middle
// pair: 1, 2, 4, 9 gives 3. The list must not be empty.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Lays out the folders of a case, runs it and checks what it left; false when the run failed
// or left other files than expected. A run stopped at the timeout counts as done.
bool run_case(const Case& test, long songs, unsigned timeout_seconds, RunResult* result) {
  if (!prepare(test)) return false;
  *result = run(test.argv, test.cwd, timeout_seconds);
  // A killed run leaves its output half written, so the check of files and bytes is skipped.
  if (result->timed_out) return true;
  const FolderTotal left = folder_total(test.fresh_folder);
  if (result->status == 0 && left.files == test.expected.files &&
      left.bytes == test.expected.bytes) {
    return true;
  }
  std::fprintf(stderr,
               "bench_runner: %s of %ld songs: status %d, left %ld files of %lld bytes, "
               "expected %ld files of %lld bytes; see %s\n",
               test.name.c_str(), songs, result->status, left.files, left.bytes,
               test.expected.files, test.expected.bytes, log_path.c_str());
  return false;
}

}  // namespace

void set_runs_log(const std::string& path) {
  log_path = path;
}

void install_timeout_handler() {
  struct sigaction on_alarm = {};
  // No SA_RESTART is set, so the alarm makes wait4 return with EINTR; the loop in run then waits
  // again and reaps the killed child.
  on_alarm.sa_handler = stop_child;
  ::sigaction(SIGALRM, &on_alarm, nullptr);
}

double now_seconds() {
  // The monotonic clock keeps a change of the system time out of the measured intervals.
  struct timespec time;
  ::clock_gettime(CLOCK_MONOTONIC, &time);
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

RunResult run(const std::vector<std::string>& argv, const std::string& cwd,
              unsigned timeout_seconds) {
  std::vector<char*> arguments;
  // The pointers refer to the strings of argv, which outlive the call; execvp needs the null entry
  // that follows.
  for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  RunResult result;
  const double start = now_seconds();
  const pid_t child = ::fork();
  if (child < 0) {
    std::perror("bench_runner: fork");
    return result;
  }
  if (child == 0) {
    const int input = ::open("/dev/null", O_RDONLY);
    // Opened before chdir, so a relative log path still means the runner's folder. Any failure up
    // to and including exec ends the child with 127, through _exit so that stdio buffers inherited
    // from the runner are not flushed twice.
    const int output = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (input < 0 || output < 0 || ::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 ||
        ::dup2(output, 2) < 0 || ::chdir(cwd.c_str()) != 0) {
      ::_exit(127);
    }
    ::execvp(arguments[0], arguments.data());
    ::_exit(127);
  }
  // Pid and flag are set before the alarm starts, so the handler finds the right process and its
  // mark is not wiped afterwards.
  running_child = child;
  child_timed_out = 0;
  ::alarm(timeout_seconds);
  int status = 0;
  struct rusage usage;
  pid_t waited;
  do {
    waited = ::wait4(child, &status, 0, &usage);
  } while (waited < 0 && errno == EINTR);
  ::alarm(0);
  running_child = 0;
  result.seconds = now_seconds() - start;
  result.timed_out = child_timed_out != 0;
  // Without a reaped child, usage and status hold nothing to read, and the result keeps status -1.
  if (waited != child) return result;
  result.max_rss_kib = usage.ru_maxrss;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool run_quietly(const std::vector<std::string>& argv, const std::string& cwd) {
  const RunResult result = run(argv, cwd);
  if (result.status == 0) return true;
  std::fprintf(stderr, "bench_runner: '%s' failed (status %d); see %s\n", argv[0].c_str(),
               result.status, log_path.c_str());
  return false;
}

bool remove_tree(const std::string& path) {
  return run_quietly({"rm", "-rf", "--", path});
}

// An existing folder is an error too, so callers remove it first or use a new name.
bool make_folder(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) == 0) return true;
  std::fprintf(stderr, "bench_runner: mkdir %s: %s\n", path.c_str(), std::strerror(errno));
  return false;
}

// Counts one level only: subfolders are neither entered nor counted. A folder that cannot be
// opened gives zeros.
FolderTotal folder_total(const std::string& folder) {
  FolderTotal total;
  DIR* directory = ::opendir(folder.c_str());
  if (directory == nullptr) return total;
  while (const struct dirent* entry = ::readdir(directory)) {
    struct stat status;
    const std::string path = folder + "/" + entry->d_name;
    if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
      ++total.files;
      total.bytes += status.st_size;
    }
  }
  ::closedir(directory);
  return total;
}

bool prepare(const Case& test) {
  // Removal must come first: cp -R into an existing folder would put the copy inside it, and
  // make_folder would fail.
  if (!remove_tree(test.fresh_folder)) return false;
  if (!test.copy_from.empty()) {
    if (!run_quietly({"cp", "-R", "--", test.copy_from, test.fresh_folder})) return false;
  } else if (!make_folder(test.fresh_folder)) {
    return false;
  }
  ::sync();
  return true;
}

bool measure_cases(const std::vector<Case>& cases, long songs, int reps, unsigned timeout_seconds,
                   std::vector<Row>* rows) {
  std::vector<std::vector<double>> times(cases.size());
  std::vector<Row> measured(cases.size());
  // Runs reps + 1 rounds, round 0 being the warm-up; reps must be at least 1 so that every case
  // has a time.
  for (int round = 0; round <= reps; ++round) {
    for (std::size_t c = 0; c < cases.size(); ++c) {
      if (measured[c].timed_out) continue;
      RunResult result;
      if (!run_case(cases[c], songs, timeout_seconds, &result)) return false;
      measured[c].timed_out = result.timed_out;
      // A warm-up that timed out is kept, as it is the only time its case will get.
      if (round == 0 && !result.timed_out) continue;  // the warm-up
      times[c].push_back(result.timed_out ? timeout_seconds : result.seconds);
      measured[c].peak_kib = std::max(measured[c].peak_kib, result.max_rss_kib);
    }
  }
  for (std::size_t c = 0; c < cases.size(); ++c) {
    Row& row = measured[c];
    row.name = cases[c].name;
    row.songs = songs;
    row.median_seconds = median(times[c]);
    const auto extremes = std::minmax_element(times[c].begin(), times[c].end());
    // Times of 2.0, 2.0 and 2.5 s give 0.5 / 2.0 = 0.25.
    row.spread = (*extremes.second - *extremes.first) / row.median_seconds;
    // Rows follow the order of cases, which measure_batch relies on when it fills in system calls
    // by index.
    rows->push_back(row);
  }
  return true;
}
