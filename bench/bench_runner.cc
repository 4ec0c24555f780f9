// The batch benchmark: converts whole folders of generated songs with kavo and copies the
// same input files with cp, side by side, at several batch sizes, and prints the table of
// songs per second, MB per second, the ratio to cp, the system calls per song and the peak
// resident memory.
//
//   bench_runner --kavo PATH --maker PATH --work FOLDER [--sizes 1000,4000,16000] [--reps 7]
//                [--memory-songs 100] [--timeout 600] [--baseline PATH]
//
// Every case runs once to warm up, then --reps rounds run every case in turn, so that a
// change in the load of the machine falls on all cases alike; the table gives the median.
// Each run is one process, started with fork and exec and waited for with wait4, which gives
// its wall time and its maximum resident set size. Before every run its folders are laid
// out anew and sync(2) writes out what the preparation left dirty, so no run pays for the
// writes of the one before; the page cache is not dropped (that needs root), so every run
// reads warm. Standard output and standard error of each run go to a log file beside the
// songs, never to a terminal. A run that takes longer than --timeout seconds is stopped, and
// its case is not run again at that size. With --baseline, a second kavo binary (an older
// build, say) runs the same conversions in the same rounds. After the rounds, every case runs
// once more under strace -c -f (not timed), which counts its system calls.
//
// Like the test helpers, this tool uses the system directly: it measures the program as a
// user runs it, from outside.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// ---- What is measured ----

// The targets: a batch from another folder within this factor of the time of cp, a batch in
// place within the second, no more system calls per song than cp, the time per song at the
// largest batch within this factor of that at the smallest, and the peak resident memory
// at the largest batch below this bound.
constexpr double kTargetRatioToCopy = 1.1;
constexpr double kTargetInPlaceRatio = 0.3;
constexpr double kTargetGrowth = 1.2;
constexpr long kTargetPeakKib = 8 * 1024;
// Peak memory that songs of two sizes may differ by and still count as independent of the
// size: above the few tens of KiB by which the peak of one run differs from the next (where
// its pages fall), well below the 900 KB by which the songs differ. Each size runs this
// many times, the largest peak counting.
constexpr long kSizeIndependenceKib = 256;
constexpr int kSizeRuns = 3;

constexpr std::size_t kControlImageBytes = 22601;
// Sizes of the songs of the memory check: both fill every stream buffer (64 KiB; a smaller
// file leaves part of a buffer untouched, which shows as less resident memory), and the
// second is five times the largest song of the corpus, near the largest that 18 track
// blocks can hold.
constexpr long kSmallSongBytes = 100 * 1000;
constexpr long kLargeSongBytes = 1000 * 1000;
// Mean bytes of one song of the corpus (sequence of 10 to 200 KB and its control file), and
// the disk that one batch takes at most as a multiple of its corpus: the corpus, its
// lower-case twin, the in-place copy with its new control files and one output folder.
constexpr double kMeanSongBytes = (10 * 1000 + 200 * 1000) / 2.0 + kControlImageBytes;
constexpr double kDiskPerCorpus = 4.6;

// Rows of the baseline binary begin with this.
constexpr char kBaselinePrefix[] = "base ";

constexpr double kBytesPerMb = 1000.0 * 1000.0;
constexpr double kKibPerMib = 1024.0;

struct Options {
  std::string kavo;
  std::string maker;
  std::string work;
  std::string baseline;  // a second kavo binary measured beside the first, when given
  std::vector<long> sizes{1000, 4000, 16000};
  int reps = 7;
  long memory_songs = 100;
  unsigned timeout_seconds = 600;
};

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

std::string log_path;  // standard output and standard error of every run

