/*
 * Checks what list_sequence prints and returns for sequence files that are built in memory and
 * written to disk beforehand. header_of makes the header, the tests lengthen or cut it, and the
 * captured out, err and error_count are compared exactly, down to the blanks. Good files must give
 * one listing line and no error, while short or unopenable ones must give a diagnostic in its
 * place. Captured text and counts carry over between calls, so the loops clear what they compare
 * afresh.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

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

// A header of title and control-file name fields as given, every other byte zero.
Bytes header_of(const std::string& title, const std::string& control_field) {
  // The copies below check no length, so title may have at most 64 bytes and control_field at most
  // 12. The zeros end shorter texts: "S.CM6" leaves byte 459 zero, where the name stops.
  Bytes header(kSequenceHeaderSize, 0);
  std::memcpy(header.data() + kTitleOffset, title.data(), title.size());
  std::memcpy(header.data() + kControlFileNameOffset, control_field.data(), control_field.size());
  return header;
}

class SequenceListingTest : public ConsoleTest {
 protected:
  ScopedTempDir temp;
};

TEST_F(SequenceListingTest, PrintsOneLineOfFixedWidths) {
  const std::string full_title = "A TITLE THAT FILLS ALL SIXTY-FOUR BYTES OF ITS FIELD  UP TO HERE";
  // One character fewer would leave a zero inside the field, and the full-title case would no
  // longer test a title without a terminator.
  ASSERT_EQ(kTitleSize, full_title.size());
  struct Case {
    const char* label;
    std::string path;
    Bytes file;
    std::int32_t size;
    std::string line;
  };
  Bytes demo = header_of("DEMO SONG", "DEMO.CM6    ");
  // The size printed is the one given, not the file's own.
  Bytes demo_song = demo;
  demo_song.resize(demo.size() + 500, 0x11);
  // The widths are minimums: the 29-byte path overruns its 24 columns uncut, and a ten-digit size
  // overruns its 8. "F  U  L  L.X" fills all 12 bytes of its field and loses six blanks.
  const Case cases[] = {
      {"demo", "DEMO.RCP", demo_song, 12345,
       "DEMO.RCP                ,DEMO SONG                     ,   12345,DEMO.CM6\n"},
      {"no control file", "NONE.RCP", header_of("DEMO SONG", std::string(12, '\0')), 12345,
       "NONE.RCP                ,DEMO SONG                     ,   12345,\n"},
      {"blank control file", "BLANK.RCP", header_of("DEMO SONG", std::string(12, ' ')), 1414,
       "BLANK.RCP               ,DEMO SONG                     ,    1414,\n"},
      {"long path", "SONGS/COLLECTION/LONGDEMO.RCP", demo, 12345,
       "SONGS/COLLECTION/LONGDEMO.RCP,DEMO SONG                     ,   12345,DEMO.CM6\n"},
      {"full title", "FULL.RCP", header_of(full_title, "F  U  L  L.X"), 7,
       "FULL.RCP                ," + full_title + ",       7,FULL.X\n"},
      // Widths count bytes: the two double-byte characters take four.
      {"shift-jis title", "SJIS.RCP",
       header_of("\x83"
                 "f\x83\x82",
                 "S.CM6"),
       1,
       "SJIS.RCP                ,\x83"
       "f\x83\x82                          ,       1,S.CM6\n"},
      {"wide size", "WIDE.RCP", header_of("", "W.CM6"), 2147483647,
       "WIDE.RCP                ,                              ,2147483647,W.CM6\n"},
  };
  ASSERT_TRUE(make_folder("SONGS"));
  ASSERT_TRUE(make_folder("SONGS/COLLECTION"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    out.clear();
    write_file(c.path, c.file);
    EXPECT_EQ(kOpDone, list_sequence(c.path.c_str(), c.size));
    EXPECT_EQ(c.line, out);
    EXPECT_EQ("", err);
  }
  // One check after the loop covers all cases, since the count is not reset between them.
  EXPECT_EQ(0, error_count);
}

TEST_F(SequenceListingTest, FileShorterThanAHeaderIsReportedAndNotListed) {
  Bytes file = header_of("SHORT", "SHORT.CM6");
  // This leaves 1413 bytes, one short of a header. Both text fields are complete, yet neither may
  // be shown.
  file.pop_back();
  write_file("SHORT.RCP", file);
  EXPECT_EQ((OpResult{OP_SHORT_FILE, OP_FILE_INPUT}), list_sequence("SHORT.RCP", 1413));
  EXPECT_EQ(message(DIAG_SHORT_FILE, "SHORT.RCP"), out);
  EXPECT_EQ(std::string(kRed) + kNormal, err);
  EXPECT_EQ(1, error_count);
}

TEST_F(SequenceListingTest, FileThatCannotBeOpenedIsReported) {
  // A file that exists but whose path is longer than a path buffer counts as missing.
  std::string folders;
  while (folders.size() < kNameSize) folders += std::string(200, 'd') + "/";
  const std::string overlong = folders + std::string(100, 'e') + ".RCP";
  ASSERT_TRUE(make_deep_folders(folders.substr(0, folders.size() - 1)));
  // The file holds a whole header, so its content gives no reason to refuse it; the length of the
  // path does.
  write_deep_file(overlong, header_of("LONG", "LONG.CM6"));
  for (const std::string& path : {std::string("MISSING.RCP"), overlong}) {
    SCOPED_TRACE(path);
    out.clear();
    error_count = 0;
    EXPECT_EQ((OpResult{OP_NOT_FOUND, OP_FILE_INPUT}), list_sequence(path.c_str(), 100));
    EXPECT_EQ(message(DIAG_NOT_FOUND, path), out);
    EXPECT_EQ(1, error_count);
  }
}

}  // namespace
