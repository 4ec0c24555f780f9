// Fuzz target of the control-file conversion. Any bytes are a .CM6: cut or padded with zeros
// they make a whole image, whose head is converted in memory, once through the built-in
// tables and once through tables made from the input itself, and the file itself is
// converted twice through the host's streams. What must hold:
// - every byte of the head that no converted field covers keeps its value, and the fields
//   that a conversion sets unconditionally hold what it sets, whatever the tables hold;
// - a file that does not begin as an MT-32 image is refused with one report and no .110;
// - otherwise the .110 has 22,601 bytes: the head converted as in memory, then the tail
//   unchanged, with one short-file report for a short head and one more for a short tail;
// - converting the same input twice gives the same bytes;
// - no new file of the .110 is left beside it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/output_charset.h"
#include "base/texts.h"
#include "control/control_conversion.h"
#include "control/control_image.h"
#include "driver/driver.h"
#include "fuzz_support.h"
#include "tables/conversion_tables.h"
#include "tables/table_text.h"
#include "util/path.h"
#include "util/text.h"

namespace {

constexpr char kSourceName[] = "SONG.CM6";
constexpr char kTargetName[] = "SONG.110";
constexpr char kSecondTargetName[] = "AGAIN.110";

// Structure values whose two partials are both synthesised.
constexpr unsigned char kSynthesisedStructures[] = {0, 1, 7, 9};

// The offsets of the head's bytes that belong to a field that the conversion may write.
using NamedBytes = std::vector<std::size_t>;

void name_timbre_fields(NamedBytes* bytes, std::size_t record) {
  for (std::size_t field : {kTimbreGroup, kTimbreNumber, kKeyShift}) {
    bytes->push_back(record + field);
  }
}

void name_partial_fields(NamedBytes* bytes, std::size_t timbre) {
  for (std::size_t p = 0; p < kPartialCount; ++p) {
    std::size_t partial = timbre + kTimbrePartials + kPartialStride * p;
    bytes->push_back(partial + kPartialPcmBank);
    bytes->push_back(partial + kPartialPcmWave);
  }
}

NamedBytes make_named_bytes() {
  NamedBytes bytes;
  for (std::size_t i = 0; i < kDeviceLabelSize; ++i) bytes.push_back(kDeviceLabelOffset + i);
  bytes.push_back(kReverbModeOffset);
  for (std::size_t n = 0; n < kPartCount; ++n) {
    std::size_t part = kPartOffset + kPartStride * n;
    name_timbre_fields(&bytes, part);
    for (std::size_t field : {kPartReverbSwitch, kPartPanpot, kPartRaisedByte}) {
      bytes.push_back(part + field);
    }
  }
  for (std::size_t n = 0; n < kRhythmCount; ++n) {
    std::size_t key = kRhythmOffset + kRhythmStride * n;
    bytes.push_back(key + kRhythmTimbre);
    bytes.push_back(key + kRhythmPanpot);
  }
  for (std::size_t k = 0; k < kTemporaryTimbreCount; ++k) {
    name_partial_fields(&bytes, kTemporaryTimbreOffset + kTemporaryTimbreStride * k);
  }
  for (std::size_t n = 0; n < kPatchCount; ++n) {
    name_timbre_fields(&bytes, kPatchOffset + kPatchStride * n);
  }
  for (std::size_t k = 0; k < kMemoryTimbreCount; ++k) {
    name_partial_fields(&bytes, kMemoryTimbreOffset + kMemoryTimbreStride * k);
  }
  return bytes;
}

const NamedBytes& named_bytes() {
  static const NamedBytes bytes = make_named_bytes();
  return bytes;
}

unsigned char wrap(int value) {
  return static_cast<unsigned char>(value);
}

// Tables filled, member by member, from the bytes of the image's tail.
ConversionTables tables_from(const unsigned char* bytes) {
  ConversionTables tables = builtin_conversion_tables;
  for (std::uint8_t& entry : tables.reverb_map) entry = *bytes++;
  for (std::uint8_t& entry : tables.rhythm_map) entry = *bytes++;
  for (TimbreMapEntry& entry : tables.timbre_map) {
    entry.number = *bytes++;
    entry.key_shift = static_cast<std::int8_t>(*bytes++);
  }
  for (std::uint8_t& entry : tables.pcm_map) entry = *bytes++;
  return tables;
}
constexpr std::size_t kTableBytes =
    kReverbMapSize + kRhythmMapSize + 2 * kTimbreMapSize + kPcmMapSize;
static_assert(kTableBytes <= kControlTailSize, "the tail holds a whole set of tables");

// The timbre fields of a part or patch after the conversion.
void check_timbre_fields(const unsigned char* before, const unsigned char* after,
                         const ConversionTables& tables) {
  unsigned char group = before[kTimbreGroup];
  unsigned char number = before[kTimbreNumber];
  if (group == kGroupPresetLow || group == kGroupPresetHigh) {
    std::size_t index = group == kGroupPresetLow ? number : kTimbresPerGroup + number;
    if (index >= kTimbreMapSize) return;  // left to the conversion
    const TimbreMapEntry& entry = tables.timbre_map[index];
    bool high = entry.number >= kTimbresPerGroup;
    fuzz_check(after[kTimbreGroup] == (high ? kGroupPresetHigh : kGroupPresetLow),
               "a preset timbre's group follows its new number");
    fuzz_check(after[kTimbreNumber] == wrap(high ? entry.number - kTimbresPerGroup : entry.number),
               "a preset timbre gets its new number within its group");
    fuzz_check(after[kKeyShift] == wrap(before[kKeyShift] + entry.key_shift),
               "a preset timbre's key shift gets the table's correction");
    return;
  }
  if (group == kGroupRhythm) {
    fuzz_check(after[kTimbreGroup] == kGroupRhythm, "a rhythm timbre stays a rhythm timbre");
    std::size_t index = kRhythmTimbreBase + number;
    if (index < kRhythmMapSize) {
      fuzz_check(after[kTimbreNumber] == wrap(tables.rhythm_map[index] - kRhythmTimbreBase),
                 "a rhythm timbre's number goes through the rhythm map");
    }
    fuzz_check(after[kKeyShift] == before[kKeyShift], "a rhythm timbre keeps its key shift");
    return;
  }
  // A memory timbre, or a group that names none: nothing of the three changes.
  for (std::size_t field : {kTimbreGroup, kTimbreNumber, kKeyShift}) {
    fuzz_check(after[field] == before[field], "a memory timbre's record keeps its timbre");
  }
}

bool is_synthesised(unsigned char structure) {
  for (unsigned char value : kSynthesisedStructures) {
    if (structure == value) return true;
  }
  return false;
}

void check_partials(const unsigned char* before, const unsigned char* after) {
  for (std::size_t p = 0; p < kPartialCount; ++p) {
    std::size_t partial = kTimbrePartials + kPartialStride * p;
    const unsigned char* old_fields = before + partial;
    const unsigned char* new_fields = after + partial;
    bool changed = old_fields[kPartialPcmBank] != new_fields[kPartialPcmBank] ||
                   old_fields[kPartialPcmWave] != new_fields[kPartialPcmWave];
    unsigned char structure = before[kTimbreStructure + p / kPartialsPerStructure];
    if (is_synthesised(structure)) {
      fuzz_check(!changed, "a synthesised partial keeps its wave");
    } else if (changed) {
      fuzz_check(
          new_fields[kPartialPcmBank] == kPcmBank1 || new_fields[kPartialPcmBank] == kPcmBank2,
          "a converted partial names bank 1 or bank 2");
      fuzz_check(new_fields[kPartialPcmWave] < kPcmBank2Flag, "a converted wave is below 128");
    }
  }
}

// Checks a head converted through tables against the head it was made from.
void check_head(const unsigned char* before, const unsigned char* after,
                const ConversionTables& tables) {
  // The old head with the new fields put in must be the new head.
  FuzzBytes merged(before, before + kControlHeadSize);
  for (std::size_t offset : named_bytes()) merged[offset] = after[offset];
  fuzz_check(std::memcmp(merged.data(), after, kControlHeadSize) == 0,
             "a byte of no field changed");
  fuzz_check(std::memcmp(after + kDeviceLabelOffset, target_device_label, kDeviceLabelSize) == 0,
             "the device label reads D-110");
  unsigned char reverb_mode = before[kReverbModeOffset];
  if (reverb_mode < kReverbMapSize) {
    fuzz_check(after[kReverbModeOffset] == tables.reverb_map[reverb_mode],
               "the reverb mode goes through the reverb map");
  }
  for (std::size_t n = 0; n < kPartCount; ++n) {
    std::size_t part = kPartOffset + kPartStride * n;
    check_timbre_fields(before + part, after + part, tables);
    fuzz_check(after[part + kPartReverbSwitch] == kPartReverbOn, "every part has reverb on");
    fuzz_check(after[part + kPartRaisedByte] == kSevenBitHighest, "every part's byte 11 is 127");
    fuzz_check(after[part + kPartPanpot] == wrap(kPanpotMax - before[part + kPartPanpot]),
               "a part's panpot is counted from the other end");
  }
  for (std::size_t n = 0; n < kRhythmCount; ++n) {
    std::size_t key = kRhythmOffset + kRhythmStride * n;
    unsigned char timbre = before[key + kRhythmTimbre];
    if (timbre < kRhythmMapSize) {
      fuzz_check(after[key + kRhythmTimbre] == tables.rhythm_map[timbre],
                 "a rhythm key's timbre goes through the rhythm map");
    }
    fuzz_check(after[key + kRhythmPanpot] == wrap(kPanpotMax - before[key + kRhythmPanpot]),
               "a rhythm key's panpot is counted from the other end");
  }
  for (std::size_t k = 0; k < kTemporaryTimbreCount; ++k) {
    std::size_t timbre = kTemporaryTimbreOffset + kTemporaryTimbreStride * k;
    check_partials(before + timbre, after + timbre);
  }
  for (std::size_t n = 0; n < kPatchCount; ++n) {
    std::size_t patch = kPatchOffset + kPatchStride * n;
    check_timbre_fields(before + patch, after + patch, tables);
  }
  for (std::size_t k = 0; k < kMemoryTimbreCount; ++k) {
    std::size_t timbre = kMemoryTimbreOffset + kMemoryTimbreStride * k;
    check_partials(before + timbre, after + timbre);
  }
}

FuzzBytes converted_head(const FuzzBytes& image, const ConversionTables& tables) {
  FuzzBytes head(image.begin(), image.begin() + kControlHeadSize);
  convert_control_head(head.data(), tables);
  check_head(image.data(), head.data(), tables);
  return head;
}

// Converts the source file into target_name and checks the file written against the image.
FuzzBytes convert_file(const char* target_name, std::size_t size, const FuzzBytes& image,
                       const FuzzBytes& head) {
  fuzz_reset_program();
  fuzz_check(convert_control_file(kSourceName, target_name) == kOpDone,
             "the conversion runs to its end");
  int short_reports = (size < kControlHeadSize ? 1 : 0) + (size < kControlImageSize ? 1 : 0);
  fuzz_check(error_count == short_reports, "a short head and a short tail are reported once each");
  FuzzBytes written = fuzz_read_file(target_name);
  fuzz_check(!fuzz_file_exists((std::string(".") + target_name + ".kavo-partial").c_str()),
             "no new file of the .110 is left beside it");
  fuzz_check(written.size() == kControlImageSize, "the .110 is a whole image");
  fuzz_check(std::equal(head.begin(), head.end(), written.begin()),
             "the .110's head is the head converted in memory");
  fuzz_check(
      std::equal(image.begin() + kControlHeadSize, image.end(), written.begin() + kControlHeadSize),
      "the .110's tail is the source's tail");
  return written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // What a short source does not supply reads as zeros; a longer one is used up to a whole
  // image.
  FuzzBytes image(kControlImageSize, 0);
  std::memcpy(image.data(), data, size < kControlImageSize ? size : kControlImageSize);

  FuzzBytes head = converted_head(image, builtin_conversion_tables);
  fuzz_check(converted_head(image, builtin_conversion_tables) == head,
             "the same head converts to the same bytes twice");
  converted_head(image, tables_from(image.data() + kControlHeadSize));

  FuzzWorkspace workspace;
  fuzz_write_file(kSourceName, data, size);
  if (!is_mt32_control_image(data, size)) {
    fuzz_reset_program();
    fuzz_remove_files_except(".", {kSourceName});
    fuzz_check(convert_control_file(kSourceName, kTargetName).what == OP_NOT_MT32_CONTROL,
               "a file that is no MT-32 image is refused");
    fuzz_check(error_count == 1, "a refused file is reported once");
    std::FILE* target = std::fopen(kTargetName, "rb");
    if (target != nullptr) std::fclose(target);
    fuzz_check(target == nullptr, "a refused file makes no .110");
    return 0;
  }
  FuzzBytes first = convert_file(kTargetName, size, image, head);
  FuzzBytes second = convert_file(kSecondTargetName, size, image, head);
  fuzz_check(first == second, "the same file converts to the same .110 twice");
  return 0;
}
