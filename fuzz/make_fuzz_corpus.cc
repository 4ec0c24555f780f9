// Writes the seed corpora of the fuzz targets into the folder given as the argument, one
// subfolder per target (control, sequence, table, path; they must exist). The seeds are
// small songs of the project's own generator, cut, renamed and bent towards the edges that
// the conversions care about, the printed built-in tables with a hand-made table text, and
// a few paths and patterns. Inputs that once crashed a target are kept beside the seeds
// under names of their own and are not written here.
#include <cstring>
#include <string>

#include "base/diagnostics.h"
#include "base/output_charset.h"
#include "base/texts.h"
#include "control/control_conversion.h"
#include "control/control_image.h"
#include "driver/driver.h"
#include "host/host.h"
#include "host/host_testing.h"
#include "sequence/file_copy.h"
#include "sequence/sequence_conversion.h"
#include "sequence/sequence_header.h"
#include "sequence/sequence_listing.h"
#include "song_maker.h"
#include "tables/conversion_tables.h"
#include "tables/table_text.h"
#include "util/path.h"
#include "util/text.h"

namespace {

constexpr unsigned char kAllOnes = 0xFF;
constexpr std::size_t kOverlongExtra = 49;                      // bytes beyond a whole image
constexpr std::size_t kShortHeadBytes = 1000;                   // a head cut short
constexpr std::size_t kShortTailBytes = kControlHeadSize + 80;  // a tail cut short
constexpr std::size_t kShortSequenceBytes = 600;                // less than a header
constexpr std::size_t kTruncatedSequenceBytes = 2000;           // ends inside a track block
constexpr std::size_t kSmallTrackBody = 8;
constexpr unsigned char kOddTrackSize = 13;  // no multiple of 4: the copy runs past the block
constexpr char kTrailingBytes[] = "bytes after the last track";
constexpr int kBareValueLines = kTableValueLines;
constexpr int kExitUsage = 2;

bool write_seed(const std::string& folder, const char* name, const Bytes& bytes) {
  std::string path = folder + "/" + name;
  HostStreamPtr file = host_stream_open(path.c_str(), HOST_OPEN_WRITE);
  bool written = file && host_stream_write(file.get(), bytes.data(), bytes.size()) == bytes.size();
  if (file && !host_stream_close(file)) written = false;
  if (!written) host_console_printf(HOST_STDERR, "cannot write %s\n", path.c_str());
  return written;
}

bool write_seed(const std::string& folder, const char* name, const std::string& text) {
  return write_seed(folder, name, Bytes(text.begin(), text.end()));
}

Bytes cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

// A seed song of small track blocks naming control_file_name.
Bytes corpus_song(const char* control_file_name) {
  SongSpec recipe;
  recipe.control_file_name = control_file_name;
  recipe.track_body_bytes = kSmallTrackBody;
  return make_sequence(recipe);
}

bool write_control_seeds(const std::string& folder) {
  Bytes example = make_control_image(example_song_spec().seed);
  // Every field at its largest, behind the header of an MT-32 image so that it is converted.
  Bytes all_ones(kControlImageSize + kOverlongExtra, kAllOnes);
  std::copy(example.begin(), example.begin() + kControlCheckedSize, all_ones.begin());
  // A text where an image should be: refused.
  const std::string text = "# KAVO\n\nNot a control image.\n";
  return write_seed(folder, "empty", Bytes()) && write_seed(folder, "example.cm6", example) &&
         write_seed(folder, "all-ones-overlong.cm6", all_ones) &&
         write_seed(folder, "text.cm6", Bytes(text.begin(), text.end())) &&
         write_seed(folder, "short-head.cm6", cut(example, kShortHeadBytes)) &&
         write_seed(folder, "short-tail.cm6", cut(example, kShortTailBytes));
}

bool write_sequence_seeds(const std::string& folder) {
  Bytes example = make_sequence(example_song_spec());
  Bytes marked = corpus_song("");
  std::string marker = std::string("MT32.") + target_extension;
  std::memcpy(marked.data() + kMarkerOffset, marker.c_str(), marker.size() + 1);
  // The last block's size is no multiple of 4, and bytes follow the blocks.
  Bytes odd = corpus_song("ODD.CM6");
  std::size_t last_block = odd.size() - (kTrackSizeBytes + kTrackWordBytes + kSmallTrackBody);
  odd[last_block] = kOddTrackSize;
  odd[last_block + 1] = 0;
  odd.insert(odd.end(), kTrailingBytes, kTrailingBytes + sizeof kTrailingBytes - 1);
  Bytes trailing = corpus_song("MT32.CM6");
  trailing.insert(trailing.end(), kTrailingBytes, kTrailingBytes + sizeof kTrailingBytes - 1);
  return write_seed(folder, "empty", Bytes()) && write_seed(folder, "example.rcp", example) &&
         write_seed(folder, "small-letters.rcp", corpus_song("song.cm6")) &&
         write_seed(folder, "twelve-characters.rcp", corpus_song("ABCDEFGH.CM6")) &&
         write_seed(folder, "d-series.rcp", corpus_song("SONG.110")) &&
         write_seed(folder, "other-module.rcp", corpus_song("SONG.D20")) &&
         write_seed(folder, "no-name-marked.rcp", marked) &&
         write_seed(folder, "odd-last-block.rcp", odd) &&
         write_seed(folder, "bytes-after-tracks.rcp", trailing) &&
         write_seed(folder, "short-header.rcp", cut(example, kShortSequenceBytes)) &&
         write_seed(folder, "ends-in-a-track.rcp", cut(example, kTruncatedSequenceBytes));
}

bool write_table_seeds(const std::string& folder) {
  std::string printed;
  host_console_capture(&printed, nullptr);
  print_tables();
  host_console_capture(nullptr, nullptr);

  std::string bare;
  for (int i = 0; i < kBareValueLines; ++i) bare += std::to_string(i) + "\n";

  // Comments, blanks, signs, line ends and a text end, and fewer lines than a load wants.
  std::string edges =
      "/*Reverb_mode[0]->*/ 67 \r\n"
      "5 /* five */\n"
      "/* x */ 5 /* y */\n"
      "/*a*//*b*/\n"
      "  /* note */  \n"
      "/*/ 5\n"
      "/ * x * / 5\n"
      "1 2 7\n"
      "\t\t\n"
      "-12\n"
      "300\n"
      "+7 /* no closing mark\n"
      "\r9\n" +
      std::string(300, '1') + "\n" + std::string(1, '\0') + "5\n" + std::string(400, ' ') +
      "/* a long line */ 6\n" +
      "12\x1a"
      "after the end of the text\n";
  return write_seed(folder, "empty", Bytes()) && write_seed(folder, "builtin.txt", printed) &&
         write_seed(folder, "bare-values.txt", bare) && write_seed(folder, "edges.txt", edges);
}

// A path, a zero byte and a name that the path matches as a pattern, or does not.
bool write_path_seeds(const std::string& folder) {
  const std::string zero(1, '\0');
  return write_seed(folder, "empty", Bytes()) &&
         write_seed(folder, "drive-folder.bin", "A:\\DIR\\SONG.RCP" + zero + "a:\\dir\\song.rcp") &&
         write_seed(folder, "drive-wildcards.bin", "A:SONG?.R*" + zero + "a:song1.rcp.bak") &&
         write_seed(folder, "relative.bin", "..\\sub/song.rc" + zero + "..\\SUB/SONG.RC") &&
         write_seed(folder, "folder-only.bin", "A:\\DIR\\" + zero) &&
         write_seed(folder, "stars-no-match.bin",
                    "*a*a*a*a*a*a*b" + zero + std::string(200, 'a')) &&
         write_seed(folder, "stars-match.bin", "*A?*a*" + zero + "bAxyza") &&
         write_seed(folder, "shift-jis.bin", std::string("\x95\x5C.RCP") + zero + "\x95\x5C.rcp") &&
         write_seed(folder, "halves.bin", std::string("*.rcpSONG.RCP"));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    host_console_printf(HOST_STDERR, "usage: %s CORPUS_FOLDER\n", argv[0]);
    return kExitUsage;
  }
  std::string corpus = argv[1];
  bool written = write_control_seeds(corpus + "/control") &&
                 write_sequence_seeds(corpus + "/sequence") &&
                 write_table_seeds(corpus + "/table") && write_path_seeds(corpus + "/path");
  return written ? 0 : 1;
}
