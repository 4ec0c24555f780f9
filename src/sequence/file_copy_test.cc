#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/host.h"
#include "host/host_testing.h"
#include "sequence/file_copy.h"
#include "sequence/sequence_conversion.h"
#include "sequence/sequence_header.h"
#include "sequence/sequence_listing.h"
#include "test_support.h"

namespace {

Bytes pattern_bytes(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + i / 251);
  return bytes;
}

class FileCopyTest : public ::testing::Test {
 protected:
  ScopedTempDir temp;
};

TEST_F(FileCopyTest, RefusesToCopyAFileOntoItself) {
  const Bytes song = pattern_bytes(3000);
  write_file("SONG.RCP", song);
  ASSERT_TRUE(make_folder("sub"));
  // Windows (wine) makes no symbolic links: that case stands on POSIX only.
  const bool linked = make_symbolic_link("SONG.RCP", "LINKED.RCP");
#ifndef _WIN32
  ASSERT_TRUE(linked);
#endif
  ASSERT_TRUE(make_hard_link("SONG.RCP", "HARD.RCP"));
  const std::string absolute = temp.path + "/SONG.RCP";
  struct Case {
    std::string source;
    std::string target;
  };
  std::vector<Case> cases = {
      {"SONG.RCP", "SONG.RCP"}, {"SONG.RCP", "./SONG.RCP"},      {"SONG.RCP", ".\\SONG.RCP"},
      {absolute, "SONG.RCP"},   {"sub/../SONG.RCP", "SONG.RCP"}, {"song.rcp", "SONG.RCP"},
      {"SONG.RCP", "HARD.RCP"},
  };
  if (linked) cases.push_back({"LINKED.RCP", "SONG.RCP"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source + " onto " + c.target);
    EXPECT_EQ((OpResult{OP_SAME_FILE, OP_FILE_OUTPUT}),
              copy_file(c.source.c_str(), c.target.c_str()));
    EXPECT_EQ(song, read_file("SONG.RCP"));
  }
}

TEST_F(FileCopyTest, CopiesEverySizeByteForByte) {
  // Below, at and above one chunk of 65280 bytes.
  for (std::size_t size : {0, 1, 1000, 65279, 65280, 65281, 100000, 200000}) {
    SCOPED_TRACE(size);
    const Bytes source = pattern_bytes(size);
    write_file("IN.RCP", source);
    remove_file("OUT.RCP");
    host_forget_outputs();  // each copy is one of a run of its own
    EXPECT_EQ(kOpDone, copy_file("IN.RCP", "OUT.RCP"));
    EXPECT_TRUE(file_exists("OUT.RCP"));
    EXPECT_EQ(source, read_file("OUT.RCP"));
    EXPECT_EQ(source, read_file("IN.RCP"));
  }
}

TEST_F(FileCopyTest, ReplacesTheContentOfAnExistingTarget) {
  write_file("IN.RCP", pattern_bytes(10));
  write_file("OUT.RCP", pattern_bytes(70000));
  EXPECT_EQ(kOpDone, copy_file("IN.RCP", "OUT.RCP"));
  EXPECT_EQ(pattern_bytes(10), read_file("OUT.RCP"));
}

TEST_F(FileCopyTest, CreatedTargetIsWritable) {
  write_file("IN.RCP", pattern_bytes(10));
  ASSERT_EQ(kOpDone, copy_file("IN.RCP", "OUT.RCP"));
  struct stat info;
  ASSERT_EQ(0, stat("OUT.RCP", &info));
  EXPECT_EQ(static_cast<mode_t>(S_IRUSR | S_IWUSR), info.st_mode & (S_IRUSR | S_IWUSR));
}

TEST_F(FileCopyTest, MissingSourceCreatesNoTarget) {
  EXPECT_EQ((OpResult{OP_NOT_FOUND, OP_FILE_INPUT}), copy_file("NONE.RCP", "OUT.RCP"));
  EXPECT_EQ(ENOENT, errno);
  EXPECT_FALSE(file_exists("OUT.RCP"));
}

TEST_F(FileCopyTest, PathThatCannotBeMadeAbsoluteFailsLikeItsOpen) {
  const std::string overlong = std::string(300, 'x') + ".RCP";
  write_file("IN.RCP", pattern_bytes(10));
  EXPECT_EQ((OpResult{OP_NOT_FOUND, OP_FILE_INPUT}), copy_file(overlong.c_str(), "OUT.RCP"));
  EXPECT_EQ(ENAMETOOLONG, errno);
  EXPECT_FALSE(file_exists("OUT.RCP"));
  EXPECT_EQ((OpResult{OP_CANNOT_OPEN, OP_FILE_OUTPUT}), copy_file("IN.RCP", overlong.c_str()));
  EXPECT_EQ(ENAMETOOLONG, errno);
  EXPECT_EQ(1u, snapshot_folder(temp.path).size());
}

TEST_F(FileCopyTest, ReadOnlyTargetFailsWithPermissionDenied) {
  if (user_writes_read_only_files()) GTEST_SKIP() << "this user may write a read-only file";
  write_file("IN.RCP", pattern_bytes(10));
  write_file("OUT.RCP", pattern_bytes(20));
  ASSERT_TRUE(make_read_only("OUT.RCP"));
  EXPECT_EQ((OpResult{OP_CANNOT_OPEN, OP_FILE_OUTPUT}), copy_file("IN.RCP", "OUT.RCP"));
  EXPECT_EQ(EACCES, errno);
  EXPECT_EQ(pattern_bytes(20), read_file("OUT.RCP"));
}

