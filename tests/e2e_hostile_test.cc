// End to end: hostile surroundings of a run. Closed standard descriptors, names that hold a
// byte 0x5C, folders that differ only in case, outputs that are links or special files, two
// songs with one output, inputs that never end, long paths, limits of file size and memory.
// The real kavo binary runs in a temporary folder; stdout, stderr, status and every file left
// are compared byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace {

const char kTitle[] = "HOSTILE";

Bytes song_naming(const std::string& control, std::uint32_t seed = 1) {
  SongSpec recipe;
  recipe.title = kTitle;
  recipe.control_file_name = control;
  recipe.seed = seed;
  return make_sequence(recipe);
}

void write_all(const Files& files) {
  for (const auto& entry : files) write_file(entry.first, entry.second);
}

// In the child, before kavo starts: the descriptors given are closed.
std::function<void()> closing(const std::vector<int>& descriptors) {
  return [descriptors] {
    for (int fd : descriptors) close(fd);
  };
}

bool contains(const std::vector<int>& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// ---- Closed standard descriptors ----

// Songs rewritten in place while standard input, output or error is closed: no file opened
// takes a standard descriptor, so no console text lands in a song or a control file.
TEST(ClosedDescriptorsTest, ConsoleTextNeverLandsInAFile) {
  constexpr int kSongs = 300;  // their console text is many times a console buffer
  const std::vector<std::vector<int>> closed_sets = {{0, 1}, {0, 1, 2}, {1, 2}, {1}, {2}};
  for (const std::vector<int>& closed : closed_sets) {
    ScopedTempDir dir;
    std::string trace;
    for (int fd : closed) trace += std::to_string(fd) + " ";
    SCOPED_TRACE("closed: " + trace);
    const Bytes image = make_control_image(1);
    Files given = {{"ALL.CM6", image}};
    Files expected = {{"ALL.CM6", image}, {"ALL.110", converted_image(image)}};
    std::string out = search_line("*.RCP", kSongs);
    std::string err = banner();
    for (int n = 0; n < kSongs; ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "S%03d.RCP", n);
      const Bytes song = song_naming("ALL.CM6", static_cast<std::uint32_t>(n));
      given[name] = song;
      expected[name] = renamed(song, "ALL.110");
      out += file_block(name, "ALL.CM6", kTitle) + control_line("ALL") +
             message(DIAG_OVERWRITE, name) + track_line();
      err += warning_escapes();
    }
    write_all(given);

    RunResult run = run_program(KAVO_BINARY, {"*"}, {}, closing(closed));

    expect_run(run, contains(closed, 1) ? "" : out + finished(), contains(closed, 2) ? "" : err, 0);
    expect_files(expected);
  }
}

}  // namespace
