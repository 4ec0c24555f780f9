// The conversion of an MT-32 control image into a D-110 one: the head is translated in
// memory through the conversion tables, the tail is copied unchanged.
#include "control/control_conversion.h"

#include <cstdint>
#include <cstring>
#include <iterator>

#include "base/diagnostics.h"
#include "control/control_image.h"
#include "host/host.h"
#include "util/path.h"

const char target_device_label[] = "D-110";
static_assert(sizeof target_device_label - 1 == kDeviceLabelSize,
              "the label fills its field exactly, with no terminator");

namespace {

static_assert(kTimbreStructureCount * kPartialsPerStructure == kPartialCount,
              "every partial is governed by one structure byte");
static_assert(kControlTailSize <= kControlHeadSize, "the tail is read into the head's buffer");

constexpr bool kPcm = true;
constexpr bool kSynthesised = false;

// Which of the two partials that a structure value governs play a PCM wave.
struct PcmPartials {
  bool first;
  bool second;
};

// By structure value; a value beyond the table governs no PCM partial.
constexpr PcmPartials pcm_partials_by_structure[] = {
    {kSynthesised, kSynthesised},  // 0
    {kSynthesised, kSynthesised},  // 1
    {kPcm, kSynthesised},          // 2
    {kPcm, kSynthesised},          // 3
    {kSynthesised, kPcm},          // 4
    {kPcm, kPcm},                  // 5
    {kPcm, kPcm},                  // 6
    {kSynthesised, kSynthesised},  // 7
    {kPcm, kPcm},                  // 8
    {kSynthesised, kSynthesised},  // 9
    {kPcm, kSynthesised},          // 10
    {kSynthesised, kPcm},          // 11
    {kPcm, kPcm},                  // 12
};

// Arithmetic on the fields of the image is 8-bit and wraps.
unsigned char wrap(int value) {
  return static_cast<unsigned char>(value);
}

// Translates timbre_group and timbre_number of a part or patch record; returns the amount to
// add to its key_shift. A timbre that no table entry covers stays as it is, with no shift.
int convert_timbre(unsigned char* record, const ConversionTables& tables) {
  unsigned char group = record[kTimbreGroup];
  unsigned char number = record[kTimbreNumber];
  switch (group) {
    case kGroupPresetLow:
    case kGroupPresetHigh: {
      // One numbering over both preset groups: group 1 counts from 64.
      std::size_t index = group == kGroupPresetLow ? number : kTimbresPerGroup + number;
      if (index >= kTimbreMapSize) return 0;
      const TimbreMapEntry& entry = tables.timbre_map[index];
      if (entry.number >= kTimbresPerGroup) {
        record[kTimbreGroup] = kGroupPresetHigh;
        record[kTimbreNumber] = wrap(entry.number - kTimbresPerGroup);
      } else {
        record[kTimbreGroup] = kGroupPresetLow;
        record[kTimbreNumber] = entry.number;
      }
      return entry.key_shift;
    }
    case kGroupRhythm: {
      std::size_t index = kRhythmTimbreBase + number;
      if (index < kRhythmMapSize) {
        record[kTimbreNumber] = wrap(tables.rhythm_map[index] - kRhythmTimbreBase);
      }
      return 0;
    }
    case kGroupMemory:  // the timbre itself is converted with the timbre memory
    default:            // an unknown group stays as it is
      return 0;
  }
}

void convert_part(unsigned char* part, const ConversionTables& tables) {
  int amount = convert_timbre(part, tables);
  part[kKeyShift] = wrap(part[kKeyShift] + amount);
  part[kPartReverbSwitch] = kPartReverbOn;
  part[kPartPanpot] = wrap(kPanpotMax - part[kPartPanpot]);
  part[kPartRaisedByte] = kSevenBitHighest;
}

void convert_patch(unsigned char* patch, const ConversionTables& tables) {
  int amount = convert_timbre(patch, tables);
  patch[kKeyShift] = wrap(patch[kKeyShift] + amount);
}

void convert_rhythm_key(unsigned char* key, const ConversionTables& tables) {
  unsigned char timbre = key[kRhythmTimbre];
  if (timbre < kRhythmMapSize) key[kRhythmTimbre] = tables.rhythm_map[timbre];
  key[kRhythmPanpot] = wrap(kPanpotMax - key[kRhythmPanpot]);
}

void convert_pcm_partial(unsigned char* partial, const ConversionTables& tables) {
  unsigned char wave = partial[kPartialPcmWave];
  // The map counts the waves of bank 2 from 128 on.
  unsigned char index =
      partial[kPartialPcmBank] > kPcmBank1Highest ? wrap(wave + kPcmBank2Flag) : wave;
  unsigned char target = tables.pcm_map[index];
  if ((target & kPcmBank2Flag) != 0) {
    partial[kPartialPcmBank] = kPcmBank2;
    partial[kPartialPcmWave] = wrap(target - kPcmBank2Flag);
  } else {
    partial[kPartialPcmBank] = kPcmBank1;
    partial[kPartialPcmWave] = target;
  }
}

// Converts the PCM partials of a timbre; synthesised partials are not touched.
void convert_timbre_partials(unsigned char* timbre, const ConversionTables& tables) {
  bool pcm[kPartialCount] = {};
  for (std::size_t s = 0; s < kTimbreStructureCount; ++s) {
    unsigned char structure = timbre[kTimbreStructure + s];
    if (structure >= std::size(pcm_partials_by_structure)) continue;
    pcm[kPartialsPerStructure * s] = pcm_partials_by_structure[structure].first;
    pcm[kPartialsPerStructure * s + 1] = pcm_partials_by_structure[structure].second;
  }
  for (std::size_t p = 0; p < kPartialCount; ++p) {
    if (pcm[p]) convert_pcm_partial(timbre + kTimbrePartials + kPartialStride * p, tables);
  }
}

// Reads size bytes from the source at its position into buffer; the bytes that the source
// does not supply read as zeros. A source that could not be positioned supplies none. The
// count read.
std::size_t read_block(HostStream* source, bool positioned, unsigned char* buffer,
                       std::size_t size) {
  std::memset(buffer, 0, size);
  return positioned ? host_stream_read(source, buffer, size) : 0;
}

// Writes a block and flushes it, so that a full disk is seen at the block that met it rather
// than later in the stream's buffer. False, and reported, when either fails.
bool write_block(HostStream* target, const unsigned char* buffer, std::size_t size,
                 const char* target_name) {
  if (host_stream_write(target, buffer, size) == size && host_stream_flush(target)) return true;
  report(target_name, DIAG_CANNOT_WRITE);
  return false;
}

}  // namespace

