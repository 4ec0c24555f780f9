// The built-in conversion tables, fixed at compile time, and the tables of the run that start
// as a copy of them.
#include "tables/conversion_tables.h"

namespace {

// Octave corrections of the timbre map, in semitones.
constexpr std::int8_t kOctaveUp = 12;
constexpr std::int8_t kOctaveDown = -12;
constexpr std::int8_t kNoShift = 0;

}  // namespace

// The rows keep the layout of the tables: sixteen values, or four entries, to a line.
// clang-format off
extern constexpr ConversionTables builtin_conversion_tables = {
    // reverb_map: MT-32 reverb mode 0 to 3 -> D-110 reverb type.
    {1, 3, 4, 7},
    // rhythm_map: rhythm-setup timbre -> D-110 timbre; 64 to 127 are the rhythm timbres.
    {
        // 0-15
        64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79,
        // 16-31
        80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95,
        // 32-47
        96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111,
        // 48-63
        112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127,
        // 64-79
        78, 82, 91, 92, 93, 83, 64, 66, 68, 71, 88, 102, 104, 107, 108, 109,
        // 80-95
        110, 111, 105, 106, 112, 113, 103, 119, 115, 117, 116, 114, 118, 67, 127, 127,
        // 96-111
        127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127,
        // 112-127
        127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127,
    },
    // timbre_map: MT-32 preset timbre (group 1 counted from 64) -> D-110 preset timbre and
    // the octave correction of the key shift.
    {
        // 0-3: AcouPiano1, AcouPiano2, AcouPiano3, ElecPiano1
        {0, kNoShift}, {1, kNoShift}, {2, kNoShift}, {4, kNoShift},
        // 4-7: ElecPiano2, ElecPiano3, ElecPiano4, Honkytonk
        {5, kOctaveUp}, {6, kNoShift}, {7, kNoShift}, {3, kNoShift},
        // 8-11: Elec Org 1, Elec Org 2, Elec Org 3, Elec Org 4
        {8, kNoShift}, {9, kNoShift}, {10, kNoShift}, {11, kNoShift},
        // 12-15: Pipe Org 1, Pipe Org 2, Pipe Org 3, Accordion
        {12, kNoShift}, {13, kNoShift}, {14, kNoShift}, {15, kNoShift},
        // 16-19: Harpsi 1, Harpsi 2, Harpsi 3, Clavi 1
        {16, kNoShift}, {17, kNoShift}, {18, kNoShift}, {19, kNoShift},
        // 20-23: Clavi 2, Clavi 3, Celesta 1, Celesta 2
        {20, kNoShift}, {21, kNoShift}, {22, kNoShift}, {23, kNoShift},
        // 24-27: Syn Brass1, Syn Brass2, Syn Brass3, Syn Brass4
        {36, kNoShift}, {37, kNoShift}, {39, kNoShift}, {38, kNoShift},
        // 28-31: Syn Bass 1, Syn Bass 2, Syn Bass 3, Syn Bass 4
        {84, kOctaveUp}, {85, kOctaveUp}, {86, kOctaveUp}, {87, kOctaveUp},
        // 32-35: Fantasy, Harmo Pan, Chorale, Glasses
        {64, kNoShift}, {65, kNoShift}, {66, kNoShift}, {67, kNoShift},
        // 36-39: Soundtrack, Atmosphere, Warm Bell, Funny Vox
        {68, kNoShift}, {69, kNoShift}, {70, kNoShift}, {80, kNoShift},
        // 40-43: Echo Bell, Ice Rain, Oboe 2001, Echo Pan
        {72, kNoShift}, {73, kNoShift}, {74, kNoShift}, {75, kNoShift},
        // 44-47: DoctorSolo, Schooldaze, BellSinger, SquareWave
        {78, kNoShift}, {78, kNoShift}, {76, kNoShift}, {83, kNoShift},
        // 48-51: Str Sect 1, Str Sect 2, Str Sect 3, Pizzicato
        {32, kNoShift}, {33, kNoShift}, {34, kNoShift}, {29, kNoShift},
        // 52-55: Violin 1, Violin 2, Cello 1, Cello 2
        {24, kNoShift}, {25, kNoShift}, {26, kNoShift}, {27, kNoShift},
        // 56-59: Contrabass, Harp 1, Harp 2, Guitar 1
        {28, kOctaveUp}, {30, kOctaveDown}, {31, kOctaveDown}, {100, kNoShift},
        // 60-63: Guitar 2, Elec Gtr 1, Elec Gtr 2, Sitar
        {101, kNoShift}, {102, kNoShift}, {103, kNoShift}, {110, kNoShift},
        // 64-67: Acou Bass1, Acou Bass2, Elec Bass1, Elec Bass2
        {88, kOctaveUp}, {89, kOctaveUp}, {90, kOctaveUp}, {91, kOctaveUp},
        // 68-71: Slap Bass1, Slap Bass2, Fretless 1, Fretless 2
        {92, kOctaveUp}, {93, kOctaveUp}, {94, kOctaveUp}, {95, kOctaveUp},
        // 72-75: Flute 1, Flute 2, Piccolo 1, Piccolo 2
        {48, kOctaveDown}, {49, kOctaveDown}, {50, kNoShift}, {50, kNoShift},
        // 76-79: Recorder, Panpipes, Sax 1, Sax 2
        {51, kNoShift}, {52, kOctaveDown}, {56, kNoShift}, {57, kOctaveUp},
        // 80-83: Sax 3, Sax 4, Clarinet 1, Clarinet 2
        {58, kOctaveUp}, {81, kNoShift}, {59, kNoShift}, {60, kNoShift},
        // 84-87: Oboe, Engl Horn, Bassoon, Harmonica
        {61, kOctaveUp}, {46, kNoShift}, {62, kOctaveUp}, {63, kNoShift},
        // 88-91: Trumpet 1, Trumpet 2, Trombone 1, Trombone 2
        {40, kNoShift}, {41, kOctaveDown}, {42, kNoShift}, {43, kNoShift},
        // 92-95: Fr Horn 1, Fr Horn 2, Tuba, Brs Sect 1
        {44, kNoShift}, {45, kNoShift}, {47, kNoShift}, {36, kNoShift},
        // 96-99: Brs Sect 2, Vibe 1, Vibe 2, Syn Mallet
        {37, kNoShift}, {96, kNoShift}, {79, kNoShift}, {99, kNoShift},
        // 100-103: Wind Bell, Glock, Tube Bell, Xylophone
        {118, kOctaveDown}, {97, kNoShift}, {119, kOctaveDown}, {99, kNoShift},
        // 104-107: Marimba, Koto, Sho, Shakuhachi
        {98, kOctaveUp}, {104, kNoShift}, {107, kNoShift}, {108, kNoShift},
        // 108-111: Whistle 1, Whistle 2, BottleBlow, BreathPipe
        {55, kNoShift}, {71, kNoShift}, {53, kNoShift}, {54, kNoShift},
        // 112-115: Timpani, MelodicTom, Deep Snare, Elec Perc1
        {116, kOctaveUp}, {113, kOctaveUp}, {115, kNoShift}, {111, kNoShift},
        // 116-119: Elec Perc2, Taiko, Taiko Rim, Cymbal
        {112, kNoShift}, {109, kNoShift}, {109, kNoShift}, {114, kNoShift},
        // 120-123: Castanets, Triangle, Orche Hit, Telephone
        {124, kNoShift}, {117, kNoShift}, {120, kNoShift}, {123, kNoShift},
        // 124-127: Bird Tweet, OneNoteJam, WaterBells, JungleTune
        {121, kNoShift}, {122, kNoShift}, {126, kNoShift}, {127, kOctaveDown},
    },
    // pcm_map: source wave (bank 2 from 128) -> D-110 wave, bit 7 for bank 2. A wave of bank
    // 2 stays the same wave of bank 2.
    {
        // 0-15
        0, 3, 5, 7, 9, 10, 11, 12, 13, 18, 19, 21, 20, 22, 23, 24,
        // 16-31
        25, 26, 27, 29, 32, 35, 38, 36, 37, 39, 40, 42, 43, 78, 79, 84,
        // 32-47
        45, 48, 51, 57, 59, 58, 61, 63, 64, 66, 67, 93, 68, 70, 31, 71,
        // 48-63
        43, 74, 72, 95, 98, 55, 128, 131, 133, 135, 137, 138, 139, 140, 141, 146,
        // 64-79
        147, 148, 149, 150, 151, 152, 153, 154, 155, 157, 158, 160, 161, 163, 164, 165,
        // 80-95
        166, 168, 184, 172, 170, 174, 173, 176, 175, 172, 183, 180, 182, 170, 187, 188,
        // 96-111
        190, 194, 191, 192, 195, 193, 201, 196, 197, 198, 200, 212, 203, 204, 213, 214,
        // 112-127
        216, 226, 202, 219, 181, 220, 192, 222, 242, 233, 223, 224, 232, 250, 251, 242,
        // 128-143
        128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143,
        // 144-159
        144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 158, 159,
        // 160-175
        160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 171, 172, 173, 174, 175,
        // 176-191
        176, 177, 178, 179, 180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 190, 191,
        // 192-207
        192, 193, 194, 195, 196, 197, 198, 199, 200, 201, 202, 203, 204, 205, 206, 207,
        // 208-223
        208, 209, 210, 211, 212, 213, 214, 215, 216, 217, 218, 219, 220, 221, 222, 223,
        // 224-239
        224, 225, 226, 227, 228, 229, 230, 231, 232, 233, 234, 235, 236, 237, 238, 239,
        // 240-255
        240, 241, 242, 243, 244, 245, 246, 247, 248, 249, 250, 251, 252, 253, 254, 255,
    },
    // timbre_names: the MT-32 preset timbres, by timbre_map index.
    {
        // 0-3
        "AcouPiano1", "AcouPiano2", "AcouPiano3", "ElecPiano1",
        // 4-7
        "ElecPiano2", "ElecPiano3", "ElecPiano4", "Honkytonk ",
        // 8-11
        "Elec Org 1", "Elec Org 2", "Elec Org 3", "Elec Org 4",
        // 12-15
        "Pipe Org 1", "Pipe Org 2", "Pipe Org 3", "Accordion ",
        // 16-19
        "Harpsi 1  ", "Harpsi 2  ", "Harpsi 3  ", "Clavi 1   ",
        // 20-23
        "Clavi 2   ", "Clavi 3   ", "Celesta 1 ", "Celesta 2 ",
        // 24-27
        "Syn Brass1", "Syn Brass2", "Syn Brass3", "Syn Brass4",
        // 28-31
        "Syn Bass 1", "Syn Bass 2", "Syn Bass 3", "Syn Bass 4",
        // 32-35
        "Fantasy   ", "Harmo Pan ", "Chorale   ", "Glasses   ",
        // 36-39
        "Soundtrack", "Atmosphere", "Warm Bell ", "Funny Vox ",
        // 40-43
        "Echo Bell ", "Ice Rain  ", "Oboe 2001 ", "Echo Pan  ",
        // 44-47
        "DoctorSolo", "Schooldaze", "BellSinger", "SquareWave",
        // 48-51
        "Str Sect 1", "Str Sect 2", "Str Sect 3", "Pizzicato ",
        // 52-55
        "Violin 1  ", "Violin 2  ", "Cello 1   ", "Cello 2   ",
        // 56-59
        "Contrabass", "Harp 1    ", "Harp 2    ", "Guitar 1  ",
        // 60-63
        "Guitar 2  ", "Elec Gtr 1", "Elec Gtr 2", "Sitar     ",
        // 64-67
        "Acou Bass1", "Acou Bass2", "Elec Bass1", "Elec Bass2",
        // 68-71
        "Slap Bass1", "Slap Bass2", "Fretless 1", "Fretless 2",
        // 72-75
        "Flute 1   ", "Flute 2   ", "Piccolo 1 ", "Piccolo 2 ",
        // 76-79
        "Recorder  ", "Panpipes  ", "Sax 1     ", "Sax 2     ",
        // 80-83
        "Sax 3     ", "Sax 4     ", "Clarinet 1", "Clarinet 2",
        // 84-87
        "Oboe      ", "Engl Horn ", "Bassoon   ", "Harmonica ",
        // 88-91
        "Trumpet 1 ", "Trumpet 2 ", "Trombone 1", "Trombone 2",
        // 92-95
        "Fr Horn 1 ", "Fr Horn 2 ", "Tuba      ", "Brs Sect 1",
        // 96-99
        "Brs Sect 2", "Vibe 1    ", "Vibe 2    ", "Syn Mallet",
        // 100-103
        "Wind Bell ", "Glock     ", "Tube Bell ", "Xylophone ",
        // 104-107
        "Marimba   ", "Koto      ", "Sho       ", "Shakuhachi",
        // 108-111
        "Whistle 1 ", "Whistle 2 ", "BottleBlow", "BreathPipe",
        // 112-115
        "Timpani   ", "MelodicTom", "Deep Snare", "Elec Perc1",
        // 116-119
        "Elec Perc2", "Taiko     ", "Taiko Rim ", "Cymbal    ",
        // 120-123
        "Castanets ", "Triangle  ", "Orche Hit ", "Telephone ",
        // 124-127
        "Bird Tweet", "OneNoteJam", "WaterBells", "JungleTune",
    },
};
// clang-format on

// A copy of a constant expression: initialised before any code of the program runs.
ConversionTables conversion_tables = builtin_conversion_tables;
