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
// This file holds the options and the cases of each batch; the songs are made in
// bench_corpus.cc, the runs timed in bench_runs.cc, the system calls counted in
// bench_strace.cc and the table printed in bench_table.cc.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "bench_corpus.h"
#include "bench_runs.h"
#include "bench_strace.h"
#include "bench_table.h"

namespace {

// Each size of the memory check runs this many times, the largest peak counting.
constexpr int kSizeRuns = 3;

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

// ---- The cases ----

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
  if (!make_corpus(options.maker, songs, input, lower)) return false;
  const FolderTotal corpus = folder_total(input);
  print_corpus_line(songs, corpus.bytes, now_seconds() - start);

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
  if (!make_folder(batch) || !make_corpus(options.maker, options.memory_songs, input, "", sizes)) {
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
  set_runs_log(options.work + "/runs.log");
  install_timeout_handler();
  if (!corpus_fits(options.work, options.sizes.back())) return 1;

  print_heading(options.reps);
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
  print_targets(options.sizes, rows, options.memory_songs, small_peak, large_peak);
  print_closing();
  return 0;
}