double now_seconds() {
  struct timespec time;
  ::clock_gettime(CLOCK_MONOTONIC, &time);
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

// ---- Runs ----

volatile sig_atomic_t running_child = 0;  // the process that a timeout stops
volatile sig_atomic_t child_timed_out = 0;

void stop_child(int) {
  if (running_child > 0) ::kill(static_cast<pid_t>(running_child), SIGKILL);
  child_timed_out = 1;
}

// Runs argv (searched in PATH) in folder cwd, its output appended to the log; stops it after
// timeout_seconds (0: never).
RunResult run(const std::vector<std::string>& argv, const std::string& cwd,
              unsigned timeout_seconds = 0) {
  std::vector<char*> arguments;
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
    const int output = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (input < 0 || output < 0 || ::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 ||
        ::dup2(output, 2) < 0 || ::chdir(cwd.c_str()) != 0) {
      ::_exit(127);
    }
    ::execvp(arguments[0], arguments.data());
    ::_exit(127);
  }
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
  if (waited != child) return result;
  result.max_rss_kib = usage.ru_maxrss;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool run_quietly(const std::vector<std::string>& argv, const std::string& cwd = ".") {
  const RunResult result = run(argv, cwd);
  if (result.status == 0) return true;
  std::fprintf(stderr, "bench_runner: '%s' failed (status %d); see %s\n", argv[0].c_str(),
               result.status, log_path.c_str());
  return false;
}

bool remove_tree(const std::string& path) {
  return run_quietly({"rm", "-rf", "--", path});
}

bool make_folder(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) == 0) return true;
  std::fprintf(stderr, "bench_runner: mkdir %s: %s\n", path.c_str(), std::strerror(errno));
  return false;
}

// Regular files of a folder and their bytes.
struct FolderTotal {
  long files = 0;
  long long bytes = 0;
};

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

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string load_average() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return one.empty() ? "unknown" : one + " " + five + " " + fifteen;
}

// ---- The cases ----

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

bool prepare(const Case& test) {
  if (!remove_tree(test.fresh_folder)) return false;
  if (!test.copy_from.empty()) {
    if (!run_quietly({"cp", "-R", "--", test.copy_from, test.fresh_folder})) return false;
  } else if (!make_folder(test.fresh_folder)) {
    return false;
  }
  ::sync();
  return true;
}

