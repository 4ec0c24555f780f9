// Helpers of every test program, unit and end-to-end alike:
// - a temporary folder as the current folder, whole files written, read and listed, and
//   folders whose times lie far back (ScopedTempDir, write_file, read_file, age_folder);
// - the rights of an unprivileged user for a child process (drop_rights);
// - test songs and what the program makes of them, from the layout as written here rather
//   than from the program's own constants (song_naming, renamed, kControlImageBytes);
// - the program's console texts as a test expects them (message, file_block, track_line);
// - the conversion tables compared and printed (same_tables, printed_tables);
// - a unit test's captured console and the program's globals put back (ConsoleTest).
#ifndef KAVO_TESTS_TEST_SUPPORT_H_
#define KAVO_TESTS_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>

#include "base/op_result.h"
#include "song_maker.h"
#include "tables/conversion_tables.h"
#include "util/printf_format.h"

// ---- Folders and files ----

// A fresh temporary folder that is the current folder while the object lives; removed
// with its contents afterwards.
struct ScopedTempDir {
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  std::string path;      // absolute
  std::string previous;  // the current folder before
};

// Writes bytes to path, creating or replacing it (the parent must exist).
void write_file(const std::string& path, const Bytes& bytes);
void write_file(const std::string& path, const std::string& text);
// The whole content of path; empty when it cannot be read.
Bytes read_file(const std::string& path);

// An operation's result as a failed expectation shows it: its two numbers.
std::ostream& operator<<(std::ostream& out, const OpResult& result);
std::string read_text(const std::string& path);
bool file_exists(const std::string& path);
// Every regular file below folder (relative paths, sorted) with its content; a symbolic
// link as "-> " and its target.
std::map<std::string, Bytes> snapshot_folder(const std::string& folder);
// Sets the times of folder far into the past (a test fails when it cannot): the program's
// folder cache then trusts its listing at once, so that runs make the same calls, and any
// later change of the folder shows in its times.
void age_folder(const std::string& folder);

// Portable forms of the system calls that tests set folders and files up with; false on
// failure. A folder is made with the usual rights (0755 on POSIX).
bool make_folder(const std::string& path);
bool make_hard_link(const std::string& target, const std::string& link);
// False where the system or the user cannot make symbolic links (Windows, wine): a test
// then skips.
bool make_symbolic_link(const std::string& target, const std::string& link);
bool remove_file(const std::string& path);
// Makes a file read-only: its mode 0444 on POSIX, its attribute on Windows.
bool make_read_only(const std::string& path);
bool change_folder(const std::string& path);
// Whether this user may write a file made read-only (root on POSIX; wine run by root).
bool user_writes_read_only_files();
// Makes a file size bytes long, sparse where the file system can.
bool set_file_size(const std::string& path, long long size);

// Sets or removes a variable of this process's environment, which the programs it runs
// inherit; false on failure.
bool set_variable(const std::string& name, const std::string& value);
bool unset_variable(const std::string& name);

// While it lives, no file that this process (or a child it starts) writes may grow beyond
// limit bytes: a write past it fails with EFBIG, SIGXFSZ being ignored, as a write to a full
// disk fails. The test's inputs are written before it is made.
struct ScopedFileSizeLimit {
  explicit ScopedFileSizeLimit(unsigned long long limit);
  ~ScopedFileSizeLimit();
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
  unsigned long long previous_soft;  // the limit before
  void (*previous_handler)(int);     // the disposition of SIGXFSZ before
};

// Skips the test where a process has no limit of a file's size (Windows): the full disk
// that it stands for is then tested on POSIX only.
#ifdef _WIN32
#define KAVO_NEEDS_FILE_SIZE_LIMIT() \
  GTEST_SKIP() << "no limit of a file's size here, which stands for a full disk"
#else
#define KAVO_NEEDS_FILE_SIZE_LIMIT() static_cast<void>(0)
#endif

