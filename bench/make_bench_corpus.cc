// Makes the corpus of the batch benchmark: COUNT songs of the project's own generator, each a
// sequence with 18 well-formed track blocks that names its own 22,601-byte control image.
//
//   make_bench_corpus [--sizes MIN:MAX] COUNT FOLDER [LOWER_FOLDER]
//
// Song i is SNGnnnnn.RCP naming SNGnnnnn.CM6, of a size between MIN and MAX bytes (10,000
// to 200,000 unless given) picked from i, so every run makes the same corpus. With
// LOWER_FOLDER the same songs are written there once more under lower-case names
// (sngnnnnn.rcp, sngnnnnn.cm6), while the sequences still name their control files in upper
// case.
//
// Like the test helpers, this tool writes with the system directly: it sets up what the
// program under test then meets through its host layer.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "song_maker.h"

namespace {

constexpr std::size_t kDefaultSmallest = 10 * 1000;
constexpr std::size_t kDefaultLargest = 200 * 1000;
// Base names are SNG and five digits: 8.3 names for up to 99,999 songs.
constexpr long kLargestCount = 99999;
constexpr char kBaseFormat[] = "SNG%05ld";
constexpr char kTitleFormat[] = "KAVO BENCH SONG %05ld";
constexpr std::size_t kBaseSize = 16;
constexpr std::size_t kTitleSize = 32;
constexpr mode_t kFileMode = 0644;

// Knuth's multiplicative hash: 2^32 divided by the golden ratio.
constexpr std::uint32_t kSpreadFactor = 2654435761u;

// Spreads song numbers over the size range, so that neighbours differ.
std::size_t song_size(long number, std::size_t smallest, std::size_t largest) {
  const std::uint32_t spread = static_cast<std::uint32_t>(number) * kSpreadFactor;
  return smallest + spread % (largest - smallest + 1);
}

std::string lower_case(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Writes bytes to path, replacing it; false (reported on standard error) when the write or
// the close fails.
bool write_whole(const std::string& path, const Bytes& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kFileMode);
  if (fd < 0) {
    std::fprintf(stderr, "make_bench_corpus: %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  int error = 0;
  std::size_t done = 0;
  while (done < bytes.size() && error == 0) {
    const ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) error = errno;
    if (count == 0) error = ENOSPC;  // a write that stores nothing: the disk is full
    if (count > 0) done += static_cast<std::size_t>(count);
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    std::fprintf(stderr, "make_bench_corpus: %s: %s\n", path.c_str(), std::strerror(error));
    return false;
  }
  return true;
}

bool parse_sizes(const char* text, std::size_t* smallest, std::size_t* largest) {
  char* end = nullptr;
  const unsigned long low = std::strtoul(text, &end, 10);
  if (end == text || *end != ':') return false;
  const char* high_text = end + 1;
  const unsigned long high = std::strtoul(high_text, &end, 10);
  if (end == high_text || *end != '\0' || low == 0 || high < low) return false;
  *smallest = low;
  *largest = high;
  return true;
}

int usage() {
  std::fprintf(stderr, "usage: make_bench_corpus [--sizes MIN:MAX] COUNT FOLDER [LOWER_FOLDER]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t smallest = kDefaultSmallest;
  std::size_t largest = kDefaultLargest;
  int next = 1;
  if (next < argc && std::strcmp(argv[next], "--sizes") == 0) {
    if (next + 1 >= argc || !parse_sizes(argv[next + 1], &smallest, &largest)) return usage();
    next += 2;
  }
  if (argc - next < 2 || argc - next > 3) return usage();
  char* end = nullptr;
  const long count = std::strtol(argv[next], &end, 10);
  if (end == argv[next] || *end != '\0' || count < 1 || count > kLargestCount) return usage();
  const std::string folder = argv[next + 1];
  const std::string lower_folder = argc - next == 3 ? argv[next + 2] : "";

  for (long number = 1; number <= count; ++number) {
    char base[kBaseSize];
    char title[kTitleSize];
    std::snprintf(base, sizeof base, kBaseFormat, number);
    std::snprintf(title, sizeof title, kTitleFormat, number);
    SongSpec recipe;
    recipe.title = title;
    recipe.control_file_name = std::string(base) + ".CM6";
    recipe.seed = static_cast<std::uint32_t>(number);
    const Bytes sequence = make_sequence_of_size(recipe, song_size(number, smallest, largest));
    const Bytes image = make_control_image(recipe.seed);
    const std::string sequence_name = std::string(base) + ".RCP";
    const std::string image_name = recipe.control_file_name;
    if (!write_whole(folder + "/" + sequence_name, sequence) ||
        !write_whole(folder + "/" + image_name, image)) {
      return 1;
    }
    if (!lower_folder.empty() &&
        (!write_whole(lower_folder + "/" + lower_case(sequence_name), sequence) ||
         !write_whole(lower_folder + "/" + lower_case(image_name), image))) {
      return 1;
    }
  }
  return 0;
}