bool is_mt32_control_image(const unsigned char* bytes, std::size_t size) {
  if (size < kControlCheckedSize) return false;
  auto holds = [bytes](std::size_t offset, const char* text, std::size_t length) {
    return std::memcmp(bytes + offset, text, length) == 0;
  };
  return holds(kSequencerMarkOffset, kSequencerMark, kSequencerMarkSize) &&
         holds(kImageKindOffset, kImageKind, kImageKindSize) &&
         (holds(kDeviceLabelOffset, kMt32DeviceLabel, kDeviceLabelSize) ||
          holds(kDeviceLabelOffset, kCm64DeviceLabel, kDeviceLabelSize));
}

void convert_control_head(unsigned char* head, const ConversionTables& tables) {
  std::memcpy(head + kDeviceLabelOffset, target_device_label, kDeviceLabelSize);

  unsigned char reverb_mode = head[kReverbModeOffset];
  if (reverb_mode < kReverbMapSize) head[kReverbModeOffset] = tables.reverb_map[reverb_mode];

  for (std::size_t n = 0; n < kPartCount; ++n) {
    convert_part(head + kPartOffset + kPartStride * n, tables);
  }
  for (std::size_t n = 0; n < kRhythmCount; ++n) {
    convert_rhythm_key(head + kRhythmOffset + kRhythmStride * n, tables);
  }
  for (std::size_t k = 0; k < kTemporaryTimbreCount; ++k) {
    convert_timbre_partials(head + kTemporaryTimbreOffset + kTemporaryTimbreStride * k, tables);
  }
  for (std::size_t n = 0; n < kPatchCount; ++n) {
    convert_patch(head + kPatchOffset + kPatchStride * n, tables);
  }
  for (std::size_t k = 0; k < kMemoryTimbreCount; ++k) {
    convert_timbre_partials(head + kMemoryTimbreOffset + kMemoryTimbreStride * k, tables);
  }
}

