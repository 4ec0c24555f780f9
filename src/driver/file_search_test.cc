#include "driver/file_search.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "test_support.h"

namespace {

TEST(SearchPatternTest, UpperCasesAndAddsTheExtension) {
  const struct {
    const char* name;
    const char* pattern;
  } cases[] = {
      {"song", "SONG.RCP"},
      {"song.rcp", "SONG.RCP"},
      {"x.rcpx", "X.RCPX"},
      {"a:\\dir\\song?.rcp", "A:\\DIR\\SONG?.RCP"},
      {"sub/*", "SUB/*.RCP"},
      // Only the last component is looked at for ".RCP".
      {"../old.rcp/*", "../OLD.RCP/*.RCP"},
      {"old.rcp\\x", "OLD.RCP\\X.RCP"},
      {"a.rcp:b", "A.RCP:B.RCP"},
      {"dir.rcp/x.rcpx", "DIR.RCP/X.RCPX"},
      {"dir/", "DIR/.RCP"},
      {"Song.Rcp.bak", "SONG.RCP.BAK"},
      // Byte by byte: the second byte 0x61 of a double-byte character is upper-cased too.
      {"\x83\x61", "\x83\x41.RCP"},
  };
  for (const auto& c : cases) {
    char pattern[kNameSize];
    EXPECT_TRUE(make_search_pattern(c.name, pattern)) << c.name;
    EXPECT_STREQ(pattern, c.pattern) << c.name;
  }
}

TEST(SearchPatternTest, TooLongForItsBuffer) {
  char pattern[kNameSize];
  EXPECT_TRUE(make_search_pattern(std::string(kNameSize - 5, 'a').c_str(), pattern));
  EXPECT_FALSE(make_search_pattern(std::string(kNameSize - 4, 'a').c_str(), pattern));
  EXPECT_FALSE(make_search_pattern(std::string(2 * kNameSize, 'a').c_str(), pattern));
  EXPECT_LT(std::string(pattern).size(), kNameSize);
}

TEST(FindFilesTest, ListsMatchesInByteOrderWithNamesAsOnDisk) {
  ScopedTempDir dir;
  write_file("b.rcp", std::string(10, 'x'));
  write_file("A.RCP", std::string(3, 'x'));
  write_file("c.txt", "x");
  FoundFileList list;
  EXPECT_EQ(find_files("*.RCP", &list), 2);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_STREQ(list[0]->name, "A.RCP");
  EXPECT_EQ(list[0]->size, 3);
  EXPECT_STREQ(list[1]->name, "b.rcp");
  EXPECT_EQ(list[1]->size, 10);
  FoundFileList none;
  EXPECT_EQ(find_files("NOTHING*.RCP", &none), 0);
  EXPECT_EQ(find_files("NO/SUCH/DIR/*.RCP", &none), 0);
  EXPECT_TRUE(none.empty());
}

// A search that finds nothing tells whether its folder exists; a file as the folder is none.
TEST(FindFilesTest, TellsAFolderThatDoesNotExist) {
  ScopedTempDir dir;
  write_file("A.CM6", "x");
  const struct {
    const char* pattern;
    SearchEnd end;
  } cases[] = {
      {"NOTHING*.RCP", SEARCH_WHOLE},          {"NOTHING.RCP", SEARCH_WHOLE},
      {"NO/SUCH/DIR/*.RCP", SEARCH_NO_FOLDER}, {"NO/SONG.RCP", SEARCH_NO_FOLDER},
      {"A.CM6/*.RCP", SEARCH_NO_FOLDER},
  };
  for (const auto& c : cases) {
    FoundFileList none;
    SearchEnd end = SEARCH_CUT_SHORT;
    EXPECT_EQ(find_files(c.pattern, &none, nullptr, &end), 0) << c.pattern;
    EXPECT_EQ(end, c.end) << c.pattern;
  }
}

TEST(FindFilesTest, EachRecordHoldsItsWholeNameShortOrLong) {
  ScopedTempDir dir;
  const std::string long_name = std::string(250, 'l') + ".rcp";  // as long as a name may be
  write_file(long_name, std::string(7, 'x'));
  write_file("s.rcp", std::string(1, 'x'));
  FoundFileList list;
  ASSERT_EQ(find_files("*.RCP", &list), 2);
  EXPECT_EQ(std::string(list[0]->name), long_name);
  EXPECT_EQ(list[0]->size, 7);
  EXPECT_STREQ(list[1]->name, "s.rcp");
  EXPECT_EQ(list[1]->size, 1);
}

// A size beyond the 32-bit signed range is held as its largest value, never wrapped.
TEST(FindFilesTest, SizesBeyondTheSignedRangeAreClamped) {
  ScopedTempDir dir;
  struct Case {
    const char* name;
    long long size;  // sparse files: no disk space is taken
  };
  const Case cases[] = {
      {"A.RCP", (1LL << 31) - 1},
      {"B.RCP", 1LL << 31},
      {"C.RCP", (1LL << 32) + 5},  // wrapped, this would be 5
  };
  for (const Case& c : cases) {
    write_file(c.name, std::string());
    ASSERT_TRUE(set_file_size(c.name, c.size)) << c.name << ": " << std::strerror(errno);
  }
  FoundFileList list;
  ASSERT_EQ(find_files("*.RCP", &list), 3);
  for (const auto& found : list) EXPECT_EQ(found->size, 2147483647) << found->name;
}

}  // namespace
