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
#include <cctype>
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
    if (!write_song_file(folder + "/" + sequence_name, sequence) ||
        !write_song_file(folder + "/" + image_name, image)) {
      return 1;
    }
    if (!lower_folder.empty() &&
        (!write_song_file(lower_folder + "/" + lower_case(sequence_name), sequence) ||
         !write_song_file(lower_folder + "/" + lower_case(image_name), image))) {
      return 1;
    }
  }
  return 0;
}
