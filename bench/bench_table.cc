#include "bench_table.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "bench_corpus.h"

namespace {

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
// its pages fall), well below the 900 KB by which the songs differ.
constexpr long kSizeIndependenceKib = 256;

constexpr double kBytesPerMb = 1000.0 * 1000.0;
constexpr double kKibPerMib = 1024.0;

std::string load_average() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return one.empty() ? "unknown" : one + " " + five + " " + fifteen;
}

double calls_per_song(const Row& row) {
  return row.system_calls < 0 ? -1 : static_cast<double>(row.system_calls) / row.songs;
}

const Row* find_row(const std::vector<Row>& rows, const std::string& name, long songs) {
  for (const Row& row : rows) {
    if (row.name == name && row.songs == songs) return &row;
  }
  return nullptr;
}

void print_verdict(bool met, const std::string& what) {
  std::printf("  %-6s %s\n", met ? "met" : "MISSED", what.c_str());
}

}  // namespace

void print_heading(int reps) {
  std::printf("Batch benchmark: %ld processors, load average %s\n", ::sysconf(_SC_NPROCESSORS_ONLN),
              load_average().c_str());
  std::printf(
      "Median of %d rounds after a warm-up, every case in turn, warm page cache, sync before\n"
      "each run; every output to a log file. cp is one 'cp -R IN/. OUT' of all input files.\n"
      "MB/s counts input bytes (sequences and control files). calls/song: the system calls of\n"
      "one more run under strace -c -f, divided by the songs.\n\n",
      reps);
  std::printf("%-20s %7s %9s %10s %8s %8s %10s %9s %8s\n", "case", "songs", "median s", "songs/s",
              "MB/s", "x cp", "calls/song", "peak MiB", "spread");
}

void print_corpus_line(long songs, long long bytes, double seconds) {
  std::printf("%-20s %7ld songs, %.0f MB, made in %.1f s\n", "(corpus)", songs, bytes / kBytesPerMb,
              seconds);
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

void print_targets(const std::vector<long>& sizes, const std::vector<Row>& rows, long memory_songs,
                   long small_peak, long large_peak) {
  char line[256];
  std::printf("\nTargets\n");
  for (const char* name : {"other-folder", "case-mismatch", "in-place"}) {
    const double target =
        std::strcmp(name, "in-place") == 0 ? kTargetInPlaceRatio : kTargetRatioToCopy;
    double worst = 0;
    bool stopped = false;
    for (long songs : sizes) {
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
    for (long songs : sizes) {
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
  const long smallest = sizes.front();
  const long largest = sizes.back();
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
                memory_songs, kSmallSongBytes / 1000, small_peak / kKibPerMib,
                kLargeSongBytes / 1000, large_peak / kKibPerMib);
  print_verdict(std::labs(large_peak - small_peak) <= kSizeIndependenceKib, line);
}

void print_closing() {
  std::printf("\nLoad average at the end: %s\n", load_average().c_str());
}