// Makes the folders of relative (components joined by "/") one below the other, entering
// each, so that the whole may be longer than the system takes in one path; back in the
// current folder afterwards. False when one cannot be made.
bool make_deep_folders(const std::string& relative);
// Writes bytes to the file relative (below deep folders, as above).
void write_deep_file(const std::string& relative, const Bytes& bytes);
// Reads the file relative (below deep folders, as above); empty when it cannot be read.
Bytes read_deep_file(const std::string& relative);

#ifdef _WIN32
// UTF-8 to UTF-16 and back, as the wide Windows calls take names.
std::wstring widen(const std::string& text);
std::string narrow(const std::wstring& wide);
#endif

// ---- Rights ----

// The exit status of a child that could not take the rights of an unprivileged user.
constexpr int kCannotDropRights = 125;
// In a child process: as root, takes the rights of the unprivileged user nobody, whom a
// file of mode 0 or a folder of mode 0555 keeps out; as anyone else, keeps the rights, which
// are no greater. False when the rights cannot be taken.
bool drop_rights();

// ---- Songs ----

// The layout of a sequence file as the tests know it, independent of the program's
// constants.
constexpr int kTrackBlocks = 18;                   // track blocks that a song has
constexpr std::size_t kHeaderBytes = 1414;         // the header before the track blocks
constexpr std::size_t kControlNameAt = 454;        // the control-file name, 12 bytes
constexpr std::size_t kControlImageBytes = 22601;  // a .CM6 or .110 control file
// The title of every test song.
extern const char kSongTitle[];  // "TEST SONG"

// A test song: a sequence titled kSongTitle naming control (stored as given), with tracks
// track blocks of the maker's usual size whose contents vary with seed.
Bytes song_naming(const std::string& control, int tracks = kTrackBlocks, std::uint32_t seed = 1);
// The same with 18 track blocks larger than a stream buffer and than one chunk of a copy,
// so that every copy of it runs in several parts.
Bytes large_song_naming(const std::string& control, std::uint32_t seed = 1);
// bytes with a text after the last track block, which every output must keep.
Bytes with_trailer(Bytes bytes);
// The sequence with name and its zero byte written over the control-file name, first
// padded with zeros to a whole header.
Bytes renamed(Bytes sequence, const std::string& name);

// ---- Console texts ----

// Text from UTF-8 to Shift-JIS (code page 932), through the system's converter (iconv, or
// code page 932 of Windows).
std::string to_sjis(const std::string& utf8);
// Text from Shift-JIS (code page 932) to UTF-8, through the system's converter.
std::string to_utf8(const std::string& shift_jis);
// A format of the program's texts filled in as printf does.
std::string printed(const char* format, ...) KAVO_PRINTF_FORMAT(1, 2);
// Escape sequences of the colours as the reporter writes them.
extern const char kRed[];     // "\x1b[31m"
extern const char kYellow[];  // "\x1b[33m"
extern const char kNormal[];  // "\x1b[m"
// The diagnostic of code about name as the reporter prints it by default, from the
// program's own message table.
std::string message(int code, const std::string& name);
// The block that introduces a song, and the line of its MT-32 control file.
std::string file_block(const std::string& path, const std::string& control,
                       const std::string& title);
std::string control_line(const std::string& base);
// The progress line of the 18 track blocks.
std::string track_line();

// ---- Conversion tables ----

// Whether every entry and every timbre name of a and b is the same.
bool same_tables(const ConversionTables& a, const ConversionTables& b);
// The table text of tables, as the program prints it (not while the console is captured).
std::string printed_tables(const ConversionTables& tables);

// ---- A unit's test ----

// A test of a unit with the console captured into out and err, and the program's globals as
// a run starts with them (no error counted, the built-in tables, colours on, Shift-JIS in
// Japanese, no fault armed) before and after it.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Empties the captured console and the error count between the cases of a table.
  void start_over();

  std::string out;
  std::string err;
};

#endif  // KAVO_TESTS_TEST_SUPPORT_H_
