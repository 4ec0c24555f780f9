// The layout of the 22,601-byte control image shared by .CM6 (MT-32) and .110 (D-110) files.
#ifndef KAVO_CONTROL_CONTROL_IMAGE_H_
#define KAVO_CONTROL_CONTROL_IMAGE_H_

#include <cstddef>

// Image: head (20,020, converted in memory), tail (2,581, copied unchanged).
constexpr std::size_t kControlImageSize = 22601;
constexpr std::size_t kControlHeadSize = 20020;
constexpr std::size_t kControlTailSize = kControlImageSize - kControlHeadSize;

// File header (128): the sequencer's mark "COME ON MUSIC" (13) at 0, the kind "R " (2) at
// 16, device_label (5) at 18: "MT-32" or "CM-64" in an MT-32 image, written as "D-110"
// without terminator.
constexpr std::size_t kSequencerMarkOffset = 0;
constexpr char kSequencerMark[] = "COME ON MUSIC";
constexpr std::size_t kSequencerMarkSize = sizeof kSequencerMark - 1;
constexpr std::size_t kImageKindOffset = 16;
constexpr char kImageKind[] = "R ";
constexpr std::size_t kImageKindSize = sizeof kImageKind - 1;
constexpr std::size_t kDeviceLabelOffset = 18;
constexpr std::size_t kDeviceLabelSize = 5;
constexpr char kMt32DeviceLabel[] = "MT-32";
constexpr char kCm64DeviceLabel[] = "CM-64";
// The bytes that tell an MT-32 image: up to the end of device_label.
constexpr std::size_t kControlCheckedSize = kDeviceLabelOffset + kDeviceLabelSize;
extern const char target_device_label[];  // "D-110"

// System settings (32) at 128: reverb_mode at 129.
constexpr std::size_t kReverbModeOffset = 129;

// Parts 1 to 8 at 160, 16 bytes each: timbre_group (1), timbre_number (1), key_shift (1),
// untouched (3), reverb_switch (1), untouched (2), panpot (1), untouched (1), byte 11 (1),
// untouched (4).
constexpr std::size_t kPartOffset = 160;
constexpr std::size_t kPartStride = 16;
constexpr std::size_t kPartCount = 8;
constexpr std::size_t kPartReverbSwitch = 6;
constexpr std::size_t kPartPanpot = 9;
// A byte of each part that the converted image holds at the highest value of a 7-bit data
// byte, whatever the MT-32 image held there.
constexpr std::size_t kPartRaisedByte = 11;
constexpr unsigned char kPartReverbOn = 1;
constexpr unsigned char kSevenBitHighest = 127;

// Timbre fields that parts and patches share: timbre_group, timbre_number, key_shift.
constexpr std::size_t kTimbreGroup = 0;
constexpr std::size_t kTimbreNumber = 1;
constexpr std::size_t kKeyShift = 2;
constexpr unsigned char kGroupPresetLow = 0;   // preset timbres 0 to 63
constexpr unsigned char kGroupPresetHigh = 1;  // preset timbres 64 to 127
constexpr unsigned char kGroupMemory = 2;      // a timbre of the timbre memory
constexpr unsigned char kGroupRhythm = 3;      // a rhythm timbre
constexpr unsigned char kTimbresPerGroup = 64;
// Rhythm timbre m is the rhythm-setup timbre value 64 + m.
constexpr unsigned char kRhythmTimbreBase = 64;

// Rhythm setup at 304: 85 keys of 4 bytes: timbre (1), untouched (1), panpot (1),
// untouched (1).
constexpr std::size_t kRhythmOffset = 304;
constexpr std::size_t kRhythmStride = 4;
constexpr std::size_t kRhythmCount = 85;
constexpr std::size_t kRhythmTimbre = 0;
constexpr std::size_t kRhythmPanpot = 2;

// Pan positions run 0 to 14; the devices count from opposite ends.
constexpr unsigned char kPanpotMax = 14;

// Temporary timbres of parts 1 to 8 at 644, 246 bytes each, no gaps.
constexpr std::size_t kTemporaryTimbreOffset = 644;
constexpr std::size_t kTemporaryTimbreStride = 246;
constexpr std::size_t kTemporaryTimbreCount = 8;

// Patch memory at 2612: 128 patches of 8 bytes: timbre_group, timbre_number, key_shift,
// untouched (5).
constexpr std::size_t kPatchOffset = 2612;
constexpr std::size_t kPatchStride = 8;
constexpr std::size_t kPatchCount = 128;

// Timbre memory at 3636: 64 slots of 256 bytes: a timbre (246) and 10 untouched bytes.
constexpr std::size_t kMemoryTimbreOffset = 3636;
constexpr std::size_t kMemoryTimbreStride = 256;
constexpr std::size_t kMemoryTimbreCount = 64;

// Timbre (246): untouched (10), structure of partials 1-2 (1), structure of partials 3-4
// (1), untouched (2), 4 partials of 58 bytes: untouched (4), pcm_bank (1), pcm_wave (1),
// untouched (52).
constexpr std::size_t kTimbreStructure = 10;
constexpr std::size_t kTimbreStructureCount = 2;  // each governs a pair of partials
constexpr std::size_t kPartialsPerStructure = 2;
constexpr std::size_t kTimbrePartials = 14;
constexpr std::size_t kPartialStride = 58;
constexpr std::size_t kPartialCount = 4;
constexpr std::size_t kPartialPcmBank = 4;
constexpr std::size_t kPartialPcmWave = 5;
constexpr unsigned char kPcmBank1Highest = 1;  // pcm_bank 0 or 1 selects bank 1
constexpr unsigned char kPcmBank1 = 0;         // written for bank 1
constexpr unsigned char kPcmBank2 = 2;         // written for bank 2
constexpr unsigned char kPcmBank2Flag = 0x80;  // in pcm_map values and indices

#endif  // KAVO_CONTROL_CONTROL_IMAGE_H_
