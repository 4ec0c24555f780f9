// The tests' own conversion of a control image. Every offset is written here as a number
// and every built-in table value typed in anew, so that a wrong constant or table entry of
// the program shows as a difference instead of being shared by the expectation.
#include "reference_conversion.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// ---- Layout of a control image (.CM6 and .110 alike) ----
// 22,601 bytes; the conversion changes only fields of the head, bytes 0 to 20,019; the tail
// (20,020 to 22,600) stays as it is.
constexpr std::size_t kImageBytes = 22601;

// Header: the device label, five characters without a terminator at 18 to 22.
constexpr std::size_t kLabelAt = 18;
constexpr char kLabel[] = "D-110";
constexpr std::size_t kLabelBytes = 5;
// System settings: the reverb mode at 129.
constexpr std::size_t kReverbModeAt = 129;

// Parts 1 to 8 at 160, 16 bytes each: group (0), number (1), key shift (2), reverb switch
// (6), panpot (9), and byte 11, which the conversion sets.
constexpr std::size_t kPartsAt = 160;
constexpr std::size_t kPartBytes = 16;
constexpr std::size_t kParts = 8;
constexpr std::size_t kPartReverbSwitchAt = 6;
constexpr std::size_t kPartPanpotAt = 9;
constexpr std::size_t kPartByte11At = 11;
constexpr std::uint8_t kReverbOn = 1;
constexpr std::uint8_t kByte11Value = 127;

// A part or patch names its timbre by group (byte 0) and number (byte 1); byte 2 is its
// key shift.
constexpr std::size_t kGroupAt = 0;
constexpr std::size_t kNumberAt = 1;
constexpr std::size_t kKeyShiftAt = 2;
constexpr std::uint8_t kGroupLow = 0;     // preset timbres 0 to 63
constexpr std::uint8_t kGroupHigh = 1;    // preset timbres 64 to 127
constexpr std::uint8_t kGroupMemory = 2;  // a timbre of the timbre memory
constexpr std::uint8_t kGroupRhythm = 3;  // rhythm timbre m is rhythm-setup value 64 + m
constexpr std::uint8_t kGroupSize = 64;

// Rhythm setup at 304: 85 keys of 4 bytes: timbre (0), panpot (2).
constexpr std::size_t kKeysAt = 304;
constexpr std::size_t kKeyBytes = 4;
constexpr std::size_t kKeys = 85;
constexpr std::size_t kKeyTimbreAt = 0;
constexpr std::size_t kKeyPanpotAt = 2;

// Pan positions 0 to 14, counted from opposite ends by the two devices.
constexpr std::uint8_t kPanpotTop = 14;

// Temporary timbres at 644: 8 of 246 bytes, no gaps.
constexpr std::size_t kTemporaryAt = 644;
constexpr std::size_t kTemporaryBytes = 246;
constexpr std::size_t kTemporaries = 8;
// Patches at 2612: 128 of 8 bytes: group, number, key shift.
constexpr std::size_t kPatchesAt = 2612;
constexpr std::size_t kPatchBytes = 8;
constexpr std::size_t kPatches = 128;
// Timbre memory at 3636: 64 slots of 256 bytes, a timbre of 246 bytes first.
constexpr std::size_t kMemoryAt = 3636;
constexpr std::size_t kMemorySlotBytes = 256;
constexpr std::size_t kMemoryTimbres = 64;

// In a timbre: structures of partials 1-2 and 3-4 at 10 and 11; partial p (0 to 3) at
// 14 + 58p, with its bank at 4 and its wave at 5.
constexpr std::size_t kStructureAt = 10;
constexpr std::size_t kPartialsAt = 14;
constexpr std::size_t kPartialBytes = 58;
constexpr std::size_t kPartials = 4;
constexpr std::size_t kBankAt = 4;
constexpr std::size_t kWaveAt = 5;
constexpr std::uint8_t kLastBank1Value = 1;  // a bank of 0 or 1 is bank 1, above it bank 2
constexpr std::uint8_t kWrittenBank1 = 0;
constexpr std::uint8_t kWrittenBank2 = 2;
constexpr std::uint8_t kBank2Bit = 0x80;  // of a PCM map index or value