OpResult convert_control_file(const char* source_path, const char* target_name) {
  char folder[kNameSize];
  char name[kNameSize];
  // A path longer than a path buffer is a file that cannot be opened.
  if (std::strlen(source_path) >= kNameSize) {
    report(source_path, DIAG_NOT_FOUND);
    return {OP_NOT_FOUND, OP_FILE_INPUT};
  }
  split_path(source_path, folder, name);
  return convert_control_file_in(folder, name, source_path, target_name);
}

OpResult convert_control_file_in(const char* source_folder, const char* source_name,
                                 const char* source_path, const char* target_name,
                                 const HostFileIdentity* song, HostFileIdentity* source_identity) {
  // One buffer serves the head and then the tail: no allocation can fail, and no more than
  // the head's size is held.
  unsigned char buffer[kControlHeadSize];

  HostStreamPtr source = host_stream_open_in(source_folder, source_name, HOST_OPEN_READ);
  if (!source) {
    report(source_path, DIAG_NOT_FOUND);
    return {OP_NOT_FOUND, OP_FILE_INPUT};
  }
  if (source_identity != nullptr) *source_identity = host_stream_identity(source.get());
  // Looked at before the target is opened: a file that is no MT-32 image makes nothing, and
  // a .110 already there keeps its content.
  const std::size_t got = read_block(source.get(), true, buffer, kControlHeadSize);
  if (got < kControlCheckedSize && host_stream_failed(source.get())) {
    // A read that failed tells nothing of what the file is.
    report(source_path, DIAG_SHORT_FILE);
    return {OP_SHORT_FILE, OP_FILE_INPUT};
  }
  if (!is_mt32_control_image(buffer, got)) {
    report(source_path, DIAG_NOT_MT32_CONTROL);
    return {OP_NOT_MT32_CONTROL, OP_FILE_INPUT};
  }
  // The open refuses a target that is the source (through a link), or might be: emptied, it
  // would lose the source before its read; the song that names the source, which it would
  // replace; and anything but a regular file of one name. The target is written beside its
  // place and put there by its close alone, whole.
  bool is_source = false;
  HostStreamPtr target =
      host_stream_open_output(target_name, source.get(), HOST_OUTPUT_CONTROL, &is_source, song);
  if (!target) {
    report(target_name, DIAG_CANNOT_OPEN);
    return {OP_CANNOT_OPEN, OP_FILE_OUTPUT};
  }

  if (got < kControlHeadSize) report(source_path, DIAG_SHORT_FILE);
  convert_control_head(buffer, conversion_tables);
  bool written = write_block(target.get(), buffer, kControlHeadSize, target_name);

  // The tail begins at its fixed offset however much of the head the source held.
  bool positioned = host_stream_seek(source.get(), static_cast<long>(kControlHeadSize));
  if (read_block(source.get(), positioned, buffer, kControlTailSize) < kControlTailSize) {
    report(source_path, DIAG_SHORT_FILE);
  }
  written = write_block(target.get(), buffer, kControlTailSize, target_name) && written;

  // A read that failed, unlike the end of a short file, leaves bytes of the image unknown:
  // the target is not put in place (its release removes it), the read reported.
  const bool read_failed = host_stream_failed(source.get());
  // The source was only read: a failure to close it loses nothing.
  host_stream_close(source);
  if (read_failed) return {OP_SHORT_FILE, OP_FILE_INPUT};
  if (!host_stream_close(target)) {
    if (written) report(target_name, DIAG_CANNOT_WRITE);
    return {OP_CANNOT_WRITE, OP_FILE_OUTPUT};
  }
  if (!written) return {OP_CANNOT_WRITE, OP_FILE_OUTPUT};
  return kOpDone;
}