// Lays out the folders of a case, runs it and checks what it left; false when the run failed
// or left other files than expected. A run stopped at the timeout counts as done.
bool run_case(const Case& test, long songs, unsigned timeout_seconds, RunResult* result) {
  if (!prepare(test)) return false;
  *result = run(test.argv, test.cwd, timeout_seconds);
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

// Runs every case once to warm up, then reps rounds of every case in turn; appends one row
// per case. A case that meets the timeout is not run again.
bool measure_cases(const std::vector<Case>& cases, long songs, int reps, unsigned timeout_seconds,
                   std::vector<Row>* rows) {
  std::vector<std::vector<double>> times(cases.size());
  std::vector<Row> measured(cases.size());
  for (int round = 0; round <= reps; ++round) {
    for (std::size_t c = 0; c < cases.size(); ++c) {
      if (measured[c].timed_out) continue;
      RunResult result;
      if (!run_case(cases[c], songs, timeout_seconds, &result)) return false;
      measured[c].timed_out = result.timed_out;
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
    row.spread = (*extremes.second - *extremes.first) / row.median_seconds;
    rows->push_back(row);
  }
  return true;
}

// The system calls of one run of a case, counted by strace -c -f; -1 when they cannot be.
long count_system_calls(const Case& test, const std::string& work) {
  const std::string summary = work + "/strace-summary";
  std::vector<std::string> argv{"strace", "-c", "-f", "-o", summary, "--"};
  argv.insert(argv.end(), test.argv.begin(), test.argv.end());
  if (!prepare(test) || run(argv, test.cwd).status != 0) return -1;
  // The last line: "100.00 SECONDS USECS/CALL CALLS [ERRORS] total".
  std::ifstream file(summary);
  std::string line;
  std::string last;
  while (std::getline(file, line)) {
    if (line.find("total") != std::string::npos) last = line;
  }
  std::istringstream fields(last);
  std::string percent, seconds, per_call;
  long calls = -1;
  fields >> percent >> seconds >> per_call >> calls;
  return fields ? calls : -1;
}

// Makes count songs into folder (and their lower-case twins into lower_folder when given).
bool make_corpus(const Options& options, long count, const std::string& folder,
                 const std::string& lower_folder, const std::string& sizes = "") {
  if (!make_folder(folder)) return false;
  if (!lower_folder.empty() && !make_folder(lower_folder)) return false;
  std::vector<std::string> argv{options.maker};
  if (!sizes.empty()) {
    argv.push_back("--sizes");
    argv.push_back(sizes);
  }
  argv.push_back(std::to_string(count));
  argv.push_back(folder);
  if (!lower_folder.empty()) argv.push_back(lower_folder);
  return run_quietly(argv);
}

double calls_per_song(const Row& row) {
  return row.system_calls < 0 ? -1 : static_cast<double>(row.system_calls) / row.songs;
}

void print_row(const Row& row, double copy_seconds, long long input_bytes) {
  // A stopped run gives bounds: at least this long, at most this fast.
  const char* more = row.timed_out ? ">" : " ";
  const char* less = row.timed_out ? "<" : " ";
  std::printf("%-20s %7ld %s%8.3f %s%9.0f %s%7.0f %s%7.2f %10.1f %9.2f %7.1f%%\n", row.name.c_str(),
              row.songs, more, row.median_seconds, less, row.songs / row.median_seconds, less,
              input_bytes / kBytesPerMb / row.median_seconds, more,
              row.median_seconds / copy_seconds, calls_per_song(row), row.peak_kib / kKibPerMib,
              row.spread * 100);
  std::fflush(stdout);
}

// The three conversions with one kavo binary; their names carry prefix.
void add_conversions(const std::string& kavo, const std::string& prefix, const std::string& batch,
                     const FolderTotal& corpus, long songs, std::vector<Case>* cases) {
  const std::string out = batch + "/OUT";
  const std::string place = batch + "/PLACE";
  const FolderTotal with_controls{
      corpus.files + songs, corpus.bytes + songs * static_cast<long long>(kControlImageBytes)};
  cases->push_back({prefix + "other-folder", {kavo, "../IN/*"}, out, out, "", corpus});
  cases->push_back({prefix + "in-place", {kavo, "*"}, place, place, batch + "/IN", with_controls});
  cases->push_back({prefix + "case-mismatch", {kavo, "../lower/*"}, out, out, "", corpus});
}

// Measures the cases at one batch size; appends their rows.
bool measure_batch(const Options& options, long songs, std::vector<Row>* rows) {
  const std::string batch = options.work + "/batch-" + std::to_string(songs);
  if (!make_folder(batch)) return false;
  // Upper-case folder names: kavo upper-cases its pattern, so these are found as given.
  const std::string input = batch + "/IN";
  const std::string lower = batch + "/lower";
  const double start = now_seconds();
  if (!make_corpus(options, songs, input, lower)) return false;
  const FolderTotal corpus = folder_total(input);
  std::printf("%-20s %7ld songs, %.0f MB, made in %.1f s\n", "(corpus)", songs,
              corpus.bytes / kBytesPerMb, now_seconds() - start);

  const std::string out = batch + "/OUT";
  std::vector<Case> cases = {{"cp", {"cp", "-R", "--", "../IN/.", "."}, out, out, "", corpus}};
  add_conversions(options.kavo, "", batch, corpus, songs, &cases);
  if (!options.baseline.empty()) {
    add_conversions(options.baseline, kBaselinePrefix, batch, corpus, songs, &cases);
  }
  const std::size_t first = rows->size();
  if (!measure_cases(cases, songs, options.reps, options.timeout_seconds, rows)) return false;
  for (std::size_t c = 0; c < cases.size(); ++c) {
    (*rows)[first + c].system_calls = count_system_calls(cases[c], options.work);
  }
  const double copy_seconds = (*rows)[first].median_seconds;
  for (std::size_t r = first; r < rows->size(); ++r) {
    print_row((*rows)[r], copy_seconds, corpus.bytes);
  }
  return remove_tree(batch);
}

// Peak memory of a batch of songs that are all of one size.
bool measure_song_size(const Options& options, long bytes, long* peak_kib) {
  const std::string batch = options.work + "/size-" + std::to_string(bytes);
  const std::string input = batch + "/IN";
  const std::string out = batch + "/OUT";
  const std::string sizes = std::to_string(bytes) + ":" + std::to_string(bytes);
  if (!make_folder(batch) || !make_corpus(options, options.memory_songs, input, "", sizes)) {
    return false;
  }
  const FolderTotal corpus = folder_total(input);
  std::vector<Row> rows;
  if (!measure_cases({{"other-folder", {options.kavo, "../IN/*"}, out, out, "", corpus}},
                     options.memory_songs, kSizeRuns, options.timeout_seconds, &rows)) {
    return false;
  }
  *peak_kib = rows.front().peak_kib;
  return remove_tree(batch);
}

// ---- The verdict ----

const Row* find_row(const std::vector<Row>& rows, const std::string& name, long songs) {
  for (const Row& row : rows) {
    if (row.name == name && row.songs == songs) return &row;
  }
  return nullptr;
}

void print_verdict(bool met, const std::string& what) {
  std::printf("  %-6s %s\n", met ? "met" : "MISSED", what.c_str());
}

void print_targets(const Options& options, const std::vector<Row>& rows, long small_peak,
                   long large_peak) {
  char line[256];
  std::printf("\nTargets\n");
  for (const char* name : {"other-folder", "case-mismatch", "in-place"}) {
    const double target =
        std::strcmp(name, "in-place") == 0 ? kTargetInPlaceRatio : kTargetRatioToCopy;
    double worst = 0;
    bool stopped = false;
    for (long songs : options.sizes) {
      const Row* row = find_row(rows, name, songs);
      const Row* copy = find_row(rows, "cp", songs);
      worst = std::max(worst, row->median_seconds / copy->median_seconds);
      stopped = stopped || row->timed_out;
    }
    std::snprintf(line, sizeof line, "%s within %.1f x cp at every size (worst %s%.2f)", name,
                  target, stopped ? ">" : "", worst);
    print_verdict(!stopped && worst <= target, line);
  }
  for (const char* name : {"other-folder", "case-mismatch", "in-place"}) {
    double worst = 0;
    bool counted = true;
    for (long songs : options.sizes) {
      const Row* row = find_row(rows, name, songs);
      const Row* copy = find_row(rows, "cp", songs);
      counted = counted && row->system_calls >= 0 && copy->system_calls >= 0;
      if (counted) worst = std::max(worst, calls_per_song(*row) - calls_per_song(*copy));
    }
    std::snprintf(line, sizeof line,
                  "%s system calls per song at most those of cp at every size (worst %+.1f)", name,
                  worst);
    print_verdict(counted && worst <= 0, line);
  }
  const long smallest = options.sizes.front();
  const long largest = options.sizes.back();
  for (const char* name : {"other-folder", "in-place", "case-mismatch"}) {
    const Row* small = find_row(rows, name, smallest);
    const Row* large = find_row(rows, name, largest);
    const double growth = (large->median_seconds / largest) / (small->median_seconds / smallest);
    const bool stopped = small->timed_out || large->timed_out;
    std::snprintf(line, sizeof line, "%s time per song at %ld within %.1f x that at %ld (%s%.2f)",
                  name, largest, kTargetGrowth, smallest, stopped ? "~" : "", growth);
    print_verdict(!stopped && growth <= kTargetGrowth, line);
  }
  long peak = 0;
  for (const Row& row : rows) {
    const bool baseline = row.name.compare(0, std::strlen(kBaselinePrefix), kBaselinePrefix) == 0;
    if (row.songs == largest && row.name != "cp" && !baseline) {
      peak = std::max(peak, row.peak_kib);
    }
  }
  std::snprintf(line, sizeof line, "peak RSS of kavo at %ld songs below %.0f MiB (%.2f MiB)",
                largest, kTargetPeakKib / kKibPerMib, peak / kKibPerMib);
  print_verdict(peak < kTargetPeakKib, line);
  std::snprintf(line, sizeof line,
                "peak RSS independent of the song size (%ld songs of %ld KB: %.2f MiB, of %ld "
                "KB: %.2f MiB)",
                options.memory_songs, kSmallSongBytes / 1000, small_peak / kKibPerMib,
                kLargeSongBytes / 1000, large_peak / kKibPerMib);
  print_verdict(std::labs(large_peak - small_peak) <= kSizeIndependenceKib, line);
}

// ---- Options ----

bool parse_sizes(const char* text, std::vector<long>* sizes) {
  sizes->clear();
  std::stringstream stream(text);
  std::string item;
  while (std::getline(stream, item, ',')) {
    char* end = nullptr;
    const long value = std::strtol(item.c_str(), &end, 10);
    if (end == item.c_str() || *end != '\0' || value < 1) return false;
    sizes->push_back(value);
  }
  std::sort(sizes->begin(), sizes->end());
  return !sizes->empty();
}

bool parse_options(int argc, char** argv, Options* options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const char* value = argv[i + 1];
    if (name == "--kavo") {
      options->kavo = value;
    } else if (name == "--maker") {
      options->maker = value;
    } else if (name == "--work") {
      options->work = value;
    } else if (name == "--baseline") {
      options->baseline = value;
    } else if (name == "--sizes") {
      if (!parse_sizes(value, &options->sizes)) return false;
    } else if (name == "--reps") {
      options->reps = std::atoi(value);
    } else if (name == "--memory-songs") {
      options->memory_songs = std::atol(value);
    } else if (name == "--timeout") {
      options->timeout_seconds = static_cast<unsigned>(std::atol(value));
    } else {
      return false;
    }
  }
  return argc % 2 == 1 && !options->kavo.empty() && !options->maker.empty() &&
         !options->work.empty() && options->reps >= 1 && options->memory_songs >= 1 &&
         options->timeout_seconds >= 1;
}

// The absolute form of an existing path, so that runs in other folders find it.
std::string absolute(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string result(real);
  std::free(real);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse_options(argc, argv, &options)) {
    std::fprintf(stderr,
                 "usage: bench_runner --kavo PATH --maker PATH --work FOLDER "
                 "[--sizes 1000,4000,16000] [--reps 7] [--memory-songs 100] [--timeout 600] "
                 "[--baseline PATH]\n");
    return 2;
  }
  if (::mkdir(options.work.c_str(), 0755) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "bench_runner: mkdir %s: %s\n", options.work.c_str(),
                 std::strerror(errno));
    return 1;
  }
  options.kavo = absolute(options.kavo);
  options.maker = absolute(options.maker);
  if (!options.baseline.empty()) options.baseline = absolute(options.baseline);
  options.work = absolute(options.work);
  log_path = options.work + "/runs.log";

  struct sigaction on_alarm = {};
  on_alarm.sa_handler = stop_child;
  ::sigaction(SIGALRM, &on_alarm, nullptr);

  struct statvfs disk;
  const double needed = options.sizes.back() * kMeanSongBytes * kDiskPerCorpus;
  if (::statvfs(options.work.c_str(), &disk) == 0) {
    const double available = static_cast<double>(disk.f_bavail) * disk.f_frsize;
    if (available < needed) {
      std::fprintf(stderr, "bench_runner: %s has %.1f GB free; %ld songs need about %.1f GB\n",
                   options.work.c_str(), available / 1e9, options.sizes.back(), needed / 1e9);
      return 1;
    }
  }

  std::printf("Batch benchmark: %ld processors, load average %s\n", ::sysconf(_SC_NPROCESSORS_ONLN),
              load_average().c_str());
  std::printf(
      "Median of %d rounds after a warm-up, every case in turn, warm page cache, sync before\n"
      "each run; every output to a log file. cp is one 'cp -R IN/. OUT' of all input files.\n"
      "MB/s counts input bytes (sequences and control files). calls/song: the system calls of\n"
      "one more run under strace -c -f, divided by the songs.\n\n",
      options.reps);
  std::printf("%-20s %7s %9s %10s %8s %8s %10s %9s %8s\n", "case", "songs", "median s", "songs/s",
              "MB/s", "x cp", "calls/song", "peak MiB", "spread");
  std::vector<Row> rows;
  for (long songs : options.sizes) {
    if (!measure_batch(options, songs, &rows)) return 1;
  }
  long small_peak = 0;
  long large_peak = 0;
  if (!measure_song_size(options, kSmallSongBytes, &small_peak) ||
      !measure_song_size(options, kLargeSongBytes, &large_peak)) {
    return 1;
  }
  print_targets(options, rows, small_peak, large_peak);
  std::printf("\nLoad average at the end: %s\n", load_average().c_str());
  return 0;
}
