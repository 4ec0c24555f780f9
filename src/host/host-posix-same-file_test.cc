// Tests of absolute paths and same-file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/host.h"
#include "host/host_test_support.h"
#include "test_support.h"

namespace {

// Relative rows need the temporary folder to be current. realpath resolves the longest existing
// prefix, and the components after it are normalised as text.
TEST(HostPaths, AbsolutePathsResolveWhatExistsAndNormaliseTheRest) {
  ScopedTempDir temp;
  ASSERT_TRUE(make_folder("sub"));
  write_file("song.rcp", std::string("x"));
  make_symlink("sub", "link");
  const std::string& p = temp.path;
  struct Case {
    const char* path;
    std::string absolute;
  };
  // In "sub/missing/deeper/../NEW.110" only sub exists: missing and deeper are pushed after it,
  // ".." pops deeper, and NEW.110 keeps its case as nothing on disk matches it. "A:" is an
  // ordinary component, not a drive.
  const Case cases[] = {
      {"song.rcp", p + "/song.rcp"},
      {"SONG.RCP", p + "/song.rcp"},
      {".\\SUB\\..\\SONG.RCP", p + "/song.rcp"},
      {"new/../x.110", p + "/x.110"},
      {"sub/missing/deeper/../NEW.110", p + "/sub/missing/NEW.110"},
      {"LINK/file", p + "/sub/file"},
      {".", p},
      {"sub/", p + "/sub"},
      {"/", "/"},
      {"A:\\SONG.RCP", p + "/A:/SONG.RCP"},
  };
  for (const Case& c : cases) {
    char absolute[kHostPathSize];
    ASSERT_EQ(host_absolute_path(c.path, absolute), 0) << c.path;
    EXPECT_EQ(std::string(absolute), c.absolute) << c.path;
  }

  char absolute[kHostPathSize];
  // Components of a length that the system takes, to as long a path as a buffer holds.
  std::string fits = p;
  while (kHostPathSize - 1 - fits.size() > 202) fits += "/" + std::string(200, 'f');
  // A round of the loop takes 201 bytes and needs at least 203 left, so 2 or more remain for a
  // separator and a non-empty name. The total is kHostPathSize - 1, leaving one byte for the
  // terminator.
  fits += "/" + std::string(kHostPathSize - 2 - fits.size(), 'f');
  EXPECT_EQ(host_absolute_path(fits.c_str(), absolute), 0);
  EXPECT_EQ(std::string(absolute), fits);
  EXPECT_EQ(host_absolute_path((fits + "g").c_str(), absolute), ENAMETOOLONG);
}

TEST(HostPaths, SameFileByIdentityWhenBothExistElseByAbsolutePath) {
  ScopedTempDir temp;
  ASSERT_TRUE(make_folder("sub"));
  write_file("song.rcp", std::string("song"));
  // The same content as song.rcp under another inode, so a comparison by content would wrongly
  // call them one file.
  write_file("other.rcp", std::string("song"));
  make_symlink("song.rcp", "link.rcp");
  ASSERT_EQ(link("song.rcp", "hard.rcp"), 0);
  const std::string here = temp.path.substr(temp.path.rfind('/') + 1);
  struct Case {
    std::string a;
    std::string b;
    bool same;
  };
  // With one path missing, a plain name such as new.110 differs at once. "missing/../song.rcp" and
  // "song.rcp/" are not plain, so their absolute forms are compared, and both reduce to song.rcp.
  const Case cases[] = {
      {"song.rcp", "song.rcp", true},
      {"song.rcp", "./song.rcp", true},
      {"song.rcp", "..\\" + here + "\\song.rcp", true},
      {"song.rcp", temp.path + "/song.rcp", true},
      {"song.rcp", "SONG.RCP", true},
      {"song.rcp", "sub/../song.rcp", true},
      {"song.rcp", "link.rcp", true},
      {"song.rcp", "hard.rcp", true},
      {"song.rcp", "other.rcp", false},
      {"new.110", "./new.110", true},
      {"new.110", "SUB\\..\\new.110", true},
      {"new.110", "song.rcp", false},
      {"song.rcp", "sub/new.110", false},
      {"new.110", "NEW.110", false},  // nothing on disk to tell that they are one
      // Missing on disk, yet by their text the existing file.
      {"song.rcp", "missing/../song.rcp", true},
      {"song.rcp", "song.rcp/", true},
  };
  for (const Case& c : cases) {
    // An unknown result also counts as the same here, so a false row needs a definite difference.
    EXPECT_EQ(host_same_file(c.a.c_str(), c.b.c_str()), c.same) << c.a << " " << c.b;
  }
}

}  // namespace
