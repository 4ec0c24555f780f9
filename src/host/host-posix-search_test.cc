// Tests of the directory search.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/host_test_support.h"
#include "test_support.h"

namespace {

// Matches are examined with stat, which follows links: link.rcp reports the 3 bytes of b.rcp,
// while dlink.rcp is skipped as a folder and dangling.rcp as missing.
TEST(HostSearch, FindsRegularFilesInByteOrder) {
  ScopedTempDir temp;
  write_file("b.rcp", std::string("bbb"));
  write_file("A.RCP", std::string("a"));
  write_file("c.Rcp", std::string(""));
  write_file(".hidden.rcp", std::string("h"));
  write_file("other.txt", std::string("text"));
  ASSERT_TRUE(make_folder("dir.rcp"));
  make_symlink("b.rcp", "link.rcp");
  make_symlink("dir.rcp", "dlink.rcp");
  make_symlink("missing", "dangling.rcp");
  ASSERT_TRUE(make_folder("Sub"));
  write_file("Sub/x.rcp", std::string("xx"));
  mkfifo("pipe.rcp", 0666);
  struct Case {
    std::string pattern;
    std::vector<std::string> found;
  };
  const Case cases[] = {
      {"*.RCP", {"A.RCP:1", "b.rcp:3", "c.Rcp:0", "link.rcp:3"}},
      {"?.rcp", {"A.RCP:1", "b.rcp:3", "c.Rcp:0"}},
      {"*", {"A.RCP:1", "b.rcp:3", "c.Rcp:0", "link.rcp:3", "other.txt:4"}},
      {"B*", {"b.rcp:3"}},
      {".\\*.TXT", {"other.txt:4"}},
      {"SUB\\*.RCP", {"x.rcp:2"}},
      {temp.path + "/sub/X.*", {"x.rcp:2"}},
      {"*.MID", {}},
      {"NOSUCH/*.RCP", {}},
      {"other.txt/*", {}},
      {"SUB\\", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(search(c.pattern), c.found) << c.pattern;

  // A folder that cannot be read fails the search, for a user whom its rights keep out.
  ASSERT_EQ(chmod(temp.path.c_str(), 0755), 0);
  ASSERT_EQ(chmod("Sub", 0), 0);
  int status = -1;
  // Rights are dropped in a child so that the test process keeps its own for the restoring chmod
  // and the cleanup.
  run_in_child(
      [] {
        if (!drop_rights()) _exit(kCannotDropRights);
        HostFindData data;
        const bool found = host_find_first("Sub/*", &data);
        // Finding nothing is not enough: a missing folder also returns false, but with error 0.
        _exit(!found && data.error == EACCES ? 0 : 1);
      },
      &status);
  // Restored before the skip or the check can leave the test, so that Sub does not stay locked.
  ASSERT_EQ(chmod("Sub", 0755), 0);
  if (status == kCannotDropRights)
    GTEST_SKIP() << "the rights of an unprivileged user cannot be taken";
  EXPECT_EQ(status, 0);
}

TEST(HostSearch, FindsAnyNumberOfFiles) {
  ScopedTempDir temp;
  constexpr int kFiles = 17000;
  // Created in descending order, so that ascending results do not merely repeat the order of
  // creation.
  for (int i = kFiles - 1; i >= 0; --i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%05d.rcp", i);
    const int fd = open(name, O_WRONLY | O_CREAT, 0666);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  const std::vector<std::string> found = search("F*.RCP");
  // Asserted, since front and back below need a list that is not empty.
  ASSERT_EQ(found.size(), static_cast<std::size_t>(kFiles));
  // Five padded digits make byte order agree with numeric order, so 17000 files run from f00000 to
  // f16999.
  EXPECT_EQ(found.front(), "f00000.rcp:0");
  EXPECT_EQ(found.back(), "f16999.rcp:0");
  EXPECT_TRUE(std::is_sorted(found.begin(), found.end()));
}

}  // namespace
