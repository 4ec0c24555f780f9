// Makes songs of the project's own: sequence files (.RCP) with well-formed track blocks and
// MT-32 control images (.CM6). Used for the bundled example, the tests and the benchmark.
#ifndef KAVO_EXAMPLES_SONG_MAKER_H_
#define KAVO_EXAMPLES_SONG_MAKER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

struct SongSpec {
  std::string title = "KAVO EXAMPLE SONG";     // up to 64 bytes
  std::string control_file_name = "SONG.CM6";  // up to 12 bytes, stored as given
  int track_count = 18;
  std::size_t track_body_bytes = 64;  // bytes after the 4-byte block head; a multiple of 4
  std::uint32_t seed = 1;             // varies the track contents
};

// A sequence file: a 1414-byte header naming recipe's title and control file, then
// recipe.track_count track blocks.
Bytes make_sequence(const SongSpec& recipe);
// A sequence file of about total_bytes bytes with 18 well-formed track blocks.
Bytes make_sequence_of_size(const SongSpec& recipe, std::size_t total_bytes);
// An MT-32 control image of 22,601 bytes whose every field holds a plausible value, varied
// by seed; bytes outside the fields are filled from seed too.
Bytes make_control_image(std::uint32_t seed);

// The bundled example song: EXAMPLE.RCP naming EXAMPLE.CM6, made from this recipe, and the
// control image made from its seed.
SongSpec example_song_spec();

// Writes bytes to path, replacing it; false (told on standard error) when the write or the
// close fails, so that a full disk never passes for a made song.
bool write_song_file(const std::string& path, const Bytes& bytes);
// Makes folder and the folders above it where they do not exist yet; false (told on standard
// error) when one cannot be made or a file stands in its place.
bool make_song_folder(const std::string& folder);

#endif  // KAVO_EXAMPLES_SONG_MAKER_H_
