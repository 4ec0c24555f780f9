#include "bench_corpus.h"

#include <sys/statvfs.h>

#include <cstdio>
#include <vector>

#include "bench_runs.h"

namespace {

// Mean bytes of one song of the corpus (sequence of 10 to 200 KB and its control file), and
// the disk that one batch takes at most as a multiple of its corpus: the corpus, its
// lower-case twin, the in-place copy with its new control files and one output folder.
constexpr double kMeanSongBytes = (10 * 1000 + 200 * 1000) / 2.0 + kControlImageBytes;
constexpr double kDiskPerCorpus = 4.6;

}  // namespace

bool make_corpus(const std::string& maker, long count, const std::string& folder,
                 const std::string& lower_folder, const std::string& sizes) {
  if (!make_folder(folder)) return false;
  if (!lower_folder.empty() && !make_folder(lower_folder)) return false;
  std::vector<std::string> argv{maker};
  if (!sizes.empty()) {
    argv.push_back("--sizes");
    argv.push_back(sizes);
  }
  argv.push_back(std::to_string(count));
  argv.push_back(folder);
  if (!lower_folder.empty()) argv.push_back(lower_folder);
  return run_quietly(argv);
}

bool corpus_fits(const std::string& work, long largest_batch) {
  struct statvfs disk;
  const double needed = largest_batch * kMeanSongBytes * kDiskPerCorpus;
  if (::statvfs(work.c_str(), &disk) != 0) return true;
  const double available = static_cast<double>(disk.f_bavail) * disk.f_frsize;
  if (available >= needed) return true;
  std::fprintf(stderr, "bench_runner: %s has %.1f GB free; %ld songs need about %.1f GB\n",
               work.c_str(), available / 1e9, largest_batch, needed / 1e9);
  return false;
}