TEST_F(FileCopyTest, TargetThatCannotGrowFailsWithItsError) {
  KAVO_NEEDS_FILE_SIZE_LIMIT();
  for (std::size_t size : {1000, 100000}) {
    SCOPED_TRACE(size);
    write_file("IN.RCP", pattern_bytes(size));
    remove_file("FULL.RCP");
    host_forget_outputs();
    ScopedFileSizeLimit no_room(0);  // every write fails, as on a full disk
    EXPECT_EQ((OpResult{OP_CANNOT_WRITE, OP_FILE_OUTPUT}), copy_file("IN.RCP", "FULL.RCP"));
    EXPECT_EQ(EFBIG, errno);
    EXPECT_EQ(pattern_bytes(size), read_file("IN.RCP"));
  }
}

#ifndef _WIN32
// A target that is a link elsewhere, a device or a second name of another file is not
// written: its open refuses it, and the file it leads to keeps its content.
TEST_F(FileCopyTest, TargetThatIsNoPlainFileIsRefused) {
  write_file("IN.RCP", pattern_bytes(10));
  write_file("OTHER", pattern_bytes(20));
  ASSERT_EQ(0, symlink("OTHER", "LINK.RCP"));
  ASSERT_EQ(0, symlink("NOWHERE", "DANGLING.RCP"));
  ASSERT_EQ(0, link("OTHER", "HARD.RCP"));
  ASSERT_EQ(0, mkfifo("PIPE.RCP", 0644));
  const struct {
    const char* target;
    int error;
  } cases[] = {{"LINK.RCP", ELOOP},
               {"DANGLING.RCP", ELOOP},
               {"HARD.RCP", EMLINK},
               // A FIFO opened for writing alone with no reader fails without blocking.
               {"PIPE.RCP", ENXIO}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ((OpResult{OP_CANNOT_OPEN, OP_FILE_OUTPUT}), copy_file_in("", "IN.RCP", "", c.target));
    EXPECT_EQ(c.error, errno);
  }
  EXPECT_EQ(pattern_bytes(20), read_file("OTHER"));
  EXPECT_FALSE(file_exists("NOWHERE"));
}
#else
// A target that is a second name of another file or a device name is not written: its open
// refuses it, and the other file keeps its content.
TEST_F(FileCopyTest, TargetThatIsNoPlainFileIsRefused) {
  write_file("IN.RCP", pattern_bytes(10));
  write_file("OTHER", pattern_bytes(20));
  ASSERT_TRUE(make_hard_link("OTHER", "HARD.RCP"));
  const struct {
    const char* target;
    int error;
  } cases[] = {{"HARD.RCP", EMLINK}, {"NUL.RCP", EINVAL}, {"COM1.RCP", EINVAL}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ((OpResult{OP_CANNOT_OPEN, OP_FILE_OUTPUT}), copy_file_in("", "IN.RCP", "", c.target));
    EXPECT_EQ(c.error, errno);
  }
  EXPECT_EQ(pattern_bytes(20), read_file("OTHER"));
}
#endif

// A failing system call ends the copy with its errno, except a lack of memory, which ends
// it with ENOMEM; a copy that is done is complete, and one that fails leaves no target.
TEST_F(FileCopyTest, FailingSystemCallsEndTheCopyWithTheirErrno) {
  const Bytes source = pattern_bytes(70000);  // two chunks
  write_file("IN.RCP", source);
  host_inject_fault(0, 0, false);
  ASSERT_EQ(kOpDone, copy_file("IN.RCP", "OUT.RCP"));
  const long calls = host_fault_calls();
  bool buffer_refused = false;
  for (bool from_then_on : {false, true}) {
    for (long nth = 1; nth <= calls; ++nth) {
      SCOPED_TRACE(std::string(from_then_on ? "failing from call " : "failing call ") +
                   std::to_string(nth));
      remove_file("OUT.RCP");
      host_forget_outputs();
      host_inject_fault(nth, EIO, from_then_on);
      const bool done = copy_file("IN.RCP", "OUT.RCP") == kOpDone;
      const int result = errno;
      host_inject_fault(0, 0, false);
      // The target's last calls close the new file and rename it into place (on POSIX one
      // more notes the new name in the folder's listing): a copy whose close or rename
      // failed has failed.
#ifdef _WIN32
      constexpr long kAfterRename = 0;
#else
      constexpr long kAfterRename = 1;
#endif
      if (nth == calls - 1 - kAfterRename || nth == calls - kAfterRename) {
        EXPECT_EQ(EIO, result);
      }
      EXPECT_EQ(done, result == 0);
      if (done) {
        EXPECT_EQ(source, read_file("OUT.RCP"));
      } else {
        EXPECT_FALSE(file_exists("OUT.RCP"));
        if (result == ENOMEM) {
          buffer_refused = true;
          EXPECT_TRUE(from_then_on);
        } else {
          EXPECT_EQ(EIO, result);
        }
      }
      EXPECT_FALSE(file_exists(".OUT.RCP.kavo-partial"));
    }
  }
  EXPECT_TRUE(buffer_refused);
  EXPECT_EQ(source, read_file("IN.RCP"));
}

TEST_F(FileCopyTest, TargetThatIsAFolderFailsWithItsError) {
  write_file("IN.RCP", pattern_bytes(10));
  ASSERT_TRUE(make_folder("OUT.RCP"));
  EXPECT_EQ((OpResult{OP_CANNOT_OPEN, OP_FILE_OUTPUT}), copy_file("IN.RCP", "OUT.RCP"));
  EXPECT_EQ(EISDIR, errno);
}

}  // namespace
