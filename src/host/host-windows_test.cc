// The Windows host layer where it differs from what the C library's POSIX emulation would
// do: binary files, device names, sharing, attributes, searches and code page 932.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "host/host.h"
#include "test_support.h"

namespace {

std::string read_stream(const char* path, HostOpen how) {
  HostStreamPtr stream = host_stream_open(path, how);
  if (!stream) return "<cannot open>";
  std::string text;
  char buffer[4096];
  std::size_t got;
  while ((got = host_stream_read(stream.get(), buffer, sizeof buffer)) > 0)
    text.append(buffer, got);
  host_stream_close(stream);
  return text;
}

std::vector<std::string> found_names(const char* pattern) {
  std::vector<std::string> names;
  HostFindData data;
  for (bool found = host_find_first(pattern, &data); found; found = host_find_next(&data)) {
    names.push_back(data.name);
  }
  EXPECT_EQ(data.error, 0) << pattern;
  return names;
}

TEST(HostWindows, BinaryStreamsKeepEveryByteAndTextStreamsEndAtCtrlZ) {
  ScopedTempDir temp;
  const std::string raw("song\x1a\r\nrest\r\n\x00\xff", 14);
  write_file("SONG.RCP", raw);
  EXPECT_EQ(read_stream("SONG.RCP", HOST_OPEN_READ), raw);
  EXPECT_EQ(read_stream("song.rcp", HOST_OPEN_READ_TEXT), "song");

  HostStreamPtr out = host_stream_open("OUT.RCP", HOST_OPEN_WRITE);
  ASSERT_TRUE(out);
  EXPECT_EQ(host_stream_write(out.get(), raw.data(), raw.size()), raw.size());
  EXPECT_TRUE(host_stream_close(out));
  EXPECT_EQ(read_text("OUT.RCP"), raw);  // no CR before LF, nothing after 0x1A lost
}

TEST(HostWindows, OutputsAreTruncatedInPlaceHiddenOnesToo) {
  ScopedTempDir temp;
  write_file("OLD.RCP", std::string(5000, 'o'));
  ASSERT_TRUE(SetFileAttributesW(L"OLD.RCP", FILE_ATTRIBUTE_HIDDEN));
  HostStreamPtr out = host_stream_open("old.rcp", HOST_OPEN_WRITE_READ);
  ASSERT_TRUE(out) << errno;
  EXPECT_EQ(host_stream_write(out.get(), "new", 3), 3u);
  EXPECT_TRUE(host_stream_close(out));
  EXPECT_EQ(read_text("OLD.RCP"), "new");
  EXPECT_NE(GetFileAttributesW(L"OLD.RCP") & FILE_ATTRIBUTE_HIDDEN, 0u);  // still hidden
  EXPECT_EQ(snapshot_folder(".").size(), 1u);  // overwritten, not a second name

  HostHandlePtr exclusive = host_handle_create("OLD.RCP", HOST_CREATE_EXCLUSIVE);
  EXPECT_FALSE(exclusive);
  EXPECT_EQ(errno, EEXIST);
}

TEST(HostWindows, DeviceNamesAndFoldersAreNeverOpened) {
  ScopedTempDir temp;
  ASSERT_TRUE(make_folder("SUB.RCP"));
  for (const char* path :
       {"NUL", "nul.110", "AUX.CM6", "sub.rcp\\CON", "COM1.RCP", "lpt9", "CONOUT$", "NUL .RCP"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(host_stream_open(path, HOST_OPEN_READ));
    EXPECT_FALSE(host_stream_open(path, HOST_OPEN_WRITE));
    EXPECT_FALSE(host_handle_open_read(path));
    EXPECT_FALSE(host_handle_create(path, HOST_CREATE_TRUNCATE));
  }
  EXPECT_FALSE(host_stream_open("SUB.RCP", HOST_OPEN_READ));
  EXPECT_EQ(errno, EISDIR);
  // Names that only begin like a device are files like any other.
  for (const char* path : {"NULL.RCP", "CONSOLE.CM6", "COM10.110", "AUXX"}) {
    SCOPED_TRACE(path);
    HostStreamPtr out = host_stream_open(path, HOST_OPEN_WRITE);
    EXPECT_TRUE(out);
    EXPECT_TRUE(host_stream_close(out));
  }
}

TEST(HostWindows, FilesHeldWithoutSharingFailToOpen) {
  ScopedTempDir temp;
  write_file("HELD.RCP", std::string("held"));
  HANDLE held = CreateFileW(L"HELD.RCP", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(host_stream_open("HELD.RCP", HOST_OPEN_READ));
  EXPECT_EQ(errno, EACCES);
  EXPECT_FALSE(host_handle_create("HELD.RCP", HOST_CREATE_TRUNCATE));
  CloseHandle(held);
  // The program's own streams share: a second reader and a writer may come.
  HostStreamPtr first = host_stream_open("HELD.RCP", HOST_OPEN_READ);
  HostStreamPtr second = host_stream_open("HELD.RCP", HOST_OPEN_REWRITE);
  EXPECT_TRUE(first && second);
}

TEST(HostWindows, SearchMatchesLongNamesInByteOrderAndSkipsWhatIsNoSong) {
  ScopedTempDir temp;
  ASSERT_TRUE(make_folder("in"));
  ASSERT_TRUE(make_folder("in/FOLDER.RCP"));
  for (const char* name : {"in/b.rcp", "in/A.RCP", "in/曲.RCP", "in/Z.rcp", "in/.dot.RCP",
                           "in/hidden.RCP", "in/system.RCP", "in/long.rcpx"}) {
    write_file(name, std::string("x"));
  }
  ASSERT_TRUE(SetFileAttributesW(L"in\\hidden.RCP", FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(SetFileAttributesW(L"in\\system.RCP", FILE_ATTRIBUTE_SYSTEM));
  EXPECT_EQ(found_names("in/*.RCP"),
            (std::vector<std::string>{"A.RCP", "Z.rcp", "b.rcp", "曲.RCP"}));
  EXPECT_EQ(found_names("IN\\?.rcp"), (std::vector<std::string>{"A.RCP", "Z.rcp", "b.rcp"}));
  EXPECT_TRUE(found_names("missing/*.RCP").empty());
  EXPECT_TRUE(found_names("in/HIDDEN.RCP").empty());
}

TEST(HostWindows, Cp932BytesThatTheSystemAloneMapsAreNoCharacters) {
  // Windows maps these single bytes to characters of its own; the C libraries do not.
  for (const char* byte : {"\x80", "\xa0", "\xfd", "\xfe", "\xff"}) {
    std::string utf8;
    EXPECT_TRUE(host_cp932_to_utf8(byte, 1, &utf8));
    EXPECT_EQ(utf8, "\xEF\xBF\xBD") << static_cast<int>(static_cast<unsigned char>(*byte));
  }
  std::string utf8;
  host_cp932_to_utf8("\x81\x60\x87\x40\xed\x40\xfa\x40\xf0\x40", 10, &utf8);
  EXPECT_EQ(utf8, "～①纊ⅰ\xEE\x80\x80");  // the same characters as the C library gives
  char name[kHostPathSize];
  host_name_from_song("\x8b\xc8", name);
  EXPECT_EQ(std::string(name), "曲");
}

// The locale of the user's settings: the interface language, and no UTF-8 codeset for an
// output that is no console (a pipe under the test runner).
TEST(HostWindows, DefaultLocaleFollowsTheInterfaceLanguage) {
  const bool japanese = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
  const char* locale = host_default_locale();
  ASSERT_NE(locale, nullptr);
  const bool console = GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR;
  const bool utf8 = console && GetConsoleOutputCP() == CP_UTF8;
  EXPECT_EQ(std::string(locale),
            std::string(japanese ? "ja_JP" : "en_US") + (utf8 ? ".UTF-8" : ""));
}

}  // namespace
