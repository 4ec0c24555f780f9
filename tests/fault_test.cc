// The whole program under injected faults. For each operation, every call that reaches the
// system is made to fail in turn, once or from then on, each run in a fresh folder. After
// every run: the process ended normally with no sanitizer report; no input has changed (an
// input that is its own output holds its old bytes or exactly the converted ones); no file
// has appeared that the operation does not make (a new file of an output left beside it
// among them); every output is as it was or exactly right, and a song in place names a new
// control file only once that is whole; an output that is not right has its song named by
// an error diagnostic, with the code of the step that it follows; and the status is the
// number of error diagnostics.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <iostream>
#include <set>
#include <tuple>

#include "e2e_support.h"
#include "host/host_testing.h"
#include "reference_conversion.h"
#include "tables/conversion_tables.h"
#include "tables/table_text.h"

namespace {

// One song of a batch, with the names that its diagnostics may carry.
struct Song {
  std::string input;           // its path, as the program names it
  std::string output;          // its output name ("" in listing mode)
  std::string control_source;  // its control file and the one made of it ("" for none)
  std::string control_target;
  std::vector<std::string> files;  // the files that it writes
  std::string listing_line = {};   // in listing mode, its line (taken from a clean run)
};

struct Operation {
  std::vector<std::string> arguments;
  std::function<void()> set_up;    // makes the inputs in the current folder
  Files outputs;                   // every file written, as a clean run leaves it
  std::set<std::string> in_place;  // inputs that are outputs too
  std::vector<Song> songs;
  std::string pattern;     // a failed search names it, and concerns every song
  std::string table_file;  // so does a failed load of the tables
  bool listing = false;
  int clean_status = 0;
  std::vector<std::string> environment = {};  // of every run of the fault program
};

Bytes converted_with(const Bytes& image, const ConversionTables& tables) {
  return reference_converted(image, tables);
}

void write_all(const Files& files) {
  for (const auto& entry : files) write_file(entry.first, entry.second);
}

// ---- The operations ----

// Two songs of another folder converted into the current one, over older files there.
Operation conversion_elsewhere() {
  const Bytes a = with_trailer(large_song_naming("A.CM6", 1));
  const Bytes b = song_naming("B.CM6", kTrackBlocks, 2);
  const Bytes image_a = make_control_image(1);
  const Bytes image_b = make_control_image(2);
  Operation op;
  op.arguments = {"in/*"};
  op.set_up = [=] {
    make_folder("in");
    write_all({{"in/A.RCP", a},
               {"in/A.CM6", image_a},
               {"in/B.RCP", b},
               {"in/B.CM6", image_b},
               {"B.RCP", Bytes(100000, 0x55)},
               {"B.110", Bytes(10, 0x66)}});
  };
  op.outputs = {{"A.RCP", renamed(a, "A.110")},
                {"A.110", converted_image(image_a)},
                {"B.RCP", renamed(b, "B.110")},
                {"B.110", converted_image(image_b)}};
  op.songs = {{"IN/A.RCP", "A.RCP", "IN/A.CM6", "A.110", {"A.RCP", "A.110"}},
              {"IN/B.RCP", "B.RCP", "IN/B.CM6", "B.110", {"B.RCP", "B.110"}}};
  op.pattern = "IN/*.RCP";
  return op;
}

// Two songs of the current folder rewritten in place.
Operation conversion_in_place() {
  const Bytes a = with_trailer(large_song_naming("A.CM6", 3));
  const Bytes b = song_naming("B.CM6", kTrackBlocks, 4);
  const Bytes image_a = make_control_image(3);
  const Bytes image_b = make_control_image(4);
  Operation op;
  op.arguments = {"*"};
  op.set_up = [=] {
    write_all({{"A.RCP", a}, {"A.CM6", image_a}, {"B.RCP", b}, {"B.CM6", image_b}});
  };
  op.outputs = {{"A.RCP", renamed(a, "A.110")},
                {"A.110", converted_image(image_a)},
                {"B.RCP", renamed(b, "B.110")},
                {"B.110", converted_image(image_b)}};
  op.in_place = {"A.RCP", "B.RCP"};
  op.songs = {{"A.RCP", "A.RCP", "A.CM6", "A.110", {"A.RCP", "A.110"}},
              {"B.RCP", "B.RCP", "B.CM6", "B.110", {"B.RCP", "B.110"}}};
  op.pattern = "*.RCP";
  return op;
}

// Songs of another folder that reach the current one through links: a hard link and a
// symbolic link are rewritten in place, and a copy onto a hard link is refused.
Operation conversion_through_links() {
  const Bytes a = with_trailer(large_song_naming("A.CM6", 5));
  const Bytes b = song_naming("B.CM6", kTrackBlocks, 6);
  const Bytes c = large_song_naming("C.110", 7);
  const Bytes image_a = make_control_image(5);
  const Bytes image_b = make_control_image(6);
  Operation op;
  op.arguments = {"in/*"};
  op.set_up = [=] {
    make_folder("in");
    write_all({{"in/A.RCP", a},
               {"in/A.CM6", image_a},
               {"in/B.RCP", b},
               {"in/B.CM6", image_b},
               {"in/C.RCP", c}});
    make_hard_link("in/A.RCP", "A.RCP");
    make_symbolic_link("in/B.RCP", "B.RCP");
    make_hard_link("in/C.RCP", "C.RCP");
  };
  op.outputs = {{"in/A.RCP", renamed(a, "A.110")},
                {"A.RCP", renamed(a, "A.110")},
                {"A.110", converted_image(image_a)},
                {"in/B.RCP", renamed(b, "B.110")},
                {"B.110", converted_image(image_b)}};
  op.in_place = {"in/A.RCP", "A.RCP", "in/B.RCP"};
  op.songs = {{"IN/A.RCP", "A.RCP", "IN/A.CM6", "A.110", {"in/A.RCP", "A.RCP", "A.110"}},
              {"IN/B.RCP", "B.RCP", "IN/B.CM6", "B.110", {"in/B.RCP", "B.110"}},
              {"IN/C.RCP", "C.RCP", "", "", {}}};
  op.pattern = "IN/*.RCP";
  op.clean_status = 1;  // C names a D-series control file already
  return op;
}

// Songs for other modules copied unchanged from another folder, one over a longer file.
Operation unchanged_copy() {
  const Bytes a = large_song_naming("A.110", 8);
  const Bytes b = song_naming("B.D20", kTrackBlocks, 9);
  Operation op;
  op.arguments = {"in/*"};
  op.set_up = [=] {
    make_folder("in");
    write_all({{"in/A.RCP", a}, {"in/B.RCP", b}, {"A.RCP", Bytes(100000, 0x55)}});
  };
  op.outputs = {{"A.RCP", a}, {"B.RCP", b}};
  op.songs = {{"IN/A.RCP", "A.RCP", "", "", {"A.RCP"}}, {"IN/B.RCP", "B.RCP", "", "", {"B.RCP"}}};
  op.pattern = "IN/*.RCP";
  op.clean_status = 2;  // both are reported as copied unchanged
  return op;
}

// Control files found without regard to case, longer than an image, or named by default.
Operation control_file_conversion() {
  const Bytes a = song_naming("", kTrackBlocks, 10);
  const Bytes b = song_naming("b.cm6", kTrackBlocks, 11);
  Bytes image_a = make_control_image(10);
  const Bytes image_b = make_control_image(11);
  const Bytes long_a = [&] {
    Bytes bytes = image_a;
    bytes.insert(bytes.end(), 500, 0x77);
    return bytes;
  }();
  Operation op;
  op.arguments = {"in/*"};
  op.set_up = [=] {
    make_folder("in");
    write_all({{"in/A.RCP", a}, {"in/MT32.CM6", long_a}, {"in/B.RCP", b}, {"in/B.CM6", image_b}});
  };
  op.outputs = {{"A.RCP", renamed(a, "MT32.110")},
                {"MT32.110", converted_image(image_a)},
                {"B.RCP", renamed(b, "b.110")},
                {"b.110", converted_image(image_b)}};
  op.songs = {{"IN/A.RCP", "A.RCP", "IN/MT32.CM6", "MT32.110", {"A.RCP", "MT32.110"}},
              {"IN/B.RCP", "B.RCP", "IN/b.CM6", "b.110", {"B.RCP", "b.110"}}};
  op.pattern = "IN/*.RCP";
  return op;
}

// Names that hold a byte 0x5C, each one component, a copy, and an output that is refused: a
// link to a file outside the batch.
Operation awkward_names_and_outputs() {
  const std::string katakana = "\x83\\\x83\x93\x83O";  // ソング: 83 5C 83 93 83 4F
  const Bytes odd = large_song_naming("X.CM6", 16);
  const Bytes sjis = song_naming(katakana + ".CM6", kTrackBlocks, 17);
  const Bytes first_copy = song_naming("B.D20", kTrackBlocks, 18);
  const Bytes linked = song_naming("L.CM6", kTrackBlocks, 20);
  const Bytes image_x = make_control_image(16);
  const Bytes image_k = make_control_image(17);
  const Bytes image_l = make_control_image(20);
  Operation op;
  op.arguments = {"in/*"};
  op.set_up = [=] {
    make_folder("in");
    write_all({{"in/x\\y.rcp", odd},
               {"in/X.CM6", image_x},
               {"in/" + katakana + ".RCP", sjis},
               {"in/" + katakana + ".CM6", image_k},
               {"in/B.RCP", first_copy},
               {"in/L.RCP", linked},
               {"in/L.CM6", image_l},
               {"keep.dat", Bytes(300, 0x33)}});
    make_symbolic_link("keep.dat", "L.RCP");
  };
  op.outputs = {{"x\\y.rcp", renamed(odd, "X.110")},
                {"X.110", converted_image(image_x)},
                {katakana + ".RCP", renamed(sjis, katakana + ".110")},
                {katakana + ".110", converted_image(image_k)},
                {"B.RCP", first_copy},
                {"L.110", converted_image(image_l)}};
  op.songs = {{"IN/x\\y.rcp", "x\\y.rcp", "IN/X.CM6", "X.110", {"x\\y.rcp", "X.110"}},
              {"IN/" + katakana + ".RCP",
               katakana + ".RCP",
               "IN/" + katakana + ".CM6",
               katakana + ".110",
               {katakana + ".RCP", katakana + ".110"}},
              {"IN/B.RCP", "B.RCP", "", "", {"B.RCP"}},
              {"IN/L.RCP", "L.RCP", "IN/L.CM6", "L.110", {"L.110"}}};
  op.pattern = "IN/*.RCP";
  op.clean_status = 2;  // the copy reported, and the link refused
  return op;
}

// The tables loaded from a table text, then two songs converted through them.
Operation table_load() {
  ConversionTables tables = reference_builtin_tables();
  tables.reverb_map[0] = 9;
  tables.timbre_map[3] = TimbreMapEntry{70, -12};
  for (std::uint8_t& entry : tables.rhythm_map) entry = static_cast<std::uint8_t>(127 - entry);
  const std::string text = printed_tables(tables);

  const Bytes a = song_naming("A.CM6", kTrackBlocks, 12);
  const Bytes b = song_naming("B.CM6", kTrackBlocks, 13);
  const Bytes image_a = make_control_image(12);
  const Bytes image_b = make_control_image(13);
  Operation op;
  op.arguments = {"-cT.TXT", "in/*"};
  op.set_up = [=] {
    make_folder("in");
    write_file("T.TXT", text);
    write_all({{"in/A.RCP", a}, {"in/A.CM6", image_a}, {"in/B.RCP", b}, {"in/B.CM6", image_b}});
  };
  op.outputs = {{"A.RCP", renamed(a, "A.110")},
                {"A.110", converted_with(image_a, tables)},
                {"B.RCP", renamed(b, "B.110")},
                {"B.110", converted_with(image_b, tables)}};
  op.songs = {{"IN/A.RCP", "A.RCP", "IN/A.CM6", "A.110", {"A.RCP", "A.110"}},
              {"IN/B.RCP", "B.RCP", "IN/B.CM6", "B.110", {"B.RCP", "B.110"}}};
  op.pattern = "IN/*.RCP";
  op.table_file = "T.TXT";
  return op;
}

// A control file that is no MT-32 image beside one that is: the first is refused before its
// .110 is opened, so an older .110 of that name stays as it was.
Operation control_file_refused() {
  const Bytes a = song_naming("A.CM6", kTrackBlocks, 21);
  const Bytes b = song_naming("B.CM6", kTrackBlocks, 22);
  const std::string text = "# not a control image\n";
  const Bytes image_b = make_control_image(22);
  const Bytes older(64, 0x42);
  Operation op;
  op.arguments = {"in/*"};
  op.set_up = [=] {
    make_folder("in");
    write_all({{"in/A.RCP", a},
               {"in/A.CM6", Bytes(text.begin(), text.end())},
               {"A.110", older},
               {"in/B.RCP", b},
               {"in/B.CM6", image_b}});
  };
  op.outputs = {{"A.RCP", renamed(a, "A.110")},
                {"B.RCP", renamed(b, "B.110")},
                {"B.110", converted_image(image_b)}};
  op.songs = {{"IN/A.RCP", "A.RCP", "IN/A.CM6", "A.110", {"A.RCP"}},
              {"IN/B.RCP", "B.RCP", "IN/B.CM6", "B.110", {"B.RCP", "B.110"}}};
  op.pattern = "IN/*.RCP";
  op.clean_status = 1;
  return op;
}

// A table text with a line that holds no value: the run ends after the load, and no song is
// touched.
Operation table_refused() {
  std::string text = printed_tables(reference_builtin_tables());
  text.replace(0, text.find('\n'), "/* not a value: */ 3 4");
  const Bytes a = song_naming("A.CM6", kTrackBlocks, 23);
  const Bytes image_a = make_control_image(23);
  Operation op;
  op.arguments = {"-cT.TXT", "in/*"};
  op.set_up = [=] {
    make_folder("in");
    write_file("T.TXT", text);
    write_all({{"in/A.RCP", a}, {"in/A.CM6", image_a}});
  };
  op.songs = {{"IN/A.RCP", "A.RCP", "IN/A.CM6", "A.110", {}}};
  op.pattern = "IN/*.RCP";
  op.table_file = "T.TXT";
  op.clean_status = 1;
  return op;
}

// Control files to be made over their own sources, through a symbolic link and a hard link:
// they are never opened for writing, and the sequences are still converted.
Operation control_file_onto_its_source() {
  const Bytes a = song_naming("A.CM6", kTrackBlocks, 16);
  const Bytes b = song_naming("B.CM6", kTrackBlocks, 17);
  const Bytes image_a = make_control_image(16);
  const Bytes image_b = make_control_image(17);
  Operation op;
  op.arguments = {"in/*"};
  op.set_up = [=] {
    make_folder("in");
    write_all({{"in/A.RCP", a}, {"in/A.CM6", image_a}, {"in/B.RCP", b}, {"in/B.CM6", image_b}});
    make_symbolic_link("in/A.CM6", "A.110");
    make_hard_link("in/B.CM6", "B.110");
  };
  op.outputs = {{"A.RCP", renamed(a, "A.110")}, {"B.RCP", renamed(b, "B.110")}};
  op.songs = {{"IN/A.RCP", "A.RCP", "IN/A.CM6", "A.110", {"A.RCP"}},
              {"IN/B.RCP", "B.RCP", "IN/B.CM6", "B.110", {"B.RCP"}}};
  op.pattern = "IN/*.RCP";
  op.clean_status = 2;  // each control file is reported as one that cannot be opened
  return op;
}

// The listing of two songs.
Operation listing() {
  const Bytes a = large_song_naming("A.CM6", 14);
  const Bytes b = song_naming("B.GSD", kTrackBlocks, 15);
  Operation op;
  op.arguments = {"-t", "in/*"};
  op.set_up = [=] {
    make_folder("in");
    write_all({{"in/A.RCP", a}, {"in/B.RCP", b}});
  };
  op.songs = {{"IN/A.RCP", "", "", "", {}}, {"IN/B.RCP", "", "", "", {}}};
  op.pattern = "IN/*.RCP";
  op.listing = true;
  return op;
}

// An operation whose new files of outputs are named from the start, as where the system
// makes no unnamed files: the rename of every output, and its removal on a failure.
Operation with_named_new_files(Operation op) {
  op.environment.push_back("KAVO_TEST_NAMED=1");
  return op;
}

// The operations of the sweep, by the names of its instances.
struct NamedOperation {
  const char* name;
  Operation (*make)();
};
const NamedOperation kOperations[] = {
    {"ConversionElsewhereNamed", [] { return with_named_new_files(conversion_elsewhere()); }},
    {"ConversionInPlaceNamed", [] { return with_named_new_files(conversion_in_place()); }},
    {"UnchangedCopyNamed", [] { return with_named_new_files(unchanged_copy()); }},
    {"ConversionElsewhere", conversion_elsewhere},
    {"ConversionInPlace", conversion_in_place},
    {"ConversionThroughLinks", conversion_through_links},
    {"UnchangedCopy", unchanged_copy},
    {"ControlFileConversion", control_file_conversion},
    {"TableLoad", table_load},
    {"ControlFileRefused", control_file_refused},
    {"TableRefused", table_refused},
    {"ControlFileOntoItsSource", control_file_onto_its_source},
    {"AwkwardNamesAndOutputs", awkward_names_and_outputs},
    {"Listing", listing},
};

// The operation of name into op; false for a name of none, so that a misspelt instance
// fails instead of sweeping some other operation.
bool operation_named(const std::string& name, Operation* op) {
  for (const NamedOperation& named : kOperations) {
    if (name != named.name) continue;
    *op = named.make();
    return true;
  }
  return false;
}

// Makes the inputs and sets the times of every folder back, so that each run makes the
// same calls in the same order.
void prepare(const Operation& op) {
  op.set_up();
  age_folder(".");
  if (file_exists("in")) age_folder("in");  // a folder wherever a set-up makes one
}

// The codes with which the Parts report a file in the role it has for a song.
const std::set<int> kInputCodes = {DIAG_NOT_FOUND, DIAG_SHORT_FILE, DIAG_NOT_MT32_SEQUENCE,
                                   DIAG_ALREADY_D_SERIES, DIAG_NOT_COPIED};
const std::set<int> kOutputCodes = {DIAG_CANNOT_OPEN, DIAG_CANNOT_WRITE, DIAG_OVERWRITE};
const std::set<int> kSourceCodes = {DIAG_NOT_FOUND, DIAG_SHORT_FILE, DIAG_NOT_MT32_CONTROL};
const std::set<int> kTargetCodes = {DIAG_CANNOT_OPEN, DIAG_CANNOT_WRITE};

// Whether a diagnostic about name with code fits the role of name in song.
bool fits(const Song& song, const Report& report) {
  const std::pair<const std::string*, const std::set<int>*> roles[] = {
      {&song.input, &kInputCodes},
      {&song.output, &kOutputCodes},
      {&song.control_source, &kSourceCodes},
      {&song.control_target, &kTargetCodes}};
  for (const auto& role : roles) {
    if (*role.first == report.name && role.second->count(report.code) == 1) return true;
  }
  return false;
}

// Whether a diagnostic about name with code concerns every song of the batch.
bool concerns_all(const Operation& op, const Report& report) {
  const bool table_line =
      !op.table_file.empty() && report.code == DIAG_BAD_TABLE_VALUE &&
      report.name.compare(0, op.table_file.size() + 1, op.table_file + ":") == 0;
  return (report.name == op.pattern && report.code == DIAG_NOT_FOUND) ||
         (report.name == op.table_file &&
          (report.code == DIAG_NOT_FOUND || report.code == DIAG_SHORT_FILE)) ||
         table_line;
}

bool song_reported(const Operation& op, const Song& song, const std::vector<Report>& errors) {
  return std::any_of(errors.begin(), errors.end(), [&](const Report& report) {
    return fits(song, report) || concerns_all(op, report);
  });
}

// Whether reports holds one about name with code.
bool has_report(const std::vector<Report>& reports, const std::string& name, int code) {
  return std::any_of(reports.begin(), reports.end(), [&](const Report& report) {
    return report.name == name && report.code == code;
  });
}

// Each diagnostic of a converted song has the code of the step that it stands after: the
// song's input fails to open before its file block, or fails a read before the block (the
// header) or after the track line (the tracks); its control file, once not found, and its
// target, once not opened, are not used further; an output not opened gets no tracks, and
// a write fails after the tracks or, for a copy, after the file block.
void check_report_steps(const Operation& op, const std::string& out,
                        const std::vector<Report>& reports) {
  if (op.listing) return;
  for (const Song& song : op.songs) {
    const std::size_t block = out.find("\nFILE [" + song.input + "]");
    const std::size_t next = block == std::string::npos ? block : out.find("\nFILE [", block + 1);
    std::size_t tracks = block == std::string::npos ? block : out.find("Track=", block);
    if (tracks > next) tracks = std::string::npos;
    for (const Report& report : reports) {
      SCOPED_TRACE("diagnostic " + std::to_string(report.code) + " about " + report.name);
      if (report.name == song.input && report.code == DIAG_NOT_FOUND) {
        EXPECT_EQ(block, std::string::npos) << "an input that did not open has a file block";
      }
      if (report.name == song.input && report.code == DIAG_SHORT_FILE) {
        EXPECT_TRUE(report.at < block || (tracks != std::string::npos && report.at > tracks))
            << "a failed read of the input between its file block and its tracks";
      }
      if (report.name == song.control_source &&
          (report.code == DIAG_NOT_FOUND || report.code == DIAG_NOT_MT32_CONTROL)) {
        EXPECT_FALSE(has_report(reports, song.control_source, DIAG_SHORT_FILE) ||
                     has_report(reports, song.control_target, DIAG_CANNOT_OPEN) ||
                     has_report(reports, song.control_target, DIAG_CANNOT_WRITE))
            << "a control file not found was used further";
      }
      if (report.name == song.control_target && report.code == DIAG_CANNOT_OPEN) {
        EXPECT_FALSE(has_report(reports, song.control_source, DIAG_SHORT_FILE) ||
                     has_report(reports, song.control_target, DIAG_CANNOT_WRITE))
            << "a target not opened was used further";
      }
      if (report.name == song.output && report.code == DIAG_CANNOT_OPEN) {
        EXPECT_EQ(tracks, std::string::npos) << "an output not opened got tracks";
      }
      if (report.name == song.output && report.code == DIAG_CANNOT_WRITE) {
        const std::size_t step = song.control_source.empty() ? block : tracks;
        EXPECT_TRUE(step != std::string::npos && report.at > step)
            << "a failed write of the output before its "
            << (song.control_source.empty() ? "file block" : "tracks");
      }
    }
  }
}

// The checks after a run with a fault.
void check_faulted_run(const Operation& op, const Files& before, const FaultRun& fault) {
  const RunResult& run = fault.run;
  ASSERT_GE(run.status, 0) << "the process did not exit normally\n" << run.err;
  EXPECT_FALSE(has_sanitizer_report(run.err)) << run.err;
  const std::vector<Report> errors = errors_in(run.out);
  EXPECT_EQ(run.status, std::min<int>(static_cast<int>(errors.size()), 255)) << run.out;
  // Every diagnostic, warnings included, is one that the Parts give for that file.
  std::vector<Report> all = errors;
  for (const Report& warning : reports_in(run.out, {DIAG_OVERWRITE, DIAG_NOT_COPIED})) {
    all.push_back(warning);
  }
  for (const Report& report : all) {
    const bool known = concerns_all(op, report) ||
                       std::any_of(op.songs.begin(), op.songs.end(),
                                   [&](const Song& song) { return fits(song, report); });
    EXPECT_TRUE(known) << "diagnostic " << report.code << " about " << report.name;
  }
  check_report_steps(op, run.out, all);

  const Files after = snapshot_folder(".");
  for (const auto& entry : after) {
    EXPECT_TRUE(before.count(entry.first) == 1 || op.outputs.count(entry.first) == 1)
        << "stray file " << entry.first;
  }
  for (const auto& entry : before) {
    auto found = after.find(entry.first);
    if (found == after.end()) {
      ADD_FAILURE() << "lost file " << entry.first;
      continue;
    }
    auto output = op.outputs.find(entry.first);
    if (op.in_place.count(entry.first) == 1) {
      EXPECT_TRUE(found->second == entry.second || found->second == output->second)
          << entry.first << " is neither its old content nor the converted one";
    } else if (output == op.outputs.end()) {
      EXPECT_TRUE(found->second == entry.second) << "input " << entry.first << " changed";
    }
  }
  // Every output is written beside its place and renamed there whole: whatever failed, it is
  // as it was (or still missing) or exactly right. A song in place names its new control
  // file only once that file is whole. (A table text read in part makes other outputs,
  // whole all the same: that run is told by its report.)
  const bool tables_changed = std::any_of(
      errors.begin(), errors.end(), [&](const Report& report) { return concerns_all(op, report); });
  for (const auto& output : op.outputs) {
    if (tables_changed) break;
    const auto found = after.find(output.first);
    const auto old = before.find(output.first);
    if (found == after.end()) {
      EXPECT_TRUE(old == before.end()) << output.first << " is gone";
    } else {
      EXPECT_TRUE(found->second == output.second ||
                  (old != before.end() && found->second == old->second))
          << output.first << " is neither as it was nor whole";
    }
  }
  for (const Song& song : op.songs) {
    for (const std::string& path : song.files) {
      if (tables_changed || op.in_place.count(path) == 0 || song.control_target.empty()) continue;
      const auto rewritten = after.find(path);
      if (rewritten == after.end() || rewritten->second != op.outputs.at(path)) continue;
      if (before.count(path) == 1 && before.at(path) == op.outputs.at(path)) continue;
      const auto control = after.find(song.control_target);
      EXPECT_TRUE(control != after.end() && control->second == op.outputs.at(song.control_target))
          << path << " was rewritten in place to name a control file that is not whole";
    }
  }
  for (const Song& song : op.songs) {
    bool right = song.listing_line.empty() || run.out.find(song.listing_line) != std::string::npos;
    for (const std::string& path : song.files) {
      auto found = after.find(path);
      right = right && found != after.end() && found->second == op.outputs.at(path);
    }
    EXPECT_TRUE(right || song_reported(op, song, errors))
        << "the song of " << song.input << " came out wrong without a report\n"
        << run.out;
  }
}

TEST(FaultLoopNames, OnlyTheNameOfAnOperationFindsOne) {
  Operation op;
  EXPECT_TRUE(operation_named("Listing", &op));
  EXPECT_TRUE(op.listing);
  for (const char* name : {"Listting", "listing", "", "ConversionElsewhereNamedOnce"}) {
    EXPECT_FALSE(operation_named(name, &op)) << name;
  }
}

using SweepParam = std::tuple<std::string, bool>;

class FaultLoop : public ::testing::TestWithParam<SweepParam> {};

TEST_P(FaultLoop, EveryFailingCallIsSurvivedAndReportedOrHarmless) {
  Operation op;
  ASSERT_TRUE(operation_named(std::get<0>(GetParam()), &op))
      << "no operation named " << std::get<0>(GetParam());
  const bool from_then_on = std::get<1>(GetParam());

  // A clean run: its calls are the injection points, and its outputs what every run must
  // leave or report.
  Files before;
  long calls = 0;
  {
    ScopedTempDir dir;
    prepare(op);
    before = snapshot_folder(".");
    FaultRun clean = run_fault_program(op.arguments, op.environment);
    ASSERT_EQ(clean.run.status, op.clean_status) << clean.run.out;
    ASSERT_FALSE(has_sanitizer_report(clean.run.err)) << clean.run.err;
    ASSERT_GT(clean.calls, 0);
    calls = clean.calls;
    const Files after = snapshot_folder(".");
    for (const auto& entry : op.outputs) {
      ASSERT_TRUE(after.count(entry.first) == 1 && after.at(entry.first) == entry.second)
          << entry.first << " of the clean run";
    }
    for (Song& song : op.songs) {
      if (!op.listing) break;
      const std::string& path = song.input;
      const std::size_t at = clean.run.out.find(path + " ");
      ASSERT_NE(at, std::string::npos) << clean.run.out;
      song.listing_line = clean.run.out.substr(at, clean.run.out.find('\n', at) + 1 - at);
    }
  }

  // The errno varies with the call and the mode, so that each call fails with two of them;
  // the program takes no other turn for one than for another.
  const int error_numbers[] = {EIO, ENOSPC, ENOMEM};
  long reached = 0;
  for (long nth = 1; nth <= calls + 1; ++nth) {
    const int error_number = error_numbers[(nth + (from_then_on ? 1 : 0)) % 3];
    SCOPED_TRACE((from_then_on ? "failing from call " : "failing call ") + std::to_string(nth) +
                 " of " + std::to_string(calls) + " with errno " + std::to_string(error_number));
    ScopedTempDir dir;
    prepare(op);
    std::vector<std::string> environment = op.environment;
    environment.push_back(fault_variable(nth, error_number, from_then_on));
    FaultRun run = run_fault_program(op.arguments, environment);
    if (nth <= calls) {
      // The calls before the nth are those of the clean run, so the nth is reached.
      EXPECT_GE(run.calls, nth);
      if (run.calls >= nth) ++reached;
    } else {
      // One past the last call: the run is the clean one.
      EXPECT_EQ(run.calls, calls);
      EXPECT_EQ(run.run.status, op.clean_status);
    }
    check_faulted_run(op, before, run);
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(reached, calls);
  std::cout << std::get<0>(GetParam()) << (from_then_on ? ", from then on: " : ", once: ")
            << reached << " of " << calls << " host calls failed and reached\n";
  RecordProperty("host_calls", static_cast<int>(calls));
}

#ifdef _WIN32
// The operations through links need symbolic links, which wine does not make, and the
// awkward names are POSIX names ("\\" and Shift-JIS bytes in them); the loops of the others
// run there.
#define KAVO_POSIX_OPERATIONS
#else
#define KAVO_POSIX_OPERATIONS                                                     \
  "ConversionThroughLinks", "ControlFileOntoItsSource", "AwkwardNamesAndOutputs", \
      "ConversionElsewhereNamed", "ConversionInPlaceNamed", "UnchangedCopyNamed",
#endif

INSTANTIATE_TEST_SUITE_P(
    WholeProgram, FaultLoop,
    ::testing::Combine(::testing::Values(KAVO_POSIX_OPERATIONS "ConversionElsewhere",
                                         "ConversionInPlace", "UnchangedCopy",
                                         "ControlFileConversion", "TableLoad", "ControlFileRefused",
                                         "TableRefused", "Listing"),
                       ::testing::Bool()),
    [](const ::testing::TestParamInfo<SweepParam>& info) {
      return std::get<0>(info.param) + (std::get<1>(info.param) ? "FromThenOn" : "Once");
    });

}  // namespace
