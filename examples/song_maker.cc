// Songs of the project's own, made from a seed: the contents are arbitrary but every field
// that the converter reads holds a value the sequencer and the module could have written.
#include "song_maker.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "control/control_image.h"
#include "sequence/sequence_header.h"

namespace {

// Bytes of the sequence that a sequencer would write but the converter never reads.
constexpr char kSequenceSignature[] = "KAVO SONG MAKER SEQUENCE";
// The size stored at the start of a block counts these head bytes too, so even a track with an
// empty body has a size of kTrackHeadBytes.
constexpr std::size_t kTrackHeadBytes = kTrackSizeBytes + kTrackWordBytes;
// The block size is a 16-bit field. With the 4-byte head this is 65,528, so the whole block is at
// most 65,532 bytes, and taking off 3 more keeps the limit a multiple of 4.
constexpr std::size_t kLargestTrackBody = 0xFFFF - kTrackHeadBytes - 3;

// A small deterministic generator (xorshift), so every run makes the same songs.
struct Noise {
  // Must not be zero: the shifts and xors would then return zero forever.
  std::uint32_t state;
};

std::uint32_t next(Noise* noise) {
  std::uint32_t x = noise->state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  noise->state = x;
  return x;
}

// Limit is exclusive and must lie between 1 and 256: zero would divide by zero, and a larger one
// would lose high bits in the cast.
unsigned char next_below(Noise* noise, unsigned limit) {
  return static_cast<unsigned char>(next(noise) % limit);
}

// The added constant gives seed 0, which the batch maker uses for MT32.CM6, a state other than
// zero.
Noise noise_from(std::uint32_t seed) {
  return Noise{seed * 2654435761u + 0x9E3779B9u};
}

// Fills exactly field bytes: longer text is cut, shorter text is padded, and text that fills the
// field gets no terminator. The buffer must already reach offset + field.
void put_text(Bytes* bytes, std::size_t offset, std::size_t field, const std::string& text,
              unsigned char pad) {
  for (std::size_t i = 0; i < field; ++i) {
    (*bytes)[offset + i] = i < text.size() ? static_cast<unsigned char>(text[i]) : pad;
  }
}

// Body must not exceed kLargestTrackBody, or the size loses its upper bits. The size goes low byte
// first: a body of 64 gives 68, stored as 0x44 0x00.
void append_track(Bytes* song, Noise* noise, int number, std::size_t body) {
  std::size_t size = kTrackHeadBytes + body;
  song->push_back(static_cast<unsigned char>(size & 0xFF));
  song->push_back(static_cast<unsigned char>(size >> 8));
  song->push_back(static_cast<unsigned char>(number));
  song->push_back(static_cast<unsigned char>(next_below(noise, 16)));
  for (std::size_t i = 0; i < body; ++i) song->push_back(next_below(noise, 128));
}

// The noise goes in first and the fields over it. It takes one draw per header byte whatever the
// texts are, so a new title or control-file name leaves the tracks of a seed unchanged.
Bytes make_header(const SongSpec& recipe, Noise* noise) {
  Bytes song(kSequenceHeaderSize);
  for (unsigned char& byte : song) byte = next_below(noise, 256);
  put_text(&song, 0, kTitleOffset, kSequenceSignature, 0);
  put_text(&song, kTitleOffset, kTitleSize, recipe.title, 0);
  put_text(&song, kMarkerOffset, kMarkerSize, "", 0);
  put_text(&song, kControlFileNameOffset, kControlFileNameSize, recipe.control_file_name, ' ');
  return song;
}

}  // namespace

Bytes make_sequence(const SongSpec& recipe) {
  Noise noise = noise_from(recipe.seed);
  Bytes song = make_header(recipe, &noise);
  // Rounds down to whole units before applying the limit, so a body of 66 becomes 64.
  std::size_t body =
      std::min(recipe.track_body_bytes / kTrackUnitBytes * kTrackUnitBytes, kLargestTrackBody);
  for (int track = 1; track <= recipe.track_count; ++track) {
    append_track(&song, &noise, track, body);
  }
  return song;
}

Bytes make_sequence_of_size(const SongSpec& recipe, std::size_t total_bytes) {
  // For 10,000 bytes, 8,586 remain after the header, 477 per track and 473 without the head,
  // rounded down to 472 by make_sequence: 9,982 bytes in all. A total too small for the header and
  // 18 heads still gives those 1,486 bytes.
  std::size_t tracks_bytes = total_bytes > kSequenceHeaderSize ? total_bytes - kSequenceHeaderSize
                                                               : kTrackCount * kTrackHeadBytes;
  SongSpec sized = recipe;
  sized.track_count = kTrackCount;
  // Compared before subtracting, because the unsigned difference would wrap round to a huge body.
  sized.track_body_bytes = tracks_bytes / kTrackCount > kTrackHeadBytes
                               ? tracks_bytes / kTrackCount - kTrackHeadBytes
                               : 0;
  return make_sequence(sized);
}

