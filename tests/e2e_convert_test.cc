// End to end: the real kavo binary converts songs in a temporary folder; stdout, stderr,
// status and every file left behind are compared byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "e2e_support.h"
#include "util/path.h"

namespace {

// gtest builds a new fixture object for every test, so dir is made anew each time and lives until
// that test ends. The tests name their files by relative paths and list every file they expect,
// inputs included.
class ConvertTest : public ::testing::Test {
 protected:
  ScopedTempDir dir;
};

// The argument has neither an extension nor the case of the file on disk, and the song is still
// found. What is made goes into the current folder, and the two files in sub keep their bytes.
TEST_F(ConvertTest, SongInAnotherFolderIsConvertedIntoTheCurrentOne) {
  make_folder("sub");
  Bytes sequence = song_naming("SONG.CM6");
  Bytes image = make_control_image(7);
  write_file("sub/song.rcp", sequence);
  write_file("sub/song.cm6", image);

  RunResult run = run_kavo_binary({"sub/song"});

  // The search line shows the pattern in upper case with .RCP added; the file block shows the
  // folder in upper case, followed by the name as it is spelled on disk.
  expect_run(run,
             search_line("SUB/SONG.RCP", 1) + file_block("SUB/song.rcp", "SONG.CM6", kSongTitle) +
                 control_line("SONG") + track_line() + finished(),
             banner(), 0);
  // The two outputs get their names from different places: the sequence from the file that was
  // found (song.rcp), the control file from the name inside the song (SONG.CM6 gives SONG.110).
  expect_files({{"sub/song.rcp", sequence},
                {"sub/song.cm6", image},
                {"song.rcp", renamed(sequence, "SONG.110")},
                {"SONG.110", converted_image(image)}});
}

TEST_F(ConvertTest, FilesOfTheSameNameInAnyCaseAreReplacedWithoutWarning) {
  make_folder("SUB");
  Bytes sequence = song_naming("song.cm6");
  Bytes image = make_control_image(8);
  write_file("SUB/Song.Rcp", sequence);
  write_file("SUB/SONG.cm6", image);
  // The earlier outputs: SONG.RCP differs in case from the source Song.Rcp, so a case-sensitive
  // file system could hold both names.
  write_file("SONG.RCP", std::string("old sequence"));
  write_file("song.110", std::string("old control file"));

  RunResult run = run_kavo_binary({"sub/SONG.rcp"});

  expect_run(run,
             search_line("SUB/SONG.RCP", 1) + file_block("SUB/Song.Rcp", "song.cm6", kSongTitle) +
                 control_line("song") + track_line() + finished(),
             banner(), 0);
  // Song.Rcp goes into the existing SONG.RCP, which keeps its spelling, and no second file appears
  // beside it. No overwrite message is expected, since neither replaced file is an input of the
  // run.
  expect_files({{"SUB/Song.Rcp", sequence},
                {"SUB/SONG.cm6", image},
                {"SONG.RCP", renamed(sequence, "song.110")},
                {"song.110", converted_image(image)}});
}

// With the song in the current folder, input and output are the same file, and this is what brings
// the overwrite warning.
TEST_F(ConvertTest, SongInTheCurrentFolderIsRewrittenInPlace) {
  // The name is padded with blanks before its dot. They are dropped before the name is shown or
  // looked up, so the song finds SONG.CM6 and is made to name SONG.110.
  Bytes sequence = song_naming("SONG    .CM6");
  Bytes image = make_control_image(9);
  write_file("SONG.RCP", sequence);
  write_file("SONG.CM6", image);

  RunResult run = run_kavo_binary({"song.rcp"});

  // The overwrite message is a warning: it puts warning escapes on standard error but leaves the
  // status at 0.
  expect_run(run,
             search_line("SONG.RCP", 1) + file_block("SONG.RCP", "SONG.CM6", kSongTitle) +
                 control_line("SONG") + message(DIAG_OVERWRITE, "SONG.RCP") + track_line() +
                 finished(),
             banner() + warning_escapes(), 0);
  expect_files({{"SONG.RCP", renamed(sequence, "SONG.110")},
                {"SONG.CM6", image},
                {"SONG.110", converted_image(image)}});
}

// A song with an empty control-file name falls back to MT32.CM6 in the folder of the song. Both
// runs use the same sequence bytes, and only the presence of that file differs.
TEST_F(ConvertTest, SongNamingNoControlFileUsesMt32) {
  make_folder("in");
  Bytes with_file = song_naming("");
  Bytes image = make_control_image(10);
  write_file("in/A.RCP", with_file);
  write_file("in/MT32.CM6", image);
  make_folder("alone");
  write_file("alone/B.RCP", with_file);

  RunResult run = run_kavo_binary({"in/a"});
  expect_run(run,
             search_line("IN/A.RCP", 1) + file_block("IN/A.RCP", "", kSongTitle) +
                 control_line("MT32") + track_line() + finished(),
             banner(), 0);

  // Without an MT32.CM6 the sequence still names MT32.110.
  run = run_kavo_binary({"alone/b"});
  // The missing file counts as one error, hence status 1, but the sequence is converted all the
  // same.
  expect_run(run,
             search_line("ALONE/B.RCP", 1) + file_block("ALONE/B.RCP", "", kSongTitle) +
                 control_line("MT32") + message(DIAG_NOT_FOUND, "ALONE/MT32.CM6") + track_line() +
                 finished(),
             banner() + error_escapes(), 1);
  // MT32.110 is the work of the first run; the second found nothing to convert and left it as it
  // was.
  expect_files({{"in/A.RCP", with_file},
                {"in/MT32.CM6", image},
                {"alone/B.RCP", with_file},
                {"A.RCP", renamed(with_file, "MT32.110")},
                {"B.RCP", renamed(with_file, "MT32.110")},
                {"MT32.110", converted_image(image)}});
}

// A marker in the header stops the conversion of the control file, although SONG.CM6 is there to
// be read. The sequence is still made to name SONG.110.
TEST_F(ConvertTest, MarkerAtOffset96LeavesTheControlFileAlone) {
  Bytes sequence = song_naming("SONG.CM6");
  const char marker[] = "mt32.110";
  // sizeof counts the terminator, so nine bytes are copied: the eight characters of the marker and
  // a zero that ends it.
  std::copy(marker, marker + sizeof marker, sequence.begin() + kMarkerOffset);
  write_file("SONG.RCP", sequence);
  write_file("SONG.CM6", make_control_image(11));

  RunResult run = run_kavo_binary({"SONG"});

  // No control line is expected between the file block and the overwrite warning, and the list
  // below has no SONG.110.
  expect_run(run,
             search_line("SONG.RCP", 1) + file_block("SONG.RCP", "SONG.CM6", kSongTitle) +
                 message(DIAG_OVERWRITE, "SONG.RCP") + track_line() + finished(),
             banner() + warning_escapes(), 0);
  expect_files({{"SONG.RCP", renamed(sequence, "SONG.110")}, {"SONG.CM6", make_control_image(11)}});
}

// The extension of the control-file name decides what becomes of a song. Those that are not for
// the MT-32 are reported as errors but still copied byte for byte, so the current folder ends up
// with all the songs of the batch.
TEST_F(ConvertTest, SongsForOtherModulesAreCopiedUnchanged) {
  make_folder("sub");
  Bytes d_series = song_naming("SONG.110");
  Bytes foreign = song_naming("SONG.GSD");
  // Without a dot the name has no extension, so the letters CM6 at its end do not make it an MT-32
  // song.
  Bytes no_dot = song_naming("SONGCM6");
  write_file("sub/D.RCP", d_series);
  write_file("sub/F.RCP", foreign);
  write_file("sub/N.RCP", no_dot);

  RunResult run = run_kavo_binary({"sub/*"});

  // The songs are expected in the order of their names, and each adds one error, which makes the
  // status 3 although all three copies succeed.
  expect_run(run,
             search_line("SUB/*.RCP", 3) + file_block("SUB/D.RCP", "SONG.110", kSongTitle) +
                 message(DIAG_ALREADY_D_SERIES, "SUB/D.RCP") +
                 file_block("SUB/F.RCP", "SONG.GSD", kSongTitle) +
                 message(DIAG_NOT_MT32_SEQUENCE, "SUB/F.RCP") +
                 file_block("SUB/N.RCP", "SONGCM6", kSongTitle) +
                 message(DIAG_NOT_MT32_SEQUENCE, "SUB/N.RCP") + finished(),
             banner() + error_escapes() + error_escapes() + error_escapes(), 3);
  expect_files({{"sub/D.RCP", d_series},
                {"sub/F.RCP", foreign},
                {"sub/N.RCP", no_dot},
                {"D.RCP", d_series},
                {"F.RCP", foreign},
                {"N.RCP", no_dot}});
}

// The unchanged copy would have the same name and folder as its source. Writing it could destroy
// the only copy of the song, so the step is refused and the file keeps its bytes.
TEST_F(ConvertTest, CopyOntoItselfIsRefusedWithAWarning) {
  // The extra X shows that a name still counts as a D-series one when something follows .110.
  Bytes d_series = song_naming("SONG.110X");
  write_file("D.RCP", d_series);

  RunResult run = run_kavo_binary({"d"});

  // Two messages but status 1: the D-series report is an error, the refused copy only a warning.
  // Standard error carries their escapes in the same order.
  expect_run(run,
             search_line("D.RCP", 1) + file_block("D.RCP", "SONG.110X", kSongTitle) +
                 message(DIAG_ALREADY_D_SERIES, "D.RCP") + message(DIAG_NOT_COPIED, "D.RCP") +
                 finished(),
             banner() + error_escapes() + warning_escapes(), 1);
  expect_files({{"D.RCP", d_series}});
}

// A control file that is missing and one that ends early are both errors, but neither stops the
// batch or keeps its sequence from being converted.
TEST_F(ConvertTest, MissingAndShortControlFiles) {
  make_folder("sub");
  Bytes missing = song_naming("GONE.CM6");
  Bytes short_one = song_naming("SHORT.CM6");
  Bytes image = make_control_image(12);
  // The first 100 bytes include offset 18, where the test below puts the names of other devices,
  // so the cut file still begins as an MT-32 image and is converted.
  Bytes short_image(image.begin(), image.begin() + 100);
  write_file("sub/A.RCP", missing);
  write_file("sub/B.RCP", short_one);
  write_file("sub/SHORT.CM6", short_image);

  RunResult run = run_kavo_binary({"sub/?"});

  // The part that could not be read is expected as zeros, so SHORT.110 is the conversion of a
  // full-sized image.
  Bytes padded = short_image;
  padded.resize(kControlImageBytes, 0);
  // The short file is reported twice and counted twice. With the missing GONE.CM6 that makes three
  // errors, three pairs of escapes and status 3.
  expect_run(run,
             search_line("SUB/?.RCP", 2) + file_block("SUB/A.RCP", "GONE.CM6", kSongTitle) +
                 control_line("GONE") + message(DIAG_NOT_FOUND, "SUB/GONE.CM6") + track_line() +
                 file_block("SUB/B.RCP", "SHORT.CM6", kSongTitle) + control_line("SHORT") +
                 message(DIAG_SHORT_FILE, "SUB/SHORT.CM6") +
                 message(DIAG_SHORT_FILE, "SUB/SHORT.CM6") + track_line() + finished(),
             banner() + error_escapes() + error_escapes() + error_escapes(), 3);
  expect_files({{"sub/A.RCP", missing},
                {"sub/B.RCP", short_one},
                {"sub/SHORT.CM6", short_image},
                {"A.RCP", renamed(missing, "GONE.110")},
                {"B.RCP", renamed(short_one, "SHORT.110")},
                {"SHORT.110", converted_image(padded)}});
}

// A control file is converted only when it begins as an MT-32 (or CM-64) image does: a text
// renamed .CM6, or an image of another device, makes no .110, and one already in the current
// folder keeps its bytes.
TEST_F(ConvertTest, ControlFileThatIsNoMt32ImageMakesNoD110File) {
  make_folder("sub");
  const std::string readme = "# KAVO\n\nA converter of MIDI songs.\n";
  Bytes cm64 = make_control_image(13);
  // Five bytes at offset 18 tell the devices apart. CM-64 is accepted like MT-32, while D-110
  // below is turned down, though the rest of both images is made in the same way.
  std::memcpy(cm64.data() + 18, "CM-64", 5);
  Bytes d110 = make_control_image(14);
  std::memcpy(d110.data() + 18, "D-110", 5);
  const Bytes text(readme.begin(), readme.end());
  const Bytes a = song_naming("A.CM6"), b = song_naming("B.CM6"), c = song_naming("C.CM6");
  write_file("sub/A.RCP", a);
  write_file("sub/A.CM6", text);
  write_file("sub/B.RCP", b);
  write_file("sub/B.CM6", d110);
  write_file("sub/C.RCP", c);
  write_file("sub/C.CM6", cm64);
  const std::string earlier = "a good .110 of an earlier run";
  // A.110 is there before the run and must survive it. If the output were opened before the input
  // had been checked, the refused A.CM6 would leave it empty.
  write_file("A.110", earlier);

  RunResult run = run_kavo_binary({"sub/?"});

  // A and B add one error each, so the status is 2; C passes without a message.
  expect_run(run,
             search_line("SUB/?.RCP", 3) + file_block("SUB/A.RCP", "A.CM6", kSongTitle) +
                 control_line("A") + message(DIAG_NOT_MT32_CONTROL, "SUB/A.CM6") + track_line() +
                 file_block("SUB/B.RCP", "B.CM6", kSongTitle) + control_line("B") +
                 message(DIAG_NOT_MT32_CONTROL, "SUB/B.CM6") + track_line() +
                 file_block("SUB/C.RCP", "C.CM6", kSongTitle) + control_line("C") + track_line() +
                 finished(),
             banner() + error_escapes() + error_escapes(), 2);
  // A.RCP and B.RCP are made to name .110 files even though this run makes neither of those. A.110
  // holds the earlier text, and there is no B.110.
  expect_files({{"sub/A.RCP", a},
                {"sub/A.CM6", text},
                {"sub/B.RCP", b},
                {"sub/B.CM6", d110},
                {"sub/C.RCP", c},
                {"sub/C.CM6", cm64},
                {"A.110", Bytes(earlier.begin(), earlier.end())},
                {"A.RCP", renamed(a, "A.110")},
                {"B.RCP", renamed(b, "B.110")},
                {"C.RCP", renamed(c, "C.110")},
                {"C.110", converted_image(cm64)}});
}

// No input is the program's own output: a sequence, a control file or a table text that is
// the file standard output or standard error was sent into fails to open, as a file that is
// not there does; every other input of such a run works as always.
TEST_F(ConvertTest, InputThatIsTheRunsOwnLogIsNotRead) {
  make_folder("sub");
  const Bytes sequence = song_naming("SONG.CM6");
  const Bytes image = make_control_image(15);
  write_file("sub/SONG.RCP", sequence);
  write_file("sub/SONG.CM6", image);
  const std::string converted =
      file_block("SUB/SONG.RCP", "SONG.CM6", kSongTitle) + control_line("SONG") + track_line();
  // Turns an expected log into file contents, so that a redirected stream can be compared along
  // with the other files.
  auto bytes = [](const std::string& text) { return Bytes(text.begin(), text.end()); };

  // A log beside the songs: the songs are converted, the log is not taken for one.
  RunResult run = run_kavo_binary_into(REDIRECT_STDOUT, "sub/LOG.RCP", {"sub/*"});
  const std::string log =
      search_line("SUB/*.RCP", 2) + message(DIAG_NOT_FOUND, "SUB/LOG.RCP") + converted + finished();
  // Standard output went into the log, so nothing of it is captured here; its text is checked as
  // the contents of sub/LOG.RCP.
  expect_run(run, "", banner() + error_escapes(), 1);
  expect_files({{"sub/SONG.RCP", sequence},
                {"sub/SONG.CM6", image},
                {"sub/LOG.RCP", bytes(log)},
                {"SONG.RCP", renamed(sequence, "SONG.110")},
                {"SONG.110", converted_image(image)}});

  // The control file of the song is the log.
  std::remove("SONG.RCP");
  // The next run makes no SONG.110, so one left over from this run would spoil the file list.
  std::remove("SONG.110");
  std::remove("sub/LOG.RCP");
  // The redirection replaces the image in SONG.CM6 with the log. The run must report the file as
  // not found instead of reading its own messages back as a control file.
  run = run_kavo_binary_into(REDIRECT_STDOUT, "sub/SONG.CM6", {"sub/song"});
  expect_run(run, "", banner() + error_escapes(), 1);
  // SONG.CM6 holds nothing but the log. The sequence still names SONG.110, which was not made.
  expect_files({{"sub/SONG.RCP", sequence},
                {"sub/SONG.CM6",
                 bytes(search_line("SUB/SONG.RCP", 1) +
                       file_block("SUB/SONG.RCP", "SONG.CM6", kSongTitle) + control_line("SONG") +
                       message(DIAG_NOT_FOUND, "SUB/SONG.CM6") + track_line() + finished())},
                {"SONG.RCP", renamed(sequence, "SONG.110")}});

  // The table text is the log, or the file of standard error.
  write_file("sub/SONG.CM6", image);
  std::remove("SONG.RCP");
  // A table text that cannot be opened ends the run before any song is searched for, so the log is
  // a single message without a search line or a closing part.
  run = run_kavo_binary_into(REDIRECT_STDOUT, "T.TXT", {"-cT.TXT", "sub/song"});
  expect_run(run, "", banner() + error_escapes(), 1);
  // Here standard error is the file, so the message arrives on standard output while the banner
  // and the escapes go into E.TXT.
  run = run_kavo_binary_into(REDIRECT_STDERR, "E.TXT", {"-pcE.TXT", "sub/song"});
  expect_run(run, message(DIAG_NOT_FOUND, "E.TXT"), "", 1);
  // SONG.RCP was removed before these two runs, and its absence shows that neither of them went on
  // to convert the song.
  expect_files({{"sub/SONG.RCP", sequence},
                {"sub/SONG.CM6", image},
                {"T.TXT", bytes(message(DIAG_NOT_FOUND, "T.TXT"))},
                {"E.TXT", bytes(banner() + error_escapes())}});
}

// Nor is an output the program's own log: a sequence or a control file to be made where
// standard output or standard error is sent is refused as a file that cannot be opened, and
// the log keeps every message.
TEST_F(ConvertTest, OutputThatIsTheRunsOwnLogIsNotReplaced) {
  make_folder("sub");
  const Bytes sequence = song_naming("SONG.CM6");
  const Bytes image = make_control_image(16);
  write_file("sub/SONG.RCP", sequence);
  write_file("sub/SONG.CM6", image);
  auto bytes = [](const std::string& text) { return Bytes(text.begin(), text.end()); };
  // The part of standard output that both runs share; they differ in which of the two outputs is
  // refused after it.
  const std::string shown = search_line("SUB/SONG.RCP", 1) +
                            file_block("SUB/SONG.RCP", "SONG.CM6", kSongTitle) +
                            control_line("SONG");

  // The log lies where the converted sequence would go. Replacing it would lose the messages
  // written so far.
  RunResult run = run_kavo_binary_into(REDIRECT_STDOUT, "SONG.RCP", {"sub/song"});
  expect_run(run, "", banner() + error_escapes(), 1);
  // SONG.110 is complete, because the control file is converted before the sequence is opened for
  // writing. The refusal takes the place of the track line.
  expect_files({{"sub/SONG.RCP", sequence},
                {"sub/SONG.CM6", image},
                {"SONG.110", converted_image(image)},
                {"SONG.RCP", bytes(shown + message(DIAG_CANNOT_OPEN, "SONG.RCP") + finished())}});

  std::remove("SONG.RCP");
  std::remove("SONG.110");
  // Now the control file is the refused output. The sequence follows it and is written normally,
  // so the track line is back.
  run = run_kavo_binary_into(REDIRECT_STDERR, "SONG.110", {"sub/song"});
  expect_run(run, shown + message(DIAG_CANNOT_OPEN, "SONG.110") + track_line() + finished(), "", 1);
  expect_files({{"sub/SONG.RCP", sequence},
                {"sub/SONG.CM6", image},
                {"SONG.RCP", renamed(sequence, "SONG.110")},
                {"SONG.110", bytes(banner() + error_escapes())}});
}

// A sequence that ends inside its header is reported but still converted, with zeros in place of
// what is missing.
TEST_F(ConvertTest, ShortSequenceIsReadAsZerosAndNothingIsAppended) {
  make_folder("sub");
  Bytes sequence = song_naming("SONG.CM6");
  Bytes cut(sequence.begin(), sequence.begin() + 400);  // ends before the control-file name
  write_file("sub/S.RCP", cut);

  RunResult run = run_kavo_binary({"sub/s"});

  Bytes header = cut;
  // The expected output is a whole header and no more: the input had no bytes after it, so none
  // may be added.
  header.resize(kHeaderBytes, 0);
  // The title has to lie within the 400 bytes that were kept, and it is shown as in a whole file.
  std::string title(cut.begin() + kTitleOffset,
                    cut.begin() + kTitleOffset + std::strlen(kSongTitle));
  // The control-file name is read as zeros and so as empty, which leads to MT32.CM6. Its absence
  // is the second error after the short file, hence status 2.
  expect_run(run,
             search_line("SUB/S.RCP", 1) + message(DIAG_SHORT_FILE, "SUB/S.RCP") +
                 file_block("SUB/S.RCP", "", title) + control_line("MT32") +
                 message(DIAG_NOT_FOUND, "SUB/MT32.CM6") + track_line() + finished(),
             banner() + error_escapes() + error_escapes(), 2);
  expect_files({{"sub/S.RCP", cut}, {"S.RCP", renamed(header, "MT32.110")}});
}

// The same long sequence is converted once from another folder and once in place, since both ways
// have to carry over the bytes at its end. Only the status and the files are checked, not the
// messages.
TEST_F(ConvertTest, EveryByteAfterTheEighteenthTrackIsKept) {
  make_folder("sub");
  Bytes sequence = with_trailer(song_naming("LONG.CM6", 36));
  write_file("sub/LONG.RCP", sequence);
  write_file("HERE.RCP", sequence);

  // Each song looks for its control file in its own folder, so LONG.CM6 is needed both in sub and
  // in the current one.
  write_file("sub/LONG.CM6", make_control_image(36));
  write_file("LONG.CM6", make_control_image(36));
  RunResult run = run_kavo_binary({"sub/long"});
  EXPECT_EQ(run.status, 0);
  RunResult in_place = run_kavo_binary({"here"});
  EXPECT_EQ(in_place.status, 0);  // rewritten in place: a warning only

  // HERE.RCP and LONG.RCP end up with equal bytes. Both songs name LONG.CM6, so the second run
  // makes LONG.110 again from an equal image.
  expect_files({{"sub/LONG.RCP", sequence},
                {"sub/LONG.CM6", make_control_image(36)},
                {"LONG.CM6", make_control_image(36)},
                {"LONG.110", converted_image(make_control_image(36))},
                {"LONG.RCP", renamed(sequence, "LONG.110")},
                {"HERE.RCP", renamed(sequence, "LONG.110")}});
}

TEST_F(ConvertTest, FailedWritesOfBothOutputsAreReported) {
  KAVO_NEEDS_FILE_SIZE_LIMIT();
  make_folder("sub");
  Bytes sequence = song_naming("SONG.CM6");
  Bytes image = make_control_image(13);
  write_file("sub/SONG.RCP", sequence);
  write_file("sub/SONG.CM6", image);

  // No file may grow: every write to one fails, as on a full disk.
  RunResult run;
  {
    // The inputs are written before the limit is set, as it would stop the test's own writes too.
    // The inner block lifts it again before the results are checked, and run is declared outside
    // to outlive it.
    ScopedFileSizeLimit no_room(0);
    run = run_kavo_binary({"sub/song"});
  }

  // The failed SONG.110 is reported twice and the failed SONG.RCP once, which gives three errors.
  // The first failure does not keep the program from trying the sequence.
  expect_run(run,
             search_line("SUB/SONG.RCP", 1) + file_block("SUB/SONG.RCP", "SONG.CM6", kSongTitle) +
                 control_line("SONG") + message(DIAG_CANNOT_WRITE, "SONG.110") +
                 message(DIAG_CANNOT_WRITE, "SONG.110") + track_line() +
                 message(DIAG_CANNOT_WRITE, "SONG.RCP") + finished(),
             banner() + error_escapes() + error_escapes() + error_escapes(), 3);
}

// The same full disk, but for a song that is copied instead of converted: .D20 is no MT-32 name,
// so one output is tried and no control file.
TEST_F(ConvertTest, FailedUnchangedCopyIsReported) {
  KAVO_NEEDS_FILE_SIZE_LIMIT();
  make_folder("sub");
  Bytes sequence = song_naming("SONG.D20");
  write_file("sub/SONG.RCP", sequence);

  RunResult run;
  {
    ScopedFileSizeLimit no_room(0);
    run = run_kavo_binary({"sub/song"});
  }

  // Two separate errors make the status 2: the song is not for the MT-32, and its copy could not
  // be written.
  expect_run(run,
             search_line("SUB/SONG.RCP", 1) + file_block("SUB/SONG.RCP", "SONG.D20", kSongTitle) +
                 message(DIAG_NOT_MT32_SEQUENCE, "SUB/SONG.RCP") +
                 message(DIAG_CANNOT_WRITE, "SONG.RCP") + finished(),
             banner() + error_escapes() + error_escapes(), 2);
}

// A name without wildcards that finds no song, and a pattern whose folder does not exist,
// are errors reported with the pattern, in conversion and in listing; a pattern that finds
// nothing in a folder that exists is none.
TEST_F(ConvertTest, NamesThatFindNothing) {
  make_folder("empty");
  // What standard error holds after exactly one error; a case with two appends another pair of
  // escapes.
  const std::string error = banner() + error_escapes();
  // --hlep is taken for the name of a song and reported as not found. With -t a search prints
  // neither a search line nor a closing part, so one that finds nothing in an existing folder
  // leaves standard output empty.
  const struct {
    std::vector<std::string> arguments;
    std::string out;
    std::string err;
    int status;
  } cases[] = {
      {{"nothing"}, search_finding_nothing("NOTHING.RCP") + finished(), error, 1},
      {{"--hlep"}, search_finding_nothing("--HLEP.RCP") + finished(), error, 1},
      {{"no/such/song"}, search_finding_nothing("NO/SUCH/SONG.RCP") + finished(), error, 1},
      {{"no/such/folder/*"}, search_finding_nothing("NO/SUCH/FOLDER/*.RCP") + finished(), error, 1},
      {{"empty/*"}, search_line("EMPTY/*.RCP", 0) + finished(), banner(), 0},
      {{"nothing?"}, search_line("NOTHING?.RCP", 0) + finished(), banner(), 0},
      {{"-t", "nothing"}, message(DIAG_NOT_FOUND, "NOTHING.RCP"), error, 1},
      {{"-t", "no/*"}, message(DIAG_NOT_FOUND, "NO/*.RCP"), error, 1},
      {{"-t", "empty/*"}, "", banner(), 0},
      // Each is counted.
      {{"a", "b*", "no/*"},
       search_finding_nothing("A.RCP") + search_line("B*.RCP", 0) +
           search_finding_nothing("NO/*.RCP") + finished(),
       error + error_escapes(),
       2},
  };
  for (const auto& c : cases) {
    std::string command;
    for (const std::string& argument : c.arguments) command += " " + argument;
    // Every case is checked by the same line, so a failure has to say which command it belongs to.
    SCOPED_TRACE("kavo" + command);
    expect_run(run_kavo_binary(c.arguments), c.out, c.err, c.status);
  }
  // No run may leave a file behind; the folder made above is not counted as one.
  expect_files({});
}

// The pattern fits its buffer of 260 bytes, but its folder and a found name together do
// not: that song is reported, in conversion and in listing, not passed over.
TEST_F(ConvertTest, FoundFileWhosePathDoesNotFitIsReported) {
  // A folder whose pattern ("/*.RCP" added) just fits a path buffer, while the path of a
  // file of twelve characters in it does not.
  std::string folder;
  while (folder.size() + 1 + 200 < kNameSize - 10) folder += std::string(200, 'd') + "/";
  // Brings the folder to exactly kNameSize - 10 bytes. With 4096 that is 4086: the pattern takes
  // 4092 and fits with its terminator, while the path of the song takes 4099 and does not. Pieces
  // of 200 characters stay below the usual limit of 255 bytes for one name.
  folder += std::string(kNameSize - 10 - folder.size(), 'd');
  ASSERT_TRUE(make_deep_folders(folder));
  write_deep_file(folder + "/LONGNAME.RCP", song_naming("X.D20"));
  std::string shown_folder = folder;
  // Messages show the folder in upper case, and d is the only letter in it.
  for (char& c : shown_folder) c = c == 'd' ? 'D' : c;
  // The message names the whole path, although it does not fit a path buffer.
  const std::string whole = shown_folder + "/LONGNAME.RCP";

  // The search counts the song as found, and the error comes when its path has to be built.
  expect_run(run_kavo_binary({folder + "/*"}),
             search_line(shown_folder + "/*.RCP", 1) + message(DIAG_NOT_FOUND, whole) + finished(),
             banner() + error_escapes(), 1);
  expect_run(run_kavo_binary({"-t", folder + "/*"}), message(DIAG_NOT_FOUND, whole),
             banner() + error_escapes(), 1);
}

// Six hundred songs that each cause one error test both a long list of found files and a count too
// large for an exit status.
TEST_F(ConvertTest, BatchBeyondTheListSizeAndStatusBeyond255) {
  make_folder("many");
  const int kSongs = 600;
  std::string expected_out = search_line("MANY/*.RCP", kSongs);
  std::string expected_err = banner();
  Files expected;
  Bytes sequence = song_naming("X.D20", 1);
  for (int i = 0; i < kSongs; ++i) {
    char name[16];
    // Four digits with leading zeros make the order of the names that of the numbers, so the
    // expected output can be built in the same loop.
    std::snprintf(name, sizeof name, "S%04d.RCP", i);
    write_file(std::string("many/") + name, sequence);
    // Each song is expected twice with the same bytes: the source in many and the unchanged copy
    // in the current folder.
    expected["many/" + std::string(name)] = sequence;
    expected[name] = sequence;
    expected_out += file_block(std::string("MANY/") + name, "X.D20", kSongTitle) +
                    message(DIAG_NOT_MT32_SEQUENCE, std::string("MANY/") + name);
    expected_err += error_escapes();
  }

  RunResult run = run_kavo_binary({"many/*"});

  // A POSIX exit status keeps only eight bits: 600 would arrive as 88, and 512 as 0, which means
  // success. The count is therefore held at 255.
  expect_run(run, expected_out + finished(), expected_err, 255);
  expect_files(expected);
}

TEST_F(ConvertTest, StatusCountsErrorsButNotWarnings) {
  write_file("A.RCP", song_naming("A.110"));  // error 6 and warning 255
  write_file("B.RCP", song_naming("B.CM6"));  // error 1 (no B.CM6): left as it is
  write_file("C.RCP", song_naming("C.CM6"));  // warning 8
  write_file("C.CM6", make_control_image(14));

  // All three songs lie in the current folder, so each would be written onto itself.
  RunResult run = run_kavo_binary({"*"});

  // The errors of A and B count; the warnings of A and C do not.
  EXPECT_EQ(run.status, 2);
  // In order: the error and the warning of A, the error of B, the warning of C. B brings no
  // overwrite warning.
  EXPECT_EQ(run.err,
            banner() + error_escapes() + warning_escapes() + error_escapes() + warning_escapes());
}

}  // namespace
