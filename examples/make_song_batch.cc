// Writes a batch of varied songs into a folder, for comparing builds of kavo run by run:
//
//   make_song_batch COUNT FOLDER
//
// FOLDER, and the folders above it, are made when they do not exist yet.
//
// Song i is one of a cycle of kinds: MT-32 songs with their control files (in upper and in
// lower case), songs for the D-110 or another module, a song naming no control file, a
// missing, a short or a long control file, a short sequence, Japanese and invalid bytes in
// the title, blanks in the control-file name, and bytes after the last track. The same
// arguments always give the same files.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "song_maker.h"

namespace {

constexpr long kLargestCount = 9999;  // base names are S and four digits
constexpr std::size_t kShortSequence = 700;
constexpr std::size_t kShortImage = 300;
constexpr std::size_t kLongImageExtra = 123;
constexpr std::size_t kLargeSong = 70 * 1000;
constexpr std::size_t kTrailerBytes = 37;
constexpr std::size_t kBaseSize = 16;
constexpr int kKinds = 12;

std::string lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Writes song number's files into folder; false when a write fails.
bool write_song(const std::string& folder, long number) {
  char base_text[kBaseSize];
  std::snprintf(base_text, sizeof base_text, "S%04ld", number);
  const std::string base = base_text;
  SongSpec recipe;
  recipe.title = "BATCH SONG " + base;
  recipe.control_file_name = base + ".CM6";
  recipe.seed = static_cast<std::uint32_t>(number);
  recipe.track_body_bytes = 4 * static_cast<std::size_t>(number % 50);
  std::string sequence_name = base + ".RCP";
  std::string image_name = base + ".CM6";
  Bytes image = make_control_image(recipe.seed);
  bool with_image = true;
  Bytes sequence;
  switch (number % kKinds) {
    case 1:  // found whatever the case of the names
      sequence_name = lower(sequence_name);
      image_name = lower(image_name);
      break;
    case 2:
      recipe.control_file_name = base + ".110";
      with_image = false;
      break;
    case 3:
      recipe.control_file_name = base + ".D20";
      with_image = false;
      break;
    case 4:  // no name means MT32.CM6, written once for the batch
      recipe.control_file_name = "";
      with_image = false;
      break;
    case 5:
      with_image = false;
      break;
    case 6:
      image.resize(kShortImage);
      break;
    case 7:
      image.insert(image.end(), kLongImageExtra, 0x5A);
      break;
    case 8:  // 曲 (Shift-JIS), then a byte that starts no character
      recipe.title = "\x8b\xc8 " + base + "\xff";
      break;
    case 9:
      recipe.control_file_name = " " + base + " .CM6";
      break;
    default:
      break;
  }
  switch (number % kKinds) {
    case 10:
      sequence = make_sequence_of_size(recipe, kLargeSong);
      break;
    case 11:
      sequence = make_sequence(recipe);
      sequence.insert(sequence.end(), kTrailerBytes, 0xA5);
      break;
    default:
      sequence = make_sequence(recipe);
      break;
  }
  if (number % kKinds == 0 && number % (2 * kKinds) == 0) sequence.resize(kShortSequence);
  if (!write_song_file(folder + "/" + sequence_name, sequence)) return false;
  return !with_image || write_song_file(folder + "/" + image_name, image);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_song_batch COUNT FOLDER\n");
    return 2;
  }
  char* end = nullptr;
  const long count = std::strtol(argv[1], &end, 10);
  if (end == argv[1] || *end != '\0' || count < 1 || count > kLargestCount) {
    std::fprintf(stderr, "make_song_batch: COUNT is 1 to %ld\n", kLargestCount);
    return 2;
  }
  const std::string folder = argv[2];
  if (!make_song_folder(folder)) return 1;
  if (!write_song_file(folder + "/MT32.CM6", make_control_image(0))) return 1;
  for (long number = 1; number <= count; ++number) {
    if (!write_song(folder, number)) return 1;
  }
  return 0;
}
