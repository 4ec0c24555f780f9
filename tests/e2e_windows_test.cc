// End to end on Windows: what the file system of Windows adds to the songs' folders.
// Reserved device names, 8.3 short names, case-insensitive names, hidden and system files,
// files held by another program, read-only files, long paths, hard links and Japanese
// control-file names. The runs are compared byte for byte as everywhere else.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/texts.h"
#include "e2e_support.h"
#include "host/host.h"

namespace {

const char kTitle[] = "WINDOWS SONG";

Bytes windows_song(const std::string& control) {
  SongSpec recipe;
  recipe.title = kTitle;
  recipe.control_file_name = control;
  return make_sequence(recipe);
}

// The 8.3 short name of an existing file, or "" when the volume makes none.
std::string short_name_of(const std::string& path) {
  wchar_t buffer[MAX_PATH];
  const DWORD length = GetShortPathNameW(widen(path).c_str(), buffer, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return "";
  std::string short_path = narrow(std::wstring(buffer, length));
  const std::size_t slash = short_path.find_last_of("\\/");
  std::string name = slash == std::string::npos ? short_path : short_path.substr(slash + 1);
  return name.find('~') == std::string::npos ? "" : name;
}

struct HandleCloser {
  void operator()(void* handle) const { CloseHandle(handle); }
};
using HandlePtr = std::unique_ptr<void, HandleCloser>;

// Opens a file for reading and writing and shares it with nobody while the handle lives.
HandlePtr hold_without_sharing(const std::string& path) {
  HANDLE handle = CreateFileW(widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return HandlePtr(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

// The run and the files of one song SONG.RCP naming SONG.CM6, converted from sub/.
std::string converted_from_sub(const std::string& pattern, const std::string& path) {
  return search_line(pattern, 1) + file_block(path, "SONG.CM6", kTitle) + control_line("SONG") +
         track_line() + finished();
}

class WindowsTest : public ::testing::Test {
 protected:
  ScopedTempDir dir;
};

TEST_F(WindowsTest, ReservedDeviceNamesAreNoSongs) {
  // Typed on the command line, such a name finds nothing, which is an error: the device is
  // never read.
  const struct {
    const char* typed;
    const char* pattern;
  } names[] = {{"nul", "NUL.RCP"},
               {"AUX", "AUX.RCP"},
               {"con.rcp", "CON.RCP"},
               {"sub/com1", "SUB/COM1.RCP"},
               {"LPT1.RCP", "LPT1.RCP"}};
  make_folder("sub");
  for (const auto& name : names) {
    SCOPED_TRACE(name.typed);
    expect_run(run_kavo_binary({name.typed}), search_finding_nothing(name.pattern) + finished(),
               banner() + error_escapes(), 1);
  }
  expect_files({});
}

TEST_F(WindowsTest, ReservedDeviceNamesAreNoControlFiles) {
  const char* const names[] = {"AUX.CM6", "nul.cm6", "COM1.CM6", "CON.CM6"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    ScopedTempDir folder;
    make_folder("sub");
    const Bytes song = windows_song(name);
    write_file("sub/SONG.RCP", song);
    const std::string base = std::string(name).substr(0, std::string(name).find('.'));

    RunResult run = run_kavo_binary({"sub/song"});

    // The same as for a control file that is not there; no .110 is made on a device.
    expect_run(run,
               search_line("SUB/SONG.RCP", 1) + file_block("SUB/SONG.RCP", name, kTitle) +
                   control_line(base) + message(DIAG_NOT_FOUND, "SUB/" + base + ".CM6") +
                   track_line() + finished(),
               banner() + error_escapes(), 1);
    expect_files({{"sub/SONG.RCP", song}, {"SONG.RCP", renamed(song, base + ".110")}});
  }
}

TEST_F(WindowsTest, FileUnderAReservedNameIsNeitherReadNorWritten) {
  // Such a file can only be made through the "\\?\" form; the system finds it in listings.
  make_folder("sub");
  const std::wstring odd = L"\\\\?\\" + widen(dir.path) + L"\\sub\\CON.RCP";
  HANDLE made = CreateFileW(odd.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (made == INVALID_HANDLE_VALUE) GTEST_SKIP() << "this system makes no file named CON.RCP";
  const Bytes song = windows_song("SONG.CM6");
  DWORD written = 0;
  WriteFile(made, song.data(), static_cast<DWORD>(song.size()), &written, nullptr);
  CloseHandle(made);
  Files before = snapshot_folder(".");
  if (before.count("sub/CON.RCP") == 0) GTEST_SKIP() << "the file is not listed as CON.RCP";

  RunResult run = run_kavo_binary({"sub/*"});

  // Found, but as the input it cannot be opened; the output of the same name is not made.
  expect_run(run, search_line("SUB/*.RCP", 1) + message(DIAG_NOT_FOUND, "SUB/CON.RCP") + finished(),
             banner() + error_escapes(), 1);
  expect_files(before);
  DeleteFileW(odd.c_str());
}

TEST_F(WindowsTest, ShortNamesMatchNothingButFindTheirFileWhenTyped) {
  make_folder("sub");
  const Bytes song = windows_song("SONG.CM6");
  const Bytes image = make_control_image(31);
  write_file("sub/Long Song Name.RCP", song);
  write_file("sub/songlongname.rcpx", song);  // its short name ends in .RCP
  write_file("sub/SONG.CM6", image);
  const std::string short_song = short_name_of("sub/Long Song Name.RCP");
  const std::string short_trap = short_name_of("sub/songlongname.rcpx");
  if (short_song.empty() || short_trap.empty()) GTEST_SKIP() << "the volume makes no 8.3 names";
  ASSERT_EQ(short_trap.substr(short_trap.size() - 4), ".RCP");
  const Files inputs = snapshot_folder(".");

  // The pattern is matched against the long names only.
  RunResult run = run_kavo_binary({"sub/*"});
  expect_run(run, converted_from_sub("SUB/*.RCP", "SUB/Long Song Name.RCP"), banner(), 0);
  Files expected = inputs;
  expected["Long Song Name.RCP"] = renamed(song, "SONG.110");
  expected["SONG.110"] = converted_image(image);
  expect_files(expected);

  // Typed, the short name finds its file, which keeps its long name as the output's.
  ASSERT_TRUE(remove_file("Long Song Name.RCP") && remove_file("SONG.110"));
  run = run_kavo_binary({"sub/" + short_song});
  expect_run(run, converted_from_sub("SUB/" + short_song, "SUB/Long Song Name.RCP"), banner(), 0);
  expect_files(expected);
}

TEST_F(WindowsTest, NamesAreFoundAndReplacedWhateverTheirCase) {
  make_folder("sub");
  const Bytes song = windows_song("song.cm6");
  const Bytes image = make_control_image(32);
  write_file("sub/Song.Rcp", song);
  write_file("sub/SONG.CM6", image);
  write_file("SONG.RCP", Bytes(5000, 1));  // outputs of the same names in other letters
  write_file("SONG.110", Bytes(30000, 2));

  RunResult run = run_kavo_binary({"SUB/sOnG"});

  expect_run(run,
             search_line("SUB/SONG.RCP", 1) + file_block("SUB/Song.Rcp", "song.cm6", kTitle) +
                 control_line("song") + track_line() + finished(),
             banner(), 0);
  // The existing files are overwritten and keep their names.
  expect_files({{"sub/Song.Rcp", song},
                {"sub/SONG.CM6", image},
                {"SONG.RCP", renamed(song, "song.110")},
                {"SONG.110", converted_image(image)}});
}

TEST_F(WindowsTest, HiddenAndSystemFilesAreNotFound) {
  make_folder("sub");
  const Bytes song = windows_song("X.D20");  // copied unchanged
  for (const char* name : {"sub/A.RCP", "sub/B.RCP", "sub/C.RCP", "sub/.D.RCP"}) {
    write_file(name, song);
  }
  ASSERT_TRUE(SetFileAttributesW(L"sub\\B.RCP", FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(SetFileAttributesW(L"sub\\C.RCP", FILE_ATTRIBUTE_SYSTEM));

  RunResult run = run_kavo_binary({"sub/*"});

  expect_run(run,
             search_line("SUB/*.RCP", 1) + file_block("SUB/A.RCP", "X.D20", kTitle) +
                 message(DIAG_NOT_MT32_SEQUENCE, "SUB/A.RCP") + finished(),
             banner() + error_escapes(), 1);
  EXPECT_TRUE(read_file("A.RCP") == song);
  EXPECT_FALSE(file_exists("B.RCP") || file_exists("C.RCP") || file_exists(".D.RCP"));
}

TEST_F(WindowsTest, FilesHeldByAnotherProgramFailAsTheirRole) {
  make_folder("sub");
  const Bytes song = windows_song("SONG.CM6");
  const Bytes image = make_control_image(33);
  write_file("sub/SONG.RCP", song);
  write_file("sub/SONG.CM6", image);
  const Bytes held_output(4000, 3);
  write_file("SONG.RCP", held_output);
  HandlePtr control = hold_without_sharing("sub/SONG.CM6");
  HandlePtr output = hold_without_sharing("SONG.RCP");
  ASSERT_TRUE(control && output);

  RunResult run = run_kavo_binary({"sub/song"});

  // The control file cannot be read, the sequence cannot be written: nothing is changed.
  expect_run(run,
             search_line("SUB/SONG.RCP", 1) + file_block("SUB/SONG.RCP", "SONG.CM6", kTitle) +
                 control_line("SONG") + message(DIAG_NOT_FOUND, "SUB/SONG.CM6") +
                 message(DIAG_CANNOT_OPEN, "SONG.RCP") + finished(),
             banner() + error_escapes() + error_escapes(), 2);
  control.reset();
  output.reset();
  expect_files({{"sub/SONG.RCP", song}, {"sub/SONG.CM6", image}, {"SONG.RCP", held_output}});
}

TEST_F(WindowsTest, ReadOnlyOutputIsNotWritten) {
  make_folder("sub");
  const Bytes song = windows_song("X.D20");
  write_file("sub/SONG.RCP", song);
  const Bytes old_output(700, 4);
  write_file("SONG.RCP", old_output);
  ASSERT_TRUE(make_read_only("SONG.RCP"));
  HANDLE probe = CreateFileW(L"SONG.RCP", GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    GTEST_SKIP() << "this user may write a read-only file (wine run by root does)";
  }

  RunResult run = run_kavo_binary({"sub/song"});

  expect_run(run,
             search_line("SUB/SONG.RCP", 1) + file_block("SUB/SONG.RCP", "X.D20", kTitle) +
                 message(DIAG_NOT_MT32_SEQUENCE, "SUB/SONG.RCP") +
                 message(DIAG_CANNOT_WRITE, "SONG.RCP") + finished(),
             banner() + error_escapes() + error_escapes(), 2);
  SetFileAttributesW(L"SONG.RCP", FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(read_file("SONG.RCP") == old_output);
}

TEST_F(WindowsTest, SongsBeyondMaxPathAreConverted) {
  // A relative path that fits the program's buffers, whose absolute form does not fit
  // MAX_PATH: the system is given the "\\?\" form.
  std::string relative;
  const std::size_t song_path_end = sizeof "/SONG.RCP";
  while (dir.path.size() + 1 + relative.size() + song_path_end <= MAX_PATH + 5) {
    relative += std::string(relative.empty() ? "" : "/") + "long-name";
    const std::wstring full = L"\\\\?\\" + widen(dir.path + "/" + relative);
    std::wstring system = full;
    for (wchar_t& c : system) {
      if (c == L'/') c = L'\\';
    }
    ASSERT_TRUE(CreateDirectoryW(system.c_str(), nullptr));
  }
  ASSERT_LT(relative.size() + song_path_end, kHostPathSize);
  const std::wstring folder = L"\\\\?\\" + widen(dir.path) + L"\\" + [&] {
    std::wstring wide = widen(relative);
    for (wchar_t& c : wide) {
      if (c == L'/') c = L'\\';
    }
    return wide;
  }();
  const Bytes song = windows_song("SONG.CM6");
  const Bytes image = make_control_image(34);
  for (const auto& file :
       {std::make_pair(L"\\SONG.RCP", &song), std::make_pair(L"\\SONG.CM6", &image)}) {
    HANDLE made = CreateFileW((folder + file.first).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(made, file.second->data(), static_cast<DWORD>(file.second->size()), &written,
              nullptr);
    CloseHandle(made);
  }

  RunResult run = run_kavo_binary({relative + "/song"});

  std::string upper = relative;
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  expect_run(run, converted_from_sub(upper + "/SONG.RCP", upper + "/SONG.RCP"), banner(), 0);
  EXPECT_TRUE(read_file("SONG.RCP") == renamed(song, "SONG.110"));
  EXPECT_TRUE(read_file("SONG.110") == converted_image(image));
}

TEST_F(WindowsTest, SameFileThroughHardLinksAndShortNames) {
  write_file("Long Song Name.RCP", windows_song("SONG.CM6"));
  write_file("SONG.CM6", make_control_image(33));  // rewritten in place only once it is made
  ASSERT_TRUE(make_hard_link("Long Song Name.RCP", "LINKED.RCP"));
  const std::string short_name = short_name_of("Long Song Name.RCP");
  if (short_name.empty()) GTEST_SKIP() << "the volume makes no 8.3 names";

  // A song typed by its short name in its own folder is rewritten in place.
  RunResult run = run_kavo_binary({short_name});
  EXPECT_NE(run.out.find(message(DIAG_OVERWRITE, "Long Song Name.RCP")), std::string::npos)
      << run.out;
  EXPECT_TRUE(read_file("LINKED.RCP") == read_file("Long Song Name.RCP"));
}

TEST_F(WindowsTest, JapaneseControlFileNameFindsItsJapaneseFile) {
  make_folder("sub");
  const std::string name = to_sjis("曲.CM6");  // the song's own bytes
  const Bytes song = windows_song(name);
  const Bytes image = make_control_image(35);
  write_file("sub/SONG.RCP", song);
  write_file("sub/曲.CM6", image);

  RunResult run = run_kavo_binary({"sub/song"});

  const std::string base = to_sjis("曲");
  expect_run(run,
             search_line("SUB/SONG.RCP", 1) + file_block("SUB/SONG.RCP", name, kTitle) +
                 control_line(base) + track_line() + finished(),
             banner(), 0);
  // The file is named in characters; the sequence keeps the name in the song's bytes.
  expect_files({{"sub/SONG.RCP", song},
                {"sub/曲.CM6", image},
                {"SONG.RCP", renamed(song, base + ".110")},
                {"曲.110", converted_image(image)}});
}

// Every path shown is in the output's charset, wherever it came from: made from a song's
// control-file name, typed, or found on disk. Names are characters on Windows; a Shift-JIS
// console gets their code page 932 bytes, a character without them as "?".
TEST_F(WindowsTest, PathsAreShownInTheOutputCharset) {
  make_folder("sub");
  const std::string name = to_sjis("歌.CM6");  // no such file beside the song
  const Bytes missing_control = windows_song(name);
  write_file("sub/SONG.RCP", missing_control);
  RunResult run = run_kavo_binary({"sub/song"});
  const std::string base = to_sjis("歌");
  expect_run(run,
             search_line("SUB/SONG.RCP", 1) + file_block("SUB/SONG.RCP", name, kTitle) +
                 control_line(base) + message(DIAG_NOT_FOUND, "SUB/" + name) + track_line() +
                 finished(),
             banner() + error_escapes(), 1);
  // In UTF-8 the same path is shown in UTF-8, as the song's texts are.
  run = run_kavo_binary({"sub/song"}, {"KAVO_CHARSET=utf-8"});
  EXPECT_NE(run.out.find(to_utf8(message(DIAG_NOT_FOUND, "SUB/" + name))), std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find(to_sjis("歌")), std::string::npos) << run.out;
  expect_files(
      {{"sub/SONG.RCP", missing_control}, {"SONG.RCP", renamed(missing_control, base + ".110")}});
  ASSERT_TRUE(remove_file("SONG.RCP") && remove_file("sub/SONG.RCP"));

  // Typed and found: a Japanese folder and song, and one whose name has characters that code
  // page 932 lacks (¥ would turn into a backslash by a best fit, 🎵 takes two UTF-16 units).
  make_folder("曲");
  const Bytes copied = windows_song("X.D20");
  write_file("曲/歌.RCP", copied);
  write_file("sub/a¥é🎵.rcp", copied);
  const std::string shown_song = to_sjis("曲/歌.RCP");
  run = run_kavo_binary({"曲/*"});
  expect_run(run,
             search_line(to_sjis("曲/*.RCP"), 1) + file_block(shown_song, "X.D20", kTitle) +
                 message(DIAG_NOT_MT32_SEQUENCE, shown_song) + finished(),
             banner() + error_escapes(), 1);
  run = run_kavo_binary({"sub/*"});
  expect_run(run,
             search_line("SUB/*.RCP", 1) + file_block("SUB/a???.rcp", "X.D20", kTitle) +
                 message(DIAG_NOT_MT32_SEQUENCE, "SUB/a???.rcp") + finished(),
             banner() + error_escapes(), 1);
  run = run_kavo_binary({"sub/*"}, {"KAVO_CHARSET=utf-8"});
  EXPECT_NE(run.out.find("\nFILE [SUB/a¥é🎵.rcp]\n"), std::string::npos) << run.out;
  // The listing pads the path by its bytes in code page 932.
  run = run_kavo_binary({"-t", "曲/*"});
  char size_field[16];
  std::snprintf(size_field, sizeof size_field, "%8ld", static_cast<long>(copied.size()));
  expect_run(run,
             shown_song + std::string(24 - shown_song.size(), ' ') + "," + kTitle +
                 std::string(30 - std::strlen(kTitle), ' ') + "," + size_field + ",X.D20\n",
             banner(), 0);
  expect_files(
      {{"曲/歌.RCP", copied}, {"sub/a¥é🎵.rcp", copied}, {"歌.RCP", copied}, {"a¥é🎵.rcp", copied}});
}

// /? as the only argument asks for the usage, as with the system's own commands.
TEST_F(WindowsTest, SlashQuestionMarkAloneShowsTheUsage) {
  expect_run(run_kavo_binary({"/?"}), usage(), banner(), 0);
  expect_run(run_kavo_binary({"/?"}, {"LANG=en_US"}), usage_text.english, banner(), 0);
  expect_files({});
}

// Without a locale variable the user's interface language decides: Japanese gives the
// program's Shift-JIS texts, any other English; a variable still decides where it is set.
TEST_F(WindowsTest, UserInterfaceLanguageDecidesWithoutALocaleVariable) {
  const bool japanese = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
  RunResult plain = run_kavo_with_system_locale({"nothing*"});
  const std::string english = printed(searching_format.english, "NOTHING*.RCP") +
                              printed(found_count_format.english, 0) + finished_text.english;
  EXPECT_EQ(plain.out, japanese ? search_line("NOTHING*.RCP", 0) + finished() : english)
      << "UI language " << GetUserDefaultUILanguage();
  EXPECT_EQ(plain.status, 0);
  for (const char* variable : {"LANG=ja_JP", "LC_MESSAGES=C", "LC_ALL=ja_JP.SJIS"}) {
    SCOPED_TRACE(variable);
    EXPECT_EQ(run_kavo_with_system_locale({"nothing*"}, {variable}).out,
              search_line("NOTHING*.RCP", 0) + finished());
  }
  EXPECT_EQ(run_kavo_with_system_locale({"nothing*"}, {"LANG=en_GB"}).out, english);
}

// The usage, in either language, points to the README.txt that lies beside kavo.exe in the
// package, not to a folder of a POSIX installation.
TEST_F(WindowsTest, UsagePointsToTheReadmeBesideTheProgram) {
  const std::string last_lines =
      "Free software: use, copy and pass it on,     Problems and questions: see the\n"
      "changed or not, with this notice. There is   README.txt beside kavo.exe,\n"
      "no warranty: keep a copy of your songs.      under \"Reporting problems\".\n";
  const struct {
    const char* variable;
    const char* usage;
  } languages[] = {{"LANG=C", usage_text.japanese}, {"LANG=en_US", usage_text.english}};
  for (const auto& language : languages) {
    SCOPED_TRACE(language.variable);
    RunResult run = run_kavo_binary({}, {language.variable});
    expect_run(run, language.usage, banner(), 0);
    ASSERT_GE(run.out.size(), last_lines.size());
    EXPECT_EQ(run.out.substr(run.out.size() - last_lines.size()), last_lines);
  }
}

}  // namespace