// Which partials of its pair a structure value makes PCM ones: {first, second}. A value
// above 12 has no row and makes neither.
constexpr std::size_t kStructures = 13;
constexpr bool kPcmPartials[kStructures][2] = {
    {false, false}, {false, false}, {true, false},  {true, false}, {false, true},
    {true, true},   {true, true},   {false, false}, {true, true},  {false, false},
    {true, false},  {false, true},  {true, true},
};

// ---- The built-in tables ----

constexpr std::uint8_t kReverbValues[kReverbMapSize] = {1, 3, 4, 7};

// Rhythm map: entries 0 to 63 hold their index plus 64, 64 to 93 the values below, 94 to
// 127 hold 127.
constexpr std::size_t kRhythmListedFrom = 64;
constexpr std::uint8_t kRhythmListed[30] = {78,  82,  91,  92,  93,  83,  64,  66,  68,  71,
                                            88,  102, 104, 107, 108, 109, 110, 111, 105, 106,
                                            112, 113, 103, 119, 115, 117, 116, 114, 118, 67};
constexpr std::uint8_t kRhythmRest = 127;

constexpr std::uint8_t kTimbreNumbers[kTimbreMapSize] = {
    0,   1,   2,   4,   5,   6,   7,   3,   8,   9,   10,  11,  12,  13,  14,  15,   // 0-15
    16,  17,  18,  19,  20,  21,  22,  23,  36,  37,  39,  38,  84,  85,  86,  87,   // 16-31
    64,  65,  66,  67,  68,  69,  70,  80,  72,  73,  74,  75,  78,  78,  76,  83,   // 32-47
    32,  33,  34,  29,  24,  25,  26,  27,  28,  30,  31,  100, 101, 102, 103, 110,  // 48-63
    88,  89,  90,  91,  92,  93,  94,  95,  48,  49,  50,  50,  51,  52,  56,  57,   // 64-79
    58,  81,  59,  60,  61,  46,  62,  63,  40,  41,  42,  43,  44,  45,  47,  36,   // 80-95
    37,  96,  79,  99,  118, 97,  119, 99,  98,  104, 107, 108, 55,  71,  53,  54,   // 96-111
    116, 113, 115, 111, 112, 109, 109, 114, 124, 117, 120, 123, 121, 122, 126, 127,  // 112-127
};
// Timbre-map entries with an octave up or down; all others shift by 0.
constexpr std::int8_t kOctave = 12;
constexpr std::uint8_t kOctaveUp[] = {4,  28, 29, 30, 31, 56, 64, 65,  66,  67, 68,
                                      69, 70, 71, 79, 80, 84, 86, 104, 112, 113};
constexpr std::uint8_t kOctaveDown[] = {57, 58, 72, 73, 77, 89, 100, 102, 127};

// PCM map, entries 0 to 127; entries 128 to 255 hold their own index.
constexpr std::size_t kPcmListed = 128;
constexpr std::uint8_t kPcmValues[kPcmListed] = {
    0,   3,   5,   7,   9,   10,  11,  12,  13,  18,  19,  21,  20,  22,  23,  24,   // 0-15
    25,  26,  27,  29,  32,  35,  38,  36,  37,  39,  40,  42,  43,  78,  79,  84,   // 16-31
    45,  48,  51,  57,  59,  58,  61,  63,  64,  66,  67,  93,  68,  70,  31,  71,   // 32-47
    43,  74,  72,  95,  98,  55,  128, 131, 133, 135, 137, 138, 139, 140, 141, 146,  // 48-63
    147, 148, 149, 150, 151, 152, 153, 154, 155, 157, 158, 160, 161, 163, 164, 165,  // 64-79
    166, 168, 184, 172, 170, 174, 173, 176, 175, 172, 183, 180, 182, 170, 187, 188,  // 80-95
    190, 194, 191, 192, 195, 193, 201, 196, 197, 198, 200, 212, 203, 204, 213, 214,  // 96-111
    216, 226, 202, 219, 181, 220, 192, 222, 242, 233, 223, 224, 232, 250, 251, 242,  // 112-127
};

