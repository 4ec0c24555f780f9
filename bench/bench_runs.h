// The runs of the batch benchmark: one process per run, started with fork and exec and waited
// for with wait4, which gives its wall time and its maximum resident set size; the cases, each
// with the folders laid out anew before its run and the files it must leave; the rounds that
// run every case in turn and give one row of figures per case.
#ifndef KAVO_BENCH_BENCH_RUNS_H_
#define KAVO_BENCH_BENCH_RUNS_H_

#include <string>
#include <vector>

struct RunResult {
  double seconds = 0;
  long max_rss_kib = 0;
  int status = -1;  // exit status, or -1 when the process did not exit normally
  bool timed_out = false;
};

// The figures of one case at one batch size.
struct Row {
  std::string name;
  long songs = 0;
  double median_seconds = 0;
  double spread = 0;  // (slowest - fastest) / median
  long peak_kib = 0;
  bool timed_out = false;  // then median_seconds is the timeout: a bound, not a figure
  long system_calls = -1;  // of the whole run under strace; -1 when not counted
};

// Regular files of a folder and their bytes.
struct FolderTotal {
  long files = 0;
  long long bytes = 0;
};

// One case: how its folders are laid out before a run, what runs where, and what the run
// must leave behind.
struct Case {
  std::string name;
  std::vector<std::string> argv;
  std::string cwd;
  std::string fresh_folder;  // emptied before each run
  std::string copy_from;     // when set, fresh_folder is made as a copy of this folder
  FolderTotal expected;
};

// The file that receives standard output and standard error of every run, never a terminal.
void set_runs_log(const std::string& path);
// Lets a timeout stop the running process (SIGALRM); called once before the first run.
void install_timeout_handler();

double now_seconds();

// Runs argv (searched in PATH) in folder cwd, its output appended to the log; stops it after
// timeout_seconds (0: never).
RunResult run(const std::vector<std::string>& argv, const std::string& cwd,
              unsigned timeout_seconds = 0);
// Runs argv and tells on standard error when it fails.
bool run_quietly(const std::vector<std::string>& argv, const std::string& cwd = ".");

bool remove_tree(const std::string& path);
bool make_folder(const std::string& path);
FolderTotal folder_total(const std::string& folder);

// Lays out the folders of a case anew and writes out (sync) what that left dirty, so that no
// run pays for the writes of the one before.
bool prepare(const Case& test);

// Runs every case once to warm up, then reps rounds of every case in turn; appends one row
// per case. A case that meets the timeout is not run again.
bool measure_cases(const std::vector<Case>& cases, long songs, int reps, unsigned timeout_seconds,
                   std::vector<Row>* rows);

#endif  // KAVO_BENCH_BENCH_RUNS_H_
