/*
 * Checks the reporter through the two streams it writes: the message text is expected in out, the
 * colour escapes and the notice about a bad colour setting in err. The tests drive report,
 * set_color and choose_colors directly and then compare whole captured strings, so one extra or
 * missing byte fails. error_count and colors_enabled are globals that these calls change, and the
 * first expectations hold only when a test starts with a count of zero and colours on.
 */
#include "base/diagnostics.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "base/texts.h"
#include "host/host.h"
#include "host/host_testing.h"
#include "test_support.h"

namespace {

class DiagnosticsTest : public ConsoleTest {};

TEST_F(DiagnosticsTest, ErrorIsRedMessageThenNormalAndCounts) {
  EXPECT_EQ(report("SONG.RCP", DIAG_NOT_FOUND), 1);
  EXPECT_EQ(out, message(DIAG_NOT_FOUND, "SONG.RCP"));
  EXPECT_EQ(err, std::string(kRed) + kNormal);
  EXPECT_EQ(error_count, 1);
}

// A name of any length is shown whole and masked, also where it is too long for the
// reporter's own buffers and goes out in pieces: a control character at every place, and a
// C1 control (C2 9B) at each place where a piece could end, is masked all the same.
TEST_F(DiagnosticsTest, NamesOfAnyLengthAreShownWholeWithoutControls) {
  choose_output("utf-8", LocaleVariables{nullptr, nullptr, nullptr, nullptr, nullptr});
  for (std::size_t length : {std::size_t{20}, 2 * kNameSize - 1, 2 * kNameSize, 5 * kNameSize}) {
    // The last place, kNameSize - 1, puts C2 just before the kNameSize boundary and 9B just behind
    // it.
    for (std::size_t at = kNameSize - 5; at < kNameSize; ++at) {
      SCOPED_TRACE(std::to_string(length) + " bytes, C1 at " + std::to_string(at));
      std::string name(length, 'n');
      std::string shown = name;
      name[0] = '\x1b';
      shown[0] = '?';
      // A name too short to hold the pair is still tested with the escape character at its start.
      if (at + 2 < length) {
        name.replace(at, 2, "\xc2\x9b");
        // Two bytes become one mark, so a name of 2 * kNameSize bytes is shown in 2 * kNameSize -
        // 1.
        shown.replace(at, 2, "?");
      }
      out.clear();
      report(name.c_str(), DIAG_NOT_FOUND);
      EXPECT_EQ(out, to_utf8(message(DIAG_NOT_FOUND, shown)));
    }
  }
  choose_output(nullptr, LocaleVariables{nullptr, nullptr, nullptr, nullptr, nullptr});
}

TEST_F(DiagnosticsTest, WarningsAreYellowAndNotCounted) {
  EXPECT_EQ(report("A.RCP", DIAG_OVERWRITE), 0);
  EXPECT_EQ(report("B.RCP", DIAG_NOT_COPIED), 0);
  // Red comes first even for a warning, because report sets it before it looks at the kind of
  // code.
  EXPECT_EQ(err, std::string(kRed) + kYellow + kNormal + kRed + kYellow + kNormal);
  EXPECT_EQ(out, message(DIAG_OVERWRITE, "A.RCP") + message(DIAG_NOT_COPIED, "B.RCP"));
  EXPECT_EQ(exit_status(), 0);
}

TEST_F(DiagnosticsTest, EveryErrorCountsAlsoForTheSameFileAndTheCopyCases) {
  report("X", DIAG_NOT_MT32_SEQUENCE);
  report("X", DIAG_NOT_MT32_SEQUENCE);
  report("Y", DIAG_ALREADY_D_SERIES);
  report("Y", DIAG_OVERWRITE);
  EXPECT_EQ(error_count, 3);
  EXPECT_EQ(exit_status(), 3);
}

TEST_F(DiagnosticsTest, StatusStopsAt255AndTheCountCannotOverflow) {
  error_count = 255;
  EXPECT_EQ(exit_status(), 255);
  // The count goes on to 256 here; a process status keeps only its low eight bits, so 256 itself
  // would read as success.
  report("X", DIAG_SHORT_FILE);
  EXPECT_EQ(exit_status(), 255);
  error_count = std::numeric_limits<std::int16_t>::max();
  report("X", DIAG_SHORT_FILE);
  // At the maximum a warning must skip its decrement as well as its increment, or the count would
  // drop to 32766.
  report("X", DIAG_OVERWRITE);
  EXPECT_EQ(error_count, std::numeric_limits<std::int16_t>::max());
  EXPECT_EQ(exit_status(), 255);
}

TEST_F(DiagnosticsTest, SetColorWritesOnlyKnownIndices) {
  const char* const expected[] = {"\x1b[30m", "\x1b[34m", "\x1b[31m", "\x1b[35m",
                                  "\x1b[32m", "\x1b[36m", "\x1b[33m", "\x1b[m"};
  for (int index = 0; index < 8; ++index) {
    err.clear();
    set_color(index);
    EXPECT_EQ(err, expected[index]) << index;
  }
  err.clear();
  // These are the nearest indices outside the table of eight sequences.
  set_color(-1);
  set_color(8);
  EXPECT_EQ(err, "");
  EXPECT_EQ(out, "");
}

TEST_F(DiagnosticsTest, ColoursAreChosenOnceFromTheSettingsAndTheTerminal) {
  const struct {
    const char* kavo_color;
    const char* no_color;
    bool terminal;
    bool colors;
  } cases[] = {
      {nullptr, nullptr, true, true},   {nullptr, nullptr, false, false},
      {"", nullptr, true, true},        {"", "", true, true},
      {nullptr, "1", true, false},      {"auto", "1", true, false},
      {"auto", nullptr, false, false},  {"Auto", nullptr, true, true},
      {"always", nullptr, false, true}, {"ALWAYS", "1", false, true},
      {"never", nullptr, true, false},  {"nEvEr", "", true, false},
      {"alwaysx", nullptr, true, true}, {"alwaysx", nullptr, false, false},
      {"yes", "1", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kavo_color ? c.kavo_color : "(unset)") + " NO_COLOR=" +
                 (c.no_color ? c.no_color : "(unset)") + (c.terminal ? " terminal" : ""));
    // Starting from the opposite value makes a call that decides nothing fail.
    colors_enabled = !c.colors;
    choose_colors(c.kavo_color, c.no_color, c.terminal);
    EXPECT_EQ(colors_enabled, c.colors);
    // Drops the notice that "alwaysx" and "yes" cause, leaving only the escapes of the report.
    err.clear();
    report("X", DIAG_OVERWRITE);
    EXPECT_EQ(err, c.colors ? std::string(kRed) + kYellow + kNormal : "");
  }
  // out is not cleared between the cases, so this covers the messages of all of them.
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
}

TEST_F(DiagnosticsTest, UnknownColourSettingIsToldWithoutItsControls) {
  choose_colors("on\x1b[2J", nullptr, false);
  EXPECT_EQ(err, printed(unknown_color_format.japanese, "on?[2J"));
  EXPECT_FALSE(colors_enabled);
  EXPECT_EQ(out, "");
  err.clear();
  for (const char* known : {"", "auto", "always", "never"}) choose_colors(known, nullptr, true);
  EXPECT_EQ(err, "");
}

}  // namespace
