#include "util/path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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

}  // namespace