const char* const kNames[kTimbreMapSize] = {
    "AcouPiano1", "AcouPiano2", "AcouPiano3", "ElecPiano1", "ElecPiano2", "ElecPiano3",
    "ElecPiano4", "Honkytonk ", "Elec Org 1", "Elec Org 2", "Elec Org 3", "Elec Org 4",
    "Pipe Org 1", "Pipe Org 2", "Pipe Org 3", "Accordion ", "Harpsi 1  ", "Harpsi 2  ",
    "Harpsi 3  ", "Clavi 1   ", "Clavi 2   ", "Clavi 3   ", "Celesta 1 ", "Celesta 2 ",
    "Syn Brass1", "Syn Brass2", "Syn Brass3", "Syn Brass4", "Syn Bass 1", "Syn Bass 2",
    "Syn Bass 3", "Syn Bass 4", "Fantasy   ", "Harmo Pan ", "Chorale   ", "Glasses   ",
    "Soundtrack", "Atmosphere", "Warm Bell ", "Funny Vox ", "Echo Bell ", "Ice Rain  ",
    "Oboe 2001 ", "Echo Pan  ", "DoctorSolo", "Schooldaze", "BellSinger", "SquareWave",
    "Str Sect 1", "Str Sect 2", "Str Sect 3", "Pizzicato ", "Violin 1  ", "Violin 2  ",
    "Cello 1   ", "Cello 2   ", "Contrabass", "Harp 1    ", "Harp 2    ", "Guitar 1  ",
    "Guitar 2  ", "Elec Gtr 1", "Elec Gtr 2", "Sitar     ", "Acou Bass1", "Acou Bass2",
    "Elec Bass1", "Elec Bass2", "Slap Bass1", "Slap Bass2", "Fretless 1", "Fretless 2",
    "Flute 1   ", "Flute 2   ", "Piccolo 1 ", "Piccolo 2 ", "Recorder  ", "Panpipes  ",
    "Sax 1     ", "Sax 2     ", "Sax 3     ", "Sax 4     ", "Clarinet 1", "Clarinet 2",
    "Oboe      ", "Engl Horn ", "Bassoon   ", "Harmonica ", "Trumpet 1 ", "Trumpet 2 ",
    "Trombone 1", "Trombone 2", "Fr Horn 1 ", "Fr Horn 2 ", "Tuba      ", "Brs Sect 1",
    "Brs Sect 2", "Vibe 1    ", "Vibe 2    ", "Syn Mallet", "Wind Bell ", "Glock     ",
    "Tube Bell ", "Xylophone ", "Marimba   ", "Koto      ", "Sho       ", "Shakuhachi",
    "Whistle 1 ", "Whistle 2 ", "BottleBlow", "BreathPipe", "Timpani   ", "MelodicTom",
    "Deep Snare", "Elec Perc1", "Elec Perc2", "Taiko     ", "Taiko Rim ", "Cymbal    ",
    "Castanets ", "Triangle  ", "Orche Hit ", "Telephone ", "Bird Tweet", "OneNoteJam",
    "WaterBells", "JungleTune",
};

ConversionTables typed_tables() {
  ConversionTables tables;
  std::memset(&tables, 0, sizeof tables);
  for (std::size_t i = 0; i < kReverbMapSize; ++i) tables.reverb_map[i] = kReverbValues[i];
  for (std::size_t i = 0; i < kRhythmMapSize; ++i) {
    if (i < kRhythmListedFrom) {
      tables.rhythm_map[i] = static_cast<std::uint8_t>(i + kRhythmListedFrom);
    } else if (i < kRhythmListedFrom + sizeof kRhythmListed) {
      tables.rhythm_map[i] = kRhythmListed[i - kRhythmListedFrom];
    } else {
      tables.rhythm_map[i] = kRhythmRest;
    }
  }
  for (std::size_t i = 0; i < kTimbreMapSize; ++i) {
    tables.timbre_map[i] = {kTimbreNumbers[i], 0};
    std::memcpy(tables.timbre_names[i], kNames[i], std::strlen(kNames[i]) + 1);
  }
  for (std::uint8_t i : kOctaveUp) tables.timbre_map[i].key_shift = kOctave;
  for (std::uint8_t i : kOctaveDown) tables.timbre_map[i].key_shift = -kOctave;
  for (std::size_t i = 0; i < kPcmMapSize; ++i) {
    tables.pcm_map[i] = i < kPcmListed ? kPcmValues[i] : static_cast<std::uint8_t>(i);
  }
  return tables;
}

// ---- The conversion ----

std::uint8_t wrapped(int value) {
  return static_cast<std::uint8_t>(value & 0xFF);
}

