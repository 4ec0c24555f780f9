// Tests of paths found whatever their case, and the cache of folder listings behind them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/host_test_support.h"
#include "host/host_testing.h"
#include "test_support.h"

namespace {

TEST(HostPaths, OpensExistingFilesWhateverTheirCase) {
  ScopedTempDir temp;
  ASSERT_TRUE(make_folder("sub"));
  write_file("sub/song.rcp", std::string("sequence"));
  write_file("Mixed.Cm6", std::string("control"));
  struct Case {
    const char* path;
    const char* content;
  };
  const Case cases[] = {
      {"SUB/SONG.RCP", "sequence"}, {"SUB\\SONG.RCP", "sequence"},
      {"sub/SONG.rcp", "sequence"}, {".\\Sub\\..\\SUB\\Song.Rcp", "sequence"},
      {"MIXED.CM6", "control"},     {"mixed.cm6", "control"},
      {"SUB/NONE.RCP", "<none>"},   {"NOSUB/SONG.RCP", "<none>"},
      {"SUB/SONG.RCP/", "<none>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_stream(c.path), c.content) << c.path;
    EXPECT_EQ(read_handle(c.path), c.content) << c.path;
  }
  errno = 0;
  EXPECT_EQ(host_stream_open("SUB/NONE.RCP", HOST_OPEN_READ), nullptr);
  EXPECT_EQ(errno, ENOENT);
  const std::string absolute = temp.path + "/SUB/SONG.RCP";
  EXPECT_EQ(read_stream(absolute), "sequence");
}

TEST(HostPaths, PrefersTheExactNameThenTheFirstVariantInByteOrder) {
  ScopedTempDir temp;
  write_file("Song.rcp", std::string("Song"));
  write_file("song.rcp", std::string("song"));
  write_file("SONG.RCP", std::string("SONG"));
  ASSERT_TRUE(make_folder("dir"));
  ASSERT_TRUE(make_folder("Dir"));
  write_file("dir/x", std::string("lower dir"));
  write_file("Dir/x", std::string("upper dir"));
  struct Case {
    const char* path;
    const char* content;
  };
  const Case cases[] = {
      {"song.rcp", "song"}, {"Song.rcp", "Song"},   {"SONG.RCP", "SONG"},
      {"sOnG.rCp", "SONG"}, {"DIR/X", "upper dir"}, {"dir/X", "lower dir"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_stream(c.path), c.content) << c.path;
}

TEST(HostPaths, CreatingAFileOverwritesItsCaseVariant) {
  ScopedTempDir temp;
  ASSERT_TRUE(make_folder("sub"));
  write_file("out.110", std::string("old"));
  write_file("sub/copy.rcp", std::string("old copy"));

  EXPECT_TRUE(write_stream("OUT.110", HOST_OPEN_WRITE, "new"));
  EXPECT_EQ(read_text("out.110"), "new");
  EXPECT_FALSE(file_exists("OUT.110"));

  HostHandlePtr handle = host_handle_create("SUB\\COPY.RCP", HOST_CREATE_TRUNCATE);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(host_handle_write(handle.get(), "c", 1), 1);
  EXPECT_EQ(host_handle_close(handle), 0);
  EXPECT_EQ(read_text("sub/copy.rcp"), "c");
  EXPECT_FALSE(file_exists("sub/COPY.RCP"));

  errno = 0;
  EXPECT_EQ(host_handle_create("Sub/Copy.Rcp", HOST_CREATE_EXCLUSIVE), nullptr);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(read_text("sub/copy.rcp"), "c");

  // A new file gets the name as given, in the folder found whatever its case, and is
  // found by any case at once.
  EXPECT_TRUE(write_stream("SUB/New.110", HOST_OPEN_WRITE_READ, "fresh"));
  EXPECT_EQ(read_text("sub/New.110"), "fresh");
  EXPECT_EQ(read_stream("sub/NEW.110"), "fresh");
  handle = host_handle_create("Other.RCP", HOST_CREATE_EXCLUSIVE);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(host_handle_close(handle), 0);
  EXPECT_TRUE(file_exists("Other.RCP"));

  errno = 0;
  EXPECT_EQ(host_stream_open("NOSUB/X.110", HOST_OPEN_WRITE), nullptr);
  EXPECT_EQ(errno, ENOENT);
}

TEST(HostPaths, SeesFilesThatAnotherProcessCreatesAfterTheFolderWasRead) {
  ScopedTempDir temp;
  ASSERT_TRUE(make_folder("songs"));
  write_file("songs/a.rcp", std::string("a"));
  age_folder(".");
  // The second file's folder gets its old times back after the creation, as tar or rsync -t
  // set them: the change still shows in the folder's status.
  for (const char* name : {"b", "c"}) {
    SCOPED_TRACE(name);
    const bool times_put_back = std::string(name) == "c";
    age_folder("songs");
    EXPECT_EQ(read_stream("SONGS/A.RCP"), "a");  // the folder's listing is read here
    const std::string path = std::string("songs/") + name + ".rcp";
    const std::string upper = std::string("SONGS/") + static_cast<char>(name[0] - 'a' + 'A');
    EXPECT_EQ(read_stream(upper + ".RCP"), "<none>");

    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0666);
      _exit(fd >= 0 && write(fd, name, 1) == 1 && close(fd) == 0 ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (times_put_back) age_folder("songs");

    EXPECT_EQ(read_stream(upper + ".RCP"), name);
    EXPECT_EQ(read_handle(std::string("Songs/") + name + ".RCP"), name);
  }
}

TEST(HostPaths, OwnCreationsNeedNoNewReadOfTheFolder) {
  ScopedTempDir temp;
  ASSERT_TRUE(make_folder("out"));
  for (int i = 0; i < 50; ++i) write_file("out/seed" + std::to_string(i), std::string("s"));
  age_folder("out");
  age_folder(".");
  EXPECT_EQ(read_stream("OUT/SEED0"), "s");
  EXPECT_TRUE(write_stream("OUT/NEW.110", HOST_OPEN_WRITE, "made"));

  host_inject_fault(0, 0, false);  // only to count the calls
  EXPECT_EQ(read_stream("out/new.110"), "made");
  // A read of the folder would take one call per entry, more than fifty.
  EXPECT_LT(host_fault_calls(), 12);
}

TEST(HostPaths, FilesWrittenIntoAFolderJustChangedReadItOnlyOnce) {
  ScopedTempDir temp;
  ASSERT_TRUE(make_folder("out"));
  // Written just now, so the first listing of the folder is too recent to be trusted by its
  // time, and every creation after it leaves the folder just as recent.
  for (int i = 0; i < 50; ++i) write_file("out/seed" + std::to_string(i), std::string("s"));
  EXPECT_TRUE(write_stream("out/A.110", HOST_OPEN_WRITE, "a"));
  EXPECT_TRUE(write_stream("out/B.110", HOST_OPEN_WRITE, "b"));

  host_inject_fault(0, 0, false);  // only to count the calls
  EXPECT_TRUE(write_stream("out/C.110", HOST_OPEN_WRITE, "c"));
  // A read of the folder would take one call per entry, more than fifty.
  EXPECT_LT(host_fault_calls(), 20);
  EXPECT_EQ(read_stream("OUT/a.110"), "a");
  EXPECT_EQ(read_stream("OUT/b.110"), "b");
}

TEST(HostPaths, ManyCreatedNamesAreFoundWhateverTheirCase) {
  ScopedTempDir temp;
  ASSERT_TRUE(make_folder("out"));
  // More than the created names that are held apart from the folder's listing, so that
  // they are merged into it.
  constexpr int kFiles = 1100;
  for (int i = 0; i < kFiles; ++i) {
    ASSERT_TRUE(
        write_stream("out/f" + std::to_string(i) + ".rcp", HOST_OPEN_WRITE, std::to_string(i)));
  }
  EXPECT_EQ(read_stream("OUT/F0.RCP"), "0");
  EXPECT_EQ(read_stream("OUT/F1099.RCP"), "1099");
  // A file made in another case of letters is the one that is there.
  EXPECT_TRUE(write_stream("OUT/F5.RCP", HOST_OPEN_WRITE, "again"));
  EXPECT_EQ(read_text("out/f5.rcp"), "again");
  EXPECT_FALSE(file_exists("out/F5.RCP"));
  const std::vector<std::string> found = search("out/F1*.RCP");
  EXPECT_EQ(found.size(), 211u);  // f1, f10 to f19, f100 to f199 and f1000 to f1099, once each
  EXPECT_EQ(found.front(), "f1.rcp:1");
}

}  // namespace

namespace {

// Runs fn in a child process, as another program changing the disk would.
void in_another_process(void (*fn)()) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    fn();
    _exit(0);
  }
  int status = -1;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Within a batch the folders are held open: names are still found whatever their case, a
// listing changed by another process is read again, the current folder's own creations are
// seen, and a folder renamed meanwhile is still the batch's folder.
TEST(HostBatch, HeldFoldersFollowChangesOfTheirListingAndTheirName) {
  ScopedTempDir temp;
  make_folder("songs");
  write_file("songs/a.rcp", std::string("a"));
  write_file("old.RCP", std::string("old"));
  age_folder("songs");
  age_folder(".");
  host_begin_batch("SONGS\\");
  EXPECT_EQ(read_stream("SONGS\\A.RCP"), "a");
  EXPECT_EQ(read_stream("SONGS/B.RCP"), "<none>");
  in_another_process([] {
    const int fd = open("songs/b.rcp", O_WRONLY | O_CREAT, 0666);
    _exit(fd >= 0 && write(fd, "b", 1) == 1 && close(fd) == 0 ? 0 : 1);
  });
  EXPECT_EQ(read_stream("SONGS/B.RCP"), "b");
  in_another_process([] { _exit(unlink("songs/a.rcp") == 0 ? 0 : 1); });
  EXPECT_EQ(read_stream("SONGS\\A.RCP"), "<none>");

  // The current folder: a case variant is overwritten, a new name made and found again.
  EXPECT_TRUE(write_stream("OLD.rcp", HOST_OPEN_WRITE, "new"));
  EXPECT_EQ(read_text("old.RCP"), "new");
  EXPECT_TRUE(write_stream("MADE.110", HOST_OPEN_WRITE, "made"));
  EXPECT_EQ(read_stream("made.110"), "made");

  // Renamed, the folder is still the one the batch found: its files are those it lists.
  ASSERT_EQ(rename("songs", "moved"), 0);
  EXPECT_EQ(read_stream("SONGS/B.RCP"), "b");
  host_end_batch();
  EXPECT_EQ(read_stream("SONGS/B.RCP"), "<none>");
  EXPECT_EQ(read_stream("MOVED/B.RCP"), "b");
}

}  // namespace