// All draws come from one stream, so adding, removing or reordering one changes the bytes that
// follow for every seed.
Bytes make_control_image(std::uint32_t seed) {
  Noise noise = noise_from(seed);
  Bytes image(kControlImageSize);
  for (unsigned char& byte : image) byte = next_below(&noise, 128);
  put_text(&image, kSequencerMarkOffset, kSequencerMarkSize, kSequencerMark, ' ');
  put_text(&image, kImageKindOffset, kImageKindSize, kImageKind, ' ');
  put_text(&image, kDeviceLabelOffset, kDeviceLabelSize, kMt32DeviceLabel, ' ');
  image[kReverbModeOffset] = next_below(&noise, 4);
  // Parts and patches hold these three fields at the same places within their records, so one
  // helper serves both.
  auto set_timbre = [&](std::size_t record) {
    image[record + kTimbreGroup] = next_below(&noise, 4);
    image[record + kTimbreNumber] = next_below(&noise, kTimbresPerGroup);
    // Gives 12 to 36.
    image[record + kKeyShift] = static_cast<unsigned char>(12 + next_below(&noise, 25));
  };
  for (std::size_t n = 0; n < kPartCount; ++n) {
    std::size_t part = kPartOffset + kPartStride * n;
    set_timbre(part);
    image[part + kPartReverbSwitch] = next_below(&noise, 2);
    image[part + kPartPanpot] = next_below(&noise, kPanpotMax + 1);
  }
  for (std::size_t n = 0; n < kRhythmCount; ++n) {
    std::size_t key = kRhythmOffset + kRhythmStride * n;
    image[key + kRhythmTimbre] = next_below(&noise, 128);
    image[key + kRhythmPanpot] = next_below(&noise, kPanpotMax + 1);
  }
  // Each of the two structure bytes governs one pair of partials. They are drawn independently of
  // the wave fields, so synthesised partials carry bank and wave values as well.
  auto set_partials = [&](std::size_t timbre) {
    image[timbre + kTimbreStructure] = next_below(&noise, 13);
    image[timbre + kTimbreStructure + 1] = next_below(&noise, 13);
    for (std::size_t p = 0; p < kPartialCount; ++p) {
      std::size_t partial = timbre + kTimbrePartials + kPartialStride * p;
      image[partial + kPartialPcmBank] = next_below(&noise, 2);
      image[partial + kPartialPcmWave] = next_below(&noise, 128);
    }
  };
  for (std::size_t k = 0; k < kTemporaryTimbreCount; ++k) {
    set_partials(kTemporaryTimbreOffset + kTemporaryTimbreStride * k);
  }
  for (std::size_t n = 0; n < kPatchCount; ++n) set_timbre(kPatchOffset + kPatchStride * n);
  for (std::size_t k = 0; k < kMemoryTimbreCount; ++k) {
    set_partials(kMemoryTimbreOffset + kMemoryTimbreStride * k);
  }
  return image;
}

// The maker test compares the program's files with this recipe byte for byte. With the default 18
// tracks the sequence has 1,414 + 18 * 100 = 3,214 bytes.
SongSpec example_song_spec() {
  constexpr std::uint32_t kExampleSeed = 1993;
  constexpr std::size_t kExampleTrackBody = 96;
  SongSpec recipe;
  recipe.title = "KAVO EXAMPLE SONG";
  recipe.control_file_name = "EXAMPLE.CM6";
  recipe.track_body_bytes = kExampleTrackBody;
  recipe.seed = kExampleSeed;
  return recipe;
}

bool write_song_file(const std::string& path, const Bytes& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::perror(path.c_str());
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Closed in a statement of its own, so that the file is released even after a failed write.
  // Buffered bytes may reach the disk only here. A failure leaves the partial file in place.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) std::perror(path.c_str());
  return written && closed;
}

bool make_song_folder(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // An existing folder is no error; anything else in its place is.
  if (!error && std::filesystem::is_directory(folder, error)) return true;
  // Without an error code of its own, a path that is no folder would be reported with a success
  // message.
  if (!error) error = std::make_error_code(std::errc::not_a_directory);
  std::fprintf(stderr, "%s: %s\n", folder.c_str(), error.message().c_str());
  return false;
}