// The timbre of the part or patch at record becomes its D-110 timbre; returns the semitones
// to add to its key shift. Values beyond a map's range stay as they are and add nothing.
int convert_timbre(std::uint8_t* record, const ConversionTables& tables) {
  const std::uint8_t group = record[kGroupAt];
  const std::uint8_t number = record[kNumberAt];
  if (group == kGroupLow || group == kGroupHigh) {
    const std::size_t index = group == kGroupLow ? number : kGroupSize + number;
    if (index >= kTimbreMapSize) return 0;
    const TimbreMapEntry entry = tables.timbre_map[index];
    if (entry.number >= kGroupSize) {
      record[kGroupAt] = kGroupHigh;
      record[kNumberAt] = wrapped(entry.number - kGroupSize);
    } else {
      record[kGroupAt] = kGroupLow;
      record[kNumberAt] = entry.number;
    }
    return entry.key_shift;
  }
  if (group == kGroupRhythm) {
    const std::size_t index = kGroupSize + number;
    if (index < kRhythmMapSize) record[kNumberAt] = wrapped(tables.rhythm_map[index] - kGroupSize);
  }
  return 0;  // memory timbres, rhythm timbres and unknown groups
}

// Every PCM partial of the timbre at timbre gets its D-110 bank and wave.
void convert_waves(std::uint8_t* timbre, const ConversionTables& tables) {
  bool pcm[kPartials] = {};
  for (std::size_t pair = 0; pair < 2; ++pair) {
    const std::uint8_t structure = timbre[kStructureAt + pair];
    if (structure >= kStructures) continue;
    pcm[2 * pair] = kPcmPartials[structure][0];
    pcm[2 * pair + 1] = kPcmPartials[structure][1];
  }
  for (std::size_t p = 0; p < kPartials; ++p) {
    if (!pcm[p]) continue;
    std::uint8_t* partial = timbre + kPartialsAt + kPartialBytes * p;
    std::uint8_t index = partial[kWaveAt];
    if (partial[kBankAt] > kLastBank1Value) index = wrapped(index + kBank2Bit);
    const std::uint8_t value = tables.pcm_map[index];
    partial[kBankAt] = (value & kBank2Bit) != 0 ? kWrittenBank2 : kWrittenBank1;
    partial[kWaveAt] = static_cast<std::uint8_t>(value & ~kBank2Bit);
  }
}

}  // namespace

const ConversionTables& reference_builtin_tables() {
  static const ConversionTables tables = typed_tables();
  return tables;
}

Bytes reference_converted(const Bytes& image, const ConversionTables& tables) {
  Bytes target = image;
  target.resize(kImageBytes);
  std::uint8_t* b = target.data();

  std::memcpy(b + kLabelAt, kLabel, kLabelBytes);
  if (b[kReverbModeAt] < kReverbMapSize) b[kReverbModeAt] = tables.reverb_map[b[kReverbModeAt]];

  for (std::size_t n = 0; n < kParts; ++n) {
    std::uint8_t* part = b + kPartsAt + kPartBytes * n;
    const int amount = convert_timbre(part, tables);
    part[kKeyShiftAt] = wrapped(part[kKeyShiftAt] + amount);
    part[kPartReverbSwitchAt] = kReverbOn;
    part[kPartPanpotAt] = wrapped(kPanpotTop - part[kPartPanpotAt]);
    part[kPartByte11At] = kByte11Value;
  }
  for (std::size_t n = 0; n < kKeys; ++n) {
    std::uint8_t* key = b + kKeysAt + kKeyBytes * n;
    if (key[kKeyTimbreAt] < kRhythmMapSize)
      key[kKeyTimbreAt] = tables.rhythm_map[key[kKeyTimbreAt]];
    key[kKeyPanpotAt] = wrapped(kPanpotTop - key[kKeyPanpotAt]);
  }
  for (std::size_t k = 0; k < kTemporaries; ++k) {
    convert_waves(b + kTemporaryAt + kTemporaryBytes * k, tables);
  }
  for (std::size_t n = 0; n < kPatches; ++n) {
    std::uint8_t* patch = b + kPatchesAt + kPatchBytes * n;
    const int amount = convert_timbre(patch, tables);
    patch[kKeyShiftAt] = wrapped(patch[kKeyShiftAt] + amount);
  }
  for (std::size_t k = 0; k < kMemoryTimbres; ++k) {
    convert_waves(b + kMemoryAt + kMemorySlotBytes * k, tables);
  }
  return target;
}

Bytes reference_converted(const Bytes& image) {
  return reference_converted(image, reference_builtin_tables());
}
