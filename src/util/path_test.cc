#include "util/path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PathSeparatorTest, DosTermsAddTheColonToTheFolderSeparators) {
  const struct {
    char byte;
    bool dos;
    bool folder;
  } cases[] = {
      {'\\', true, true},  {'/', true, true},   {':', true, false},
      {'.', false, false}, {'A', false, false}, {'\0', false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_path_separator(c.byte), c.dos) << c.byte;
    EXPECT_EQ(is_folder_separator(c.byte), c.folder) << c.byte;
  }
}

TEST(PathSplitTest, DirectoryPartAndLastComponent) {
  const struct {
    const char* path;
    const char* directory;
    const char* component;
  } cases[] = {
      {"A:\\DIR\\SONG.RCP", "A:\\DIR\\", "SONG.RCP"},
      {"A:SONG.RCP", "A:", "SONG.RCP"},
      {"SUB/SONG.RCP", "SUB/", "SONG.RCP"},
      {"..\\SONG.RCP", "..\\", "SONG.RCP"},
      {"\\SONG.RCP", "\\", "SONG.RCP"},
      {"SONG.RCP", "", "SONG.RCP"},
      {"A:\\DIR\\", "A:\\DIR\\", ""},
      {"", "", ""},
      // The second byte of a double-byte character counts as a separator: 0x95 0x5C.
      {"\x95\\X.RCP", "\x95\\", "X.RCP"},
  };
  for (const auto& c : cases) {
    char directory[kNameSize] = "junk";
    char component[kNameSize] = "junk";
    split_path(c.path, directory, component);
    EXPECT_STREQ(directory, c.directory) << c.path;
    EXPECT_STREQ(component, c.component) << c.path;
    char alone[kNameSize] = "junk";
    directory_part(c.path, alone);
    EXPECT_STREQ(alone, c.directory) << c.path;
    EXPECT_EQ(std::string(directory) + component, c.path);
  }
}

TEST(FoundFolderTest, IsThePathLessTheWholeFoundName) {
  const struct {
    const char* path;
    const char* found_name;
    const char* folder;
  } cases[] = {
      {"SUB/SONG.RCP", "SONG.RCP", "SUB/"},
      {"SONG.RCP", "SONG.RCP", ""},
      {"A:\\DIR\\SONG.RCP", "SONG.RCP", "A:\\DIR\\"},
      // The second byte 0x5C of ソ (83 5C) in a found name does not split it.
      {"SUB/\x83\\\x83\x93\x83O.RCP", "\x83\\\x83\x93\x83O.RCP", "SUB/"},
      {"\x83\\\x83\x93\x83O.RCP", "\x83\\\x83\x93\x83O.RCP", ""},
      // A "\" that a name found on disk holds is part of it.
      {"SUB/x\\y.rcp", "x\\y.rcp", "SUB/"},
      // A path that is no folder followed by the name: its directory part.
      {"SUB/XSONG.RCP", "SONG.RCP", "SUB/"},
      {"SUB/SONG.RCP", "OTHER.RCP", "SUB/"},
      {"RCP", "SONG.RCP", ""},
  };
  for (const auto& c : cases) {
    char folder[kNameSize] = "junk";
    found_folder(c.path, c.found_name, folder);
    EXPECT_STREQ(folder, c.folder) << c.path << " " << c.found_name;
  }
}

TEST(PlainFileNameTest, OneComponentWithShiftJisSecondBytesKept) {
  const struct {
    const char* name;
    bool plain;
  } cases[] = {
      {"SONG.CM6", true},
      {"song.cm6", true},
      {".CM6", true},
      // ソ (83 5C) and 表 (95 5C): the 0x5C is the character's second byte.
      {"\x83\\\x83\x93\x83O.CM6", true},
      {"\x95\\.CM6", true},
      {"\xE0\\A.CM6", true},
      {"\xFC\\A.CM6", true},
      {"keep/MY.CM6", false},
      {"\\TMP\\PV.CM6", false},
      {"SUB\\MY.CM6", false},
      {"A:MY.CM6", false},
      {"..\\MY.CM6", false},
      {"/MY.CM6", false},
      {"", false},
      {".", false},
      {"..", false},
      // A "\" behind a byte that starts no double-byte character is a separator: 0x80 and
      // 0xA0-0xDF (half-width katakana) are single bytes.
      {"\x80\\A.CM6", false},
      {"\xA0\\A.CM6", false},
      {"\xDF\\A.CM6", false},
      {"\xFD\\A.CM6", false},
      // A lead byte takes only a valid second byte: "/" and ":" never are one.
      {"\x83/A.CM6", false},
      {"\x83:A.CM6", false},
      {"A\x83", true},
      // The second byte of one character is not the lead of another: 83 83 then "\".
      {"\x83\x83\\A.CM6", false},
      {"\x83\x83\x83\\.CM6", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_plain_file_name(c.name), c.plain) << c.name;
  }
}

}  // namespace
