#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/output_charset.h"
#include "base/texts.h"
#include "host/host.h"
#include "host/host_testing.h"
#include "sequence/file_copy.h"
#include "sequence/sequence_conversion.h"
#include "sequence/sequence_header.h"
#include "sequence/sequence_listing.h"
#include "test_support.h"
#include "util/path.h"
#include "util/text.h"

namespace {

Bytes operator+(Bytes bytes, const Bytes& more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
  return bytes;
}

// A track block of size bytes as the header claims, with body_bytes bytes after its head.
Bytes block(unsigned size, std::size_t body_bytes) {
  Bytes bytes = {static_cast<unsigned char>(size & 0xFF), static_cast<unsigned char>(size >> 8),
                 0x5A, 0xA5};
  for (std::size_t i = 0; i < body_bytes; ++i) bytes.push_back(static_cast<unsigned char>(i + 1));
  return bytes;
}
Bytes blocks(int count, unsigned size) {
  Bytes bytes;
  for (int i = 0; i < count; ++i) bytes = bytes + block(size, size - 4);
  return bytes;
}

void add_folder(const std::string& path) {
  ASSERT_TRUE(make_folder(path)) << path;
}

class SequenceConversionTest : public ConsoleTest {};

TEST_F(SequenceConversionTest, ConvertsASongFromAnotherFolderIntoTheCurrentOne) {
  struct Case {
    const char* stored;  // the control-file name as the header holds it
    const char* shown;
    const char* base;
    const char* new_name;
  };
  const Case cases[] = {
      {"SONG.CM6", "SONG.CM6", "SONG", "SONG.110"},
      {"song.cm6", "song.cm6", "song", "song.110"},
      {"SONG.CM6X", "SONG.CM6X", "SONG", "SONG.110"},
      {"SO NG .CM6", "SONG.CM6", "SONG", "SONG.110"},
      // Twelve characters: the zero byte goes onto byte 466.
      {"ABCDEFGH.CM6", "ABCDEFGH.CM6", "ABCDEFGH", "ABCDEFGH.110"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    ScopedTempDir temp;
    start_over();
    add_folder("in");
    Bytes song = song_naming(c.stored);
    write_file("in/A.RCP", song);
    write_file(std::string("in/") + c.base + ".CM6", make_control_image(3));
    // A file of the output's name here is replaced without a word.
    write_file("A.RCP", std::string("an older file"));

    EXPECT_EQ(kOpDone, convert_sequence("A.RCP", "in/A.RCP"));

    EXPECT_EQ(file_block("in/A.RCP", c.shown, kSongTitle) + control_line(c.base) + track_line(),
              out);
    EXPECT_EQ(0, error_count);
    Bytes written = read_file("A.RCP");
    EXPECT_EQ(renamed(song, c.new_name), written);
    EXPECT_EQ(song, read_file("in/A.RCP"));
    EXPECT_EQ(kControlImageBytes, read_file(c.new_name).size());
    EXPECT_FALSE(file_exists(std::string("in/") + c.new_name));
  }
}

TEST_F(SequenceConversionTest, RewritesTheInputInPlaceWhateverItsPathLooksLike) {
  for (std::string path : {"SONG.RCP", "./SONG.RCP", ".\\SONG.RCP", "song.rcp", "<absolute>"}) {
    SCOPED_TRACE(path);
    ScopedTempDir temp;
    start_over();
    if (path == "<absolute>") path = temp.path + "/SONG.RCP";
    Bytes song = song_naming("SONG.CM6") + Bytes{'T', 'A', 'I', 'L'};
    write_file("SONG.RCP", song);
    write_file("SONG.CM6", make_control_image(5));

    EXPECT_EQ(kOpDone, convert_sequence("SONG.RCP", path.c_str()));

    EXPECT_EQ(file_block(path, "SONG.CM6", kSongTitle) + control_line("SONG") +
                  message(DIAG_OVERWRITE, "SONG.RCP") + track_line(),
              out);
    // The overwrite is a warning: red, then yellow, and not counted.
    EXPECT_EQ(std::string(kRed) + kYellow + kNormal, err);
    EXPECT_EQ(0, error_count);
    EXPECT_EQ(renamed(song, "SONG.110"), read_file("SONG.RCP"));
    EXPECT_EQ(kControlImageBytes, read_file("SONG.110").size());
  }
}

TEST_F(SequenceConversionTest, SongNamingNoControlFileUsesMt32) {
  for (bool control_file_present : {true, false}) {
    SCOPED_TRACE(control_file_present);
    ScopedTempDir temp;
    start_over();
    add_folder("in");
    Bytes song = song_naming("");  // twelve blanks
    write_file("in/SONG.RCP", song);
    if (control_file_present) write_file("in/MT32.CM6", make_control_image(7));

    EXPECT_EQ(kOpDone, convert_sequence("SONG.RCP", "in/SONG.RCP"));

    // Without a control file the sequence still names the new one.
    std::string missing = control_file_present ? "" : message(DIAG_NOT_FOUND, "in/MT32.CM6");
    EXPECT_EQ(
        file_block("in/SONG.RCP", "", kSongTitle) + control_line("MT32") + missing + track_line(),
        out);
    EXPECT_EQ(control_file_present ? 0 : 1, error_count);
    EXPECT_EQ(renamed(song, "MT32.110"), read_file("SONG.RCP"));
    EXPECT_EQ(control_file_present, file_exists("MT32.110"));
  }
}

TEST_F(SequenceConversionTest, MarkerOfAConvertedSongLeavesTheControlFileAlone) {
  for (const char* marker : {"MT32.110", "mt32.110"}) {
    SCOPED_TRACE(marker);
    ScopedTempDir temp;
    start_over();
    add_folder("in");
    Bytes song = song_naming("SONG.CM6");
    std::memcpy(song.data() + kMarkerOffset, marker, std::strlen(marker) + 1);
    write_file("in/SONG.RCP", song);
    write_file("in/SONG.CM6", make_control_image(9));

    EXPECT_EQ(kOpDone, convert_sequence("SONG.RCP", "in/SONG.RCP"));

    EXPECT_EQ(file_block("in/SONG.RCP", "SONG.CM6", kSongTitle) + track_line(), out);
    EXPECT_EQ(0, error_count);
    EXPECT_EQ(renamed(song, "SONG.110"), read_file("SONG.RCP"));
    EXPECT_FALSE(file_exists("SONG.110"));
  }
}

// A header that names stored (12 bytes at most, as the file holds them) and carries marker.
SequenceHeader header_of(const std::string& stored, const std::string& marker = "") {
  SequenceHeader header = {};
  std::memcpy(header.bytes + kControlFileNameOffset, stored.data(), stored.size());
  std::memcpy(header.bytes + kMarkerOffset, marker.data(), marker.size());
  return header;
}

// What a song is and which files its conversion names follow from its header and its names
// alone, without a file being looked at.
TEST(SongPlanTest, CaseAndNamesComeFromTheHeaderAndTheSongsPath) {
  struct Case {
    const char* stored;
    const char* marker;
    const char* input_path;
    const char* found_name;
    SongCase song_case;
    const char* control_name;
    const char* base_name;  // the names after it only for a case that needs them
    const char* new_control_name;
    const char* control_path;
    const char* control_spelled;
    const char* control_target;
  };
  const Case cases[] = {
      {"", "", "in/SONG.RCP", "SONG.RCP", SONG_TO_CONVERT, "", "MT32", "MT32.110", "in/MT32.CM6",
       "MT32.CM6", "MT32.110"},
      {"SONG.CM6", "", "SONG.RCP", "SONG.RCP", SONG_TO_CONVERT, "SONG.CM6", "SONG", "SONG.110",
       "SONG.CM6", "SONG.CM6", "SONG.110"},
      // The song's own spelling is tried first; the path and the target keep the program's.
      {"song.cm6", "", "in/a.rcp", "a.rcp", SONG_TO_CONVERT, "song.cm6", "song", "song.110",
       "in/song.CM6", "song.cm6", "song.110"},
      {"SONG.CM6X", "", "in/A.RCP", "A.RCP", SONG_TO_CONVERT, "SONG.CM6X", "SONG", "SONG.110",
       "in/SONG.CM6", "SONG.CM6", "SONG.110"},
      {"SO NG .CM6", "", "in/A.RCP", "A.RCP", SONG_TO_CONVERT, "SONG.CM6", "SONG", "SONG.110",
       "in/SONG.CM6", "SONG.CM6", "SONG.110"},
      // The found name is taken off whole, a byte 0x5C in it splitting nothing.
      {"SONG.CM6", "", "in/X\\Y.RCP", "X\\Y.RCP", SONG_TO_CONVERT, "SONG.CM6", "SONG", "SONG.110",
       "in/SONG.CM6", "SONG.CM6", "SONG.110"},
      // A song converted before names its new control file, and none is made.
      {"SONG.CM6", "MT32.110", "in/A.RCP", "A.RCP", SONG_CONVERTED_BEFORE, "SONG.CM6", "SONG",
       "SONG.110", "", "", ""},
      {"SONG.CM6", "mt32.110", "in/A.RCP", "A.RCP", SONG_CONVERTED_BEFORE, "SONG.CM6", "SONG",
       "SONG.110", "", "", ""},
      // The name decides before the marker.
      {"SONG.D20", "MT32.110", "in/A.RCP", "A.RCP", SONG_NOT_MT32, "SONG.D20", "", "", "", "", ""},
      {"SONG.110", "", "in/A.RCP", "A.RCP", SONG_ALREADY_D_SERIES, "SONG.110", "", "", "", "", ""},
      {"song.110x", "", "in/A.RCP", "A.RCP", SONG_ALREADY_D_SERIES, "song.110x", "", "", "", "",
       ""},
      {"SONG", "", "in/A.RCP", "A.RCP", SONG_NOT_MT32, "SONG", "", "", "", "", ""},
      {"SONG.", "", "in/A.RCP", "A.RCP", SONG_NOT_MT32, "SONG.", "", "", "", "", ""},
      {"SONG.CM", "", "in/A.RCP", "A.RCP", SONG_NOT_MT32, "SONG.CM", "", "", "", "", ""},
      {"A.B.CM6", "", "in/A.RCP", "A.RCP", SONG_NOT_MT32, "A.B.CM6", "", "", "", "", ""},
      // A path names no control file beside the song.
      {"keep/MY.CM6", "", "in/A.RCP", "A.RCP", SONG_NOT_MT32, "keep/MY.CM6", "", "", "", "", ""},
      {"\\TMP\\PV.CM6", "", "in/A.RCP", "A.RCP", SONG_NOT_MT32, "\\TMP\\PV.CM6", "", "", "", "",
       ""},
      {"..CM6", "", "in/A.RCP", "A.RCP", SONG_NOT_MT32, "..CM6", "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stored) + " / " + c.marker + " / " + c.input_path);
    const SongPlan plan = plan_song(header_of(c.stored, c.marker), c.input_path, c.found_name);
    EXPECT_EQ(c.song_case, plan.song_case);
    EXPECT_STREQ(c.control_name, plan.control_name);
    if (c.song_case == SONG_NOT_MT32 || c.song_case == SONG_ALREADY_D_SERIES) continue;
    EXPECT_STREQ(c.base_name, plan.base_name);
    EXPECT_STREQ(c.new_control_name, plan.new_control_name);
    if (c.song_case == SONG_CONVERTED_BEFORE) continue;
    EXPECT_STREQ(c.control_path, plan.control_path);
    EXPECT_TRUE(plan.control_path_fits);
    EXPECT_STREQ(c.control_spelled, plan.control_spelled);
    EXPECT_STREQ(c.control_target, plan.control_target);
  }
}

// A control file whose path is longer than a path buffer cannot be opened; the plan holds it
// whole, for the message that names it.
TEST(SongPlanTest, OverlongControlPathIsHeldWhole) {
  const std::string folder(kNameSize - 8, 'd');
  const std::string input_path = folder + "/A.RCP";
  const SongPlan plan = plan_song(header_of("LONGNAME.CM6"), input_path.c_str(), "A.RCP");
  EXPECT_EQ(SONG_TO_CONVERT, plan.song_case);
  EXPECT_FALSE(plan.control_path_fits);
  EXPECT_EQ(folder + "/LONGNAME.CM6", plan.control_path);
  EXPECT_STREQ("LONGNAME.110", plan.control_target);
}

TEST_F(SequenceConversionTest, SongsOfOtherControlFilesAreCopiedUnchanged) {
  struct Case {
    const char* stored;
    OpOutcome what;
  };
  const Case cases[] = {
      {"SONG.110", OP_ALREADY_D_SERIES},  {"SONG.110X", OP_ALREADY_D_SERIES},
      {"song.110", OP_ALREADY_D_SERIES},  {"SONG.D20", OP_NOT_MT32_SEQUENCE},
      {"SONG.GSD", OP_NOT_MT32_SEQUENCE}, {"SONG.CM", OP_NOT_MT32_SEQUENCE},
      {"SONG.11", OP_NOT_MT32_SEQUENCE},  {"SONG.", OP_NOT_MT32_SEQUENCE},
      {"SONG", OP_NOT_MT32_SEQUENCE},     {"A.B.CM6", OP_NOT_MT32_SEQUENCE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    ScopedTempDir temp;
    start_over();
    add_folder("in");
    Bytes song = song_naming(c.stored, 20);
    write_file("in/SONG.RCP", song);
    write_file("in/SONG.CM6", make_control_image(11));

    EXPECT_EQ((OpResult{c.what, OP_FILE_INPUT}), convert_sequence("SONG.RCP", "in/SONG.RCP"));

    std::string diagnostic = c.what == OP_ALREADY_D_SERIES
                                 ? message(DIAG_ALREADY_D_SERIES, "in/SONG.RCP")
                                 : message(DIAG_NOT_MT32_SEQUENCE, "in/SONG.RCP");
    EXPECT_EQ(file_block("in/SONG.RCP", c.stored, kSongTitle) + diagnostic, out);
    EXPECT_EQ(1, error_count);
    EXPECT_EQ(song, read_file("SONG.RCP"));
    // Nothing but the copy is made.
    EXPECT_EQ(3u, snapshot_folder(temp.path).size());
  }
}

TEST_F(SequenceConversionTest, UnchangedCopyOntoItselfIsRefused) {
  for (const char* stored : {"SONG.110", "SONG.D20"}) {
    SCOPED_TRACE(stored);
    ScopedTempDir temp;
    start_over();
    Bytes song = song_naming(stored);
    write_file("SONG.RCP", song);

    bool already = std::string(stored) == "SONG.110";
    EXPECT_EQ((OpResult{already ? OP_ALREADY_D_SERIES : OP_NOT_MT32_SEQUENCE, OP_FILE_INPUT}),
              convert_sequence("SONG.RCP", "SONG.RCP"));

    EXPECT_EQ(file_block("SONG.RCP", stored, kSongTitle) +
                  (already ? message(DIAG_ALREADY_D_SERIES, "SONG.RCP")
                           : message(DIAG_NOT_MT32_SEQUENCE, "SONG.RCP")) +
                  message(DIAG_NOT_COPIED, "SONG.RCP"),
              out);
    EXPECT_EQ(std::string(kRed) + kNormal + kRed + kYellow + kNormal, err);
    EXPECT_EQ(1, error_count);
    EXPECT_EQ(song, read_file("SONG.RCP"));
  }
}

TEST_F(SequenceConversionTest, FailedUnchangedCopyIsReportedWithTheOutputName) {
  ScopedTempDir temp;
  add_folder("in");
  add_folder("SONG.RCP");  // the copy cannot replace a folder
  write_file("in/SONG.RCP", song_naming("SONG.D20"));

  EXPECT_EQ((OpResult{OP_NOT_MT32_SEQUENCE, OP_FILE_INPUT}),
            convert_sequence("SONG.RCP", "in/SONG.RCP"));

  EXPECT_EQ(file_block("in/SONG.RCP", "SONG.D20", kSongTitle) +
                message(DIAG_NOT_MT32_SEQUENCE, "in/SONG.RCP") +
                message(DIAG_CANNOT_OPEN, "SONG.RCP"),
            out);
  EXPECT_EQ(2, error_count);
}

// Elsewhere a short song goes on with zeros; in place it is reported and left as it is, never
// padded (its control file is made all the same).
TEST_F(SequenceConversionTest, ShortSequenceGoesOnWithZerosElsewhereAndStaysInPlace) {
  Bytes whole = song_naming("");
  for (std::size_t length : {std::size_t{0}, std::size_t{40}, std::size_t{100}, std::size_t{460},
                             kSequenceHeaderSize - 1}) {
    for (bool in_place : {false, true}) {
      SCOPED_TRACE(std::to_string(length) + (in_place ? " in place" : " elsewhere"));
      ScopedTempDir temp;
      start_over();
      const std::string input = in_place ? "SONG.RCP" : "in/SONG.RCP";
      if (!in_place) add_folder("in");
      Bytes song(whole.begin(), whole.begin() + length);
      write_file(input, song);
      write_file(in_place ? "MT32.CM6" : "in/MT32.CM6", make_control_image(13));

      EXPECT_EQ((in_place ? OpResult{OP_SHORT_FILE, OP_FILE_INPUT} : kOpDone),
                convert_sequence("SONG.RCP", input.c_str()));

      Bytes padded = renamed(song, "MT32.110");
      std::string title(reinterpret_cast<const char*>(padded.data()) + kTitleOffset);
      title = title.substr(0, kTitleSize);
      EXPECT_EQ(message(DIAG_SHORT_FILE, input) + file_block(input, "", title) +
                    control_line("MT32") + (in_place ? "" : track_line()),
                out);
      EXPECT_EQ(1, error_count);
      EXPECT_EQ(in_place ? song : padded, read_file("SONG.RCP"));
      EXPECT_EQ(kControlImageBytes, read_file("MT32.110").size());
    }
  }
}

// Every byte of the input reaches the output, whatever the blocks hold, and nothing else.
TEST_F(SequenceConversionTest, TracksPassThroughByteForByte) {
  SongSpec big;
  big.track_body_bytes = 65000;
  const Bytes header = song_naming("SONG.CM6", 0);
  auto tracks_of = [&](const Bytes& song) {
    return Bytes(song.begin() + header.size(), song.end());
  };
  struct Case {
    const char* label;
    Bytes tracks;
  };
  const Case cases[] = {
      // Units rounded up past a block's end, and sizes below a block's head.
      {"sizes no multiple of 4", block(6, 2) + block(7, 3) + block(5, 1) + block(1, 0) +
                                     block(0, 0) + block(2, 0) + block(3, 0) + block(4, 0) +
                                     blocks(10, 12) + block(9, 5)},
      // The bytes of a last read that comes short: inside a block, inside a size field.
      {"ends inside a block", blocks(17, 8) + block(44, 9)},
      {"ends inside a size", Bytes{0x30}},
      {"header only", Bytes{}},
      // What follows the 18th block, copied on after the blocks.
      {"data after the 18th block", blocks(18, 20) + Bytes(5000, 0xEE)},
      // Blocks larger than a stream buffer, with a size that needs both of its bytes.
      {"blocks of 65004 bytes", tracks_of(make_sequence(big))},
  };
  for (const Case& c : cases) {
    for (bool in_place : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + (in_place ? " in place" : " elsewhere"));
      ScopedTempDir temp;
      start_over();
      std::string input = in_place ? "SONG.RCP" : "in/SONG.RCP";
      if (!in_place) add_folder("in");
      Bytes song = header + c.tracks;
      write_file(input, song);
      write_file(in_place ? "SONG.CM6" : "in/SONG.CM6", make_control_image(1));

      EXPECT_EQ(kOpDone, convert_sequence("SONG.RCP", input.c_str()));

      EXPECT_EQ(renamed(song, "SONG.110"), read_file("SONG.RCP"));
      EXPECT_EQ(file_block(input, "SONG.CM6", kSongTitle) + control_line("SONG") +
                    (in_place ? message(DIAG_OVERWRITE, "SONG.RCP") : "") + track_line(),
                out);
      EXPECT_EQ(0, error_count);
    }
  }
}

TEST_F(SequenceConversionTest, FailingOutputWriteIsReportedOnceAfterTheProgressLine) {
  KAVO_NEEDS_FILE_SIZE_LIMIT();
  // A small song fails when the output is closed, a large one already while it is copied.
  // No file may grow, as on a full disk: the control file fails too.
  SongSpec large;
  large.title = kSongTitle;
  large.track_body_bytes = 65000;
  for (const Bytes& song : {song_naming("SONG.CM6", 36), make_sequence(large)}) {
    SCOPED_TRACE(song.size());
    ScopedTempDir temp;
    start_over();
    add_folder("in");
    write_file("in/SONG.RCP", song);
    write_file("in/SONG.CM6", make_control_image(2));
    {
      ScopedFileSizeLimit no_room(0);
      EXPECT_EQ((OpResult{OP_CANNOT_WRITE, OP_FILE_OUTPUT}),
                convert_sequence("SONG.RCP", "in/SONG.RCP"));
    }

    EXPECT_EQ(file_block("in/SONG.RCP", "SONG.CM6", kSongTitle) + control_line("SONG") +
                  message(DIAG_CANNOT_WRITE, "SONG.110") + message(DIAG_CANNOT_WRITE, "SONG.110") +
                  track_line() + message(DIAG_CANNOT_WRITE, "SONG.RCP"),
              out);
    EXPECT_EQ(3, error_count);
  }
}

// Whatever system call fails, once or from then on, the input of a conversion elsewhere stays
// as it was, and a run that reports nothing has written exactly the clean run's files.
TEST_F(SequenceConversionTest, NoFailingSystemCallDamagesASongUnseen) {
  SongSpec large;
  large.track_body_bytes = 4000;  // more than one stream buffer in each direction
  const Bytes song = make_sequence(large) + Bytes(100, 0x77);
  const Bytes control = make_control_image(8);
  for (bool in_place : {false, true}) {
    ScopedTempDir temp;
    const std::string input = in_place ? "SONG.RCP" : "in/SONG.RCP";
    if (!in_place) add_folder("in");
    auto set_up = [&] {
      write_file(input, song);
      write_file(in_place ? "SONG.CM6" : "in/SONG.CM6", control);
      remove_file("SONG.110");
      if (!in_place) remove_file("SONG.RCP");
    };
    set_up();
    start_over();
    host_inject_fault(0, 0, false);
    ASSERT_EQ(kOpDone, convert_sequence("SONG.RCP", input.c_str()));
    const long calls = host_fault_calls();
    ASSERT_EQ(0, error_count);
    const Bytes clean_sequence = read_file("SONG.RCP");
    const Bytes clean_control = read_file("SONG.110");
    for (bool from_then_on : {false, true}) {
      for (long nth = 1; nth <= calls; ++nth) {
        SCOPED_TRACE(std::string(in_place ? "in place" : "elsewhere") +
                     (from_then_on ? ", failing from call " : ", failing call ") +
                     std::to_string(nth));
        set_up();
        start_over();
        host_inject_fault(nth, EIO, from_then_on);
        convert_sequence("SONG.RCP", input.c_str());
        host_inject_fault(0, 0, false);
        if (!in_place) {
          EXPECT_EQ(song, read_file(input));
        }
        if (error_count == 0) {
          EXPECT_EQ(clean_sequence, read_file("SONG.RCP"));
          EXPECT_EQ(clean_control, read_file("SONG.110"));
        }
        // Each output is whole or was never made; in place, the song is rewritten only to
        // name a control file made whole. No new file of an output is left beside it.
        const bool control_whole = file_exists("SONG.110");
        if (control_whole) {
          EXPECT_EQ(clean_control, read_file("SONG.110"));
        }
        if (in_place) {
          const Bytes now = read_file("SONG.RCP");
          EXPECT_TRUE(now == song || (now == clean_sequence && control_whole));
        } else if (file_exists("SONG.RCP")) {
          EXPECT_EQ(clean_sequence, read_file("SONG.RCP"));
        }
        EXPECT_FALSE(file_exists(".SONG.110.kavo-partial") ||
                     file_exists(".SONG.RCP.kavo-partial"));
      }
    }
  }
}

TEST_F(SequenceConversionTest, OutputThatCannotBeOpened) {
  ScopedTempDir temp;
  add_folder("in");
  add_folder("SONG.RCP");
  write_file("in/SONG.RCP", song_naming("SONG.CM6"));
  write_file("in/SONG.CM6", make_control_image(4));

  EXPECT_EQ((OpResult{OP_CANNOT_OPEN, OP_FILE_OUTPUT}),
            convert_sequence("SONG.RCP", "in/SONG.RCP"));

  // The control file was made before the output failed.
  EXPECT_EQ(file_block("in/SONG.RCP", "SONG.CM6", kSongTitle) + control_line("SONG") +
                message(DIAG_CANNOT_OPEN, "SONG.RCP"),
            out);
  EXPECT_EQ(1, error_count);
  EXPECT_TRUE(file_exists("SONG.110"));
}

TEST_F(SequenceConversionTest, InputThatCannotBeOpened) {
  ScopedTempDir temp;
  // A sequence that exists but whose path is longer than a path buffer is not opened.
  std::string folders;
  while (folders.size() < kNameSize) folders += std::string(200, 'd') + "/";
  const std::string overlong = folders + "SONG.RCP";
  ASSERT_TRUE(make_deep_folders(folders.substr(0, folders.size() - 1)));
  write_deep_file(overlong, song_naming("SONG.CM6"));
  for (const std::string& path : {std::string("in/NONE.RCP"), overlong}) {
    SCOPED_TRACE(path);
    start_over();
    EXPECT_EQ((OpResult{OP_NOT_FOUND, OP_FILE_INPUT}), convert_sequence("SONG.RCP", path.c_str()));
    EXPECT_EQ(message(DIAG_NOT_FOUND, path), out);
    EXPECT_EQ(std::string(kRed) + kNormal, err);
    EXPECT_EQ(1, error_count);
  }
  EXPECT_FALSE(file_exists("SONG.RCP"));
}

TEST_F(SequenceConversionTest, ControlFilePathTooLongForItsBufferCannotBeOpened) {
  ScopedTempDir temp;
  // The sequence's path fits a path buffer; with the control file's longer name it does not.
  const std::string folder(250, 'd');
  add_folder(folder);
  const std::string input = folder + "/A.RCP";
  ASSERT_LT(input.size(), kNameSize);
  Bytes song = song_naming("ABCDEFGH.CM6");
  write_file(input, song);

  EXPECT_EQ(kOpDone, convert_sequence("A.RCP", input.c_str()));

  EXPECT_EQ(file_block(input, "ABCDEFGH.CM6", kSongTitle) + control_line("ABCDEFGH") +
                message(DIAG_NOT_FOUND, folder + "/ABCDEFGH.CM6") + track_line(),
            out);
  EXPECT_EQ(1, error_count);
  EXPECT_EQ(renamed(song, "ABCDEFGH.110"), read_file("A.RCP"));
  EXPECT_FALSE(file_exists("ABCDEFGH.110"));
}

}  // namespace
