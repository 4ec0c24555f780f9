/*
 * Drives the host layer (streams, handles, path lookup, folder search, heap and console) against
 * real files and compares the results with what direct system calls and the test helpers find on
 * disk. File tests open with a ScopedTempDir, and their relative names refer to that folder. Tests
 * that count or break system calls share one process-wide counter: host_inject_fault restarts it
 * and sets the call to fail, host_fault_calls reads it, and arguments of zero switch the failure
 * off again. Behaviour that ends the process, changes its rights or replaces its standard output
 * runs in a forked child, whose exit status carries the verdict.
 */
#include "host/host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

// The whole content of a file read through a host stream; "<none>" when it does not open.
std::string read_stream(const std::string& path, const char* mode = "rb") {
  HostStreamPtr stream = host_stream_open(path.c_str(), mode);
  // A marker instead of an empty string keeps a file that did not open apart from one that opened
  // and holds nothing.
  if (!stream) return "<none>";
  std::string content;
  char part[7];  // an odd size, so that reads straddle the stream's blocks
  std::size_t count;
  // Zero ends the loop, and callers compare the whole content, so a read that stops early shows up
  // as a mismatch.
  while ((count = host_stream_read(stream.get(), part, sizeof part)) > 0) {
    content.append(part, count);
  }
  host_stream_close(stream);
  return content;
}

// The whole content of a file read through a low-level handle; "<none>" when it does not
// open.
std::string read_handle(const std::string& path) {
  HostHandlePtr handle = host_handle_open_read(path.c_str());
  if (!handle) return "<none>";
  std::string content;
  char part[64];
  long count;
  // The count is signed, so the comparison with zero also ends the loop on a negative result,
  // before the cast to an unsigned size could turn it into a huge length.
  while ((count = host_handle_read(handle.get(), part, sizeof part)) > 0) {
    content.append(part, static_cast<std::size_t>(count));
  }
  host_handle_close(handle);
  return content;
}

// True only when the stream took every byte and then closed without error. Both are needed because
// a write may merely fill the buffer, in which case the failure first appears at the close.
bool write_stream(const std::string& path, const char* mode, const std::string& content) {
  HostStreamPtr stream = host_stream_open(path.c_str(), mode);
  if (!stream) return false;
  const bool written =
      host_stream_write(stream.get(), content.data(), content.size()) == content.size();
  // The close stands left of the && so that it runs even after a short write; the other way round
  // it would be skipped.
  return host_stream_close(stream) && written;
}

// The helper returns void because a fatal gtest assertion returns from the function it stands in.
// A failure here is recorded, but the calling test carries on.
void make_folder(const std::string& path) {
  ASSERT_EQ(mkdir(path.c_str(), 0777), 0) << path;
}

// The target is stored as plain text and looked up relative to the folder of the link, so it need
// not exist; the search test makes a dangling link this way.
void make_symlink(const std::string& target, const std::string& path) {
  ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
}

// Every match of a search as "name:size", in the order found.
std::vector<std::string> search(const std::string& pattern) {
  std::vector<std::string> found;
  HostFindData data;
  // The first call both starts the search and delivers the first match, so a search without
  // matches skips the body altogether.
  for (bool more = host_find_first(pattern.c_str(), &data); more; more = host_find_next(&data)) {
    // The name comes without its folder: the pattern SUB\*.RCP yields x.rcp:2, not Sub/x.rcp:2.
    found.push_back(std::string(data.name) + ":" + std::to_string(data.size));
  }
  // This is checked after an empty or failed search as well, so those must leave no state behind
  // either.
  EXPECT_EQ(data.state, nullptr) << "the state is released after the last match";
  return found;
}

// Runs body in a child process whose standard output and error both go into one pipe;
// returns what arrived there and sets *status to the child's exit status.
template <typename Body>
std::string run_in_child(Body body, int* status) {
  int channel[2];
  // This early return leaves *status untouched, which is why callers set it to -1 beforehand.
  if (pipe(channel) != 0) return "<no pipe>";
  std::fflush(nullptr);  // so that the child does not write the parent's buffers again
  const pid_t child = fork();
  if (child == 0) {
    // Both descriptors share one pipe, so the bytes arrive in the order in which they were written
    // and a test can check how the two outputs interleave.
    dup2(channel[1], 1);
    dup2(channel[1], 2);
    close(channel[0]);
    close(channel[1]);
    body();
    // Leaving through _exit keeps the child from returning into the test runner and from running
    // the destructors of the parent's objects, such as the one that owns the temporary folder.
    _exit(0);
  }
  // The parent has to give up its own writing end, or the read below would wait forever for an end
  // of file that cannot come while a writer is open.
  close(channel[1]);
  std::string received;
  char part[256];
  ssize_t count;
  // The pipe is drained before waiting for the child: a child with more output than the pipe holds
  // would block in its write while the parent blocked in waitpid. An interrupted read is simply
  // tried again.
  while ((count = read(channel[0], part, sizeof part)) != 0) {
    if (count > 0) received.append(part, static_cast<std::size_t>(count));
    if (count < 0 && errno != EINTR) break;
  }
  close(channel[0]);
  // A child ended by a signal has no exit status and is reported as -1, which no normal exit can
  // produce.
  int raw = 0;
  waitpid(child, &raw, 0);
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return received;
}

// ---- Wildcards ----

TEST(HostWildcard, MatchesLikeDos) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  // A star may stand for nothing, so *.RCP takes .RCP, while each question mark needs exactly one
  // character. The dot is an ordinary character, so *.* refuses noext. For *ab against aab the
  // first a is the wrong place to go on from: the matcher has to come back and let the star take
  // one letter more.
  const Case cases[] = {
      {"*.RCP", "song.rcp", true},
      {"*.RCP", "song.rcp.bak", false},
      {"*.RCP", ".RCP", true},
      {"S?NG.*", "SONG.CM6", true},
      {"S?NG.*", "SNG.CM6", false},
      {"?", "", false},
      {"??", "a", false},
      {"*", "", true},
      {"", "", true},
      {"", "a", false},
      {"**", "x", true},
      {"*.*", "noext", false},
      {"A*B*C", "aXXbYYc", true},
      {"A*B*C", "aXXbYYcd", false},
      {"*ab", "aab", true},
      {"*a*b", "acab", true},
      {"\x82\xa0*", "\x82\xa0x", true},  // bytes above 0x7F compare as they are
      {"\xe4", "\xc4", false},           // and have no case
      {"[", "[", true},                  // no brackets or escapes in DOS patterns
      {"\\", "\\", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host_wildcard_match(c.pattern, c.text), c.matches)
        << "pattern " << c.pattern << " text " << c.text;
  }
}

TEST(HostWildcard, ManyStarsStayFast) {
  // There is no b in the text, so the first pattern can only be refused once the choices are
  // exhausted. Trying every way to share 100000 letters among eleven stars would not finish in any
  // useful time.
  const std::string text(100000, 'a');
  EXPECT_FALSE(host_wildcard_match("*a*a*a*a*a*a*a*a*a*a*b", text.c_str()));
  EXPECT_TRUE(host_wildcard_match("*a*a*a*a*a*a*a*a*a*a*", text.c_str()));
}

// ---- Names and case ----

TEST(HostPaths, OpensExistingFilesWhateverTheirCase) {
  ScopedTempDir temp;
  make_folder("sub");
  write_file("sub/song.rcp", std::string("sequence"));
  write_file("Mixed.Cm6", std::string("control"));
  struct Case {
    const char* path;
    const char* content;
  };
  // Each part of a path is looked up without regard to case and either slash separates parts, even
  // around a dot-dot. A missing folder and a slash after a file name both make the open fail.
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
  // Clearing errno first proves that the value checked afterwards was set by this call and is not
  // left over from an earlier one.
  errno = 0;
  EXPECT_EQ(host_stream_open("SUB/NONE.RCP", "rb"), nullptr);
  EXPECT_EQ(errno, ENOENT);
  // Only the part below the temporary folder changes case here, so the lookup has to pass through
  // the leading folders as they are spelt.
  const std::string absolute = temp.path + "/SUB/SONG.RCP";
  EXPECT_EQ(read_stream(absolute), "sequence");
}

TEST(HostPaths, PrefersTheExactNameThenTheFirstVariantInByteOrder) {
  ScopedTempDir temp;
  write_file("Song.rcp", std::string("Song"));
  write_file("song.rcp", std::string("song"));
  write_file("SONG.RCP", std::string("SONG"));
  make_folder("dir");
  make_folder("Dir");
  write_file("dir/x", std::string("lower dir"));
  write_file("Dir/x", std::string("upper dir"));
  struct Case {
    const char* path;
    const char* content;
  };
  // Capitals come before small letters in byte order, so sOnG.rCp, which has no exact match, gets
  // SONG.RCP ahead of Song.rcp and song.rcp. The rule applies to each part by itself: DIR/X goes
  // to Dir because D is 0x44 and d is 0x64, while dir/X keeps the exact folder and falls back to a
  // variant only for x.
  const Case cases[] = {
      {"song.rcp", "song"}, {"Song.rcp", "Song"},   {"SONG.RCP", "SONG"},
      {"sOnG.rCp", "SONG"}, {"DIR/X", "upper dir"}, {"dir/X", "lower dir"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_stream(c.path), c.content) << c.path;
}

TEST(HostPaths, CreatingAFileOverwritesItsCaseVariant) {
  ScopedTempDir temp;
  make_folder("sub");
  write_file("out.110", std::string("old"));
  write_file("sub/copy.rcp", std::string("old copy"));

  // The data must land in the existing out.110. A second file differing only in case would leave
  // two candidates for later lookups, so its absence is checked too.
  EXPECT_TRUE(write_stream("OUT.110", "wb", "new"));
  EXPECT_EQ(read_text("out.110"), "new");
  EXPECT_FALSE(file_exists("OUT.110"));

  HostHandlePtr handle = host_handle_create("SUB\\COPY.RCP", HOST_CREATE_TRUNCATE);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(host_handle_write(handle.get(), "c", 1), 1);
  EXPECT_EQ(host_handle_close(handle), 0);
  EXPECT_EQ(read_text("sub/copy.rcp"), "c");
  EXPECT_FALSE(file_exists("sub/COPY.RCP"));

  // Exclusive creation counts a case variant as the file already being there, although the exact
  // name is free, and it must leave the content as it was.
  errno = 0;
  EXPECT_EQ(host_handle_create("Sub/Copy.Rcp", HOST_CREATE_EXCLUSIVE), nullptr);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(read_text("sub/copy.rcp"), "c");

  // A new file gets the name as given, in the folder found whatever its case, and is
  // found by any case at once.
  EXPECT_TRUE(write_stream("SUB/New.110", "w+b", "fresh"));
  EXPECT_EQ(read_text("sub/New.110"), "fresh");
  EXPECT_EQ(read_stream("sub/NEW.110"), "fresh");
  handle = host_handle_create("Other.RCP", HOST_CREATE_EXCLUSIVE);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(host_handle_close(handle), 0);
  EXPECT_TRUE(file_exists("Other.RCP"));

  // Creating a file does not create its folder: the missing NOSUB is an error.
  errno = 0;
  EXPECT_EQ(host_stream_open("NOSUB/X.110", "wb"), nullptr);
  EXPECT_EQ(errno, ENOENT);
}

TEST(HostPaths, SeesFilesThatAnotherProcessCreatesAfterTheFolderWasRead) {
  ScopedTempDir temp;
  make_folder("songs");
  write_file("songs/a.rcp", std::string("a"));
  age_folder(".");
  // The second file's folder gets its old times back after the creation, as tar or rsync -t
  // set them: the change still shows in the folder's status.
  for (const char* name : {"b", "c"}) {
    SCOPED_TRACE(name);
    const bool times_put_back = std::string(name) == "c";
    // With old times on the folder, the listing read next can be relied on later by its time,
    // which is the situation this test is about.
    age_folder("songs");
    EXPECT_EQ(read_stream("SONGS/A.RCP"), "a");  // the folder's listing is read here
    const std::string path = std::string("songs/") + name + ".rcp";
    // The lookup uses capitals throughout: for b, 'b' - 'a' + 'A' is 'B', so songs/b.rcp is asked
    // for as SONGS/B.RCP and cannot be found by its exact name.
    const std::string upper = std::string("SONGS/") + static_cast<char>(name[0] - 'a' + 'A');
    // Asking before the file exists makes the layer answer from a listing without it; that answer
    // must not outlive the creation below.
    EXPECT_EQ(read_stream(upper + ".RCP"), "<none>");

    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      // The file is made by a plain open in another process, so the host layer in this one gets no
      // notice and can learn of it only from the folder itself.
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0666);
      _exit(fd >= 0 && write(fd, name, 1) == 1 && close(fd) == 0 ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Setting the times restores the modification time but moves the inode's change time forward,
    // so a check of the modification time alone would miss the new file.
    if (times_put_back) age_folder("songs");

    EXPECT_EQ(read_stream(upper + ".RCP"), name);
    EXPECT_EQ(read_handle(std::string("Songs/") + name + ".RCP"), name);
  }
}

TEST(HostPaths, OwnCreationsNeedNoNewReadOfTheFolder) {
  ScopedTempDir temp;
  make_folder("out");
  for (int i = 0; i < 50; ++i) write_file("out/seed" + std::to_string(i), std::string("s"));
  age_folder("out");
  age_folder(".");
  // This lookup under another case makes the layer read the listings before counting starts, so
  // the later count covers only what the creation left to do.
  EXPECT_EQ(read_stream("OUT/SEED0"), "s");
  EXPECT_TRUE(write_stream("OUT/NEW.110", "wb", "made"));

  // The counter is restarted after the creation, so only the lookup, reading and closing of the
  // new file fall under the limit.
  host_inject_fault(0, 0, false);  // only to count the calls
  EXPECT_EQ(read_stream("out/new.110"), "made");
  // A read of the folder would take one call per entry, more than fifty.
  EXPECT_LT(host_fault_calls(), 12);
}

TEST(HostPaths, FilesWrittenIntoAFolderJustChangedReadItOnlyOnce) {
  ScopedTempDir temp;
  make_folder("out");
  // Written just now, so the first listing of the folder is too recent to be trusted by its
  // time, and every creation after it leaves the folder just as recent.
  for (int i = 0; i < 50; ++i) write_file("out/seed" + std::to_string(i), std::string("s"));
  // Two files are created before counting, so whatever first reading of the folder is needed has
  // been paid for by the time the third is made.
  EXPECT_TRUE(write_stream("out/A.110", "wb", "a"));
  EXPECT_TRUE(write_stream("out/B.110", "wb", "b"));

  host_inject_fault(0, 0, false);  // only to count the calls
  EXPECT_TRUE(write_stream("out/C.110", "wb", "c"));
  // A read of the folder would take one call per entry, more than fifty.
  EXPECT_LT(host_fault_calls(), 20);
  // Skipping the new read must not lose names: the files created earlier still have to be found
  // under another case.
  EXPECT_EQ(read_stream("OUT/a.110"), "a");
  EXPECT_EQ(read_stream("OUT/b.110"), "b");
}

TEST(HostPaths, ManyCreatedNamesAreFoundWhateverTheirCase) {
  ScopedTempDir temp;
  make_folder("out");
  // More than the created names that are held apart from the folder's listing, so that
  // they are merged into it.
  constexpr int kFiles = 1100;
  for (int i = 0; i < kFiles; ++i) {
    ASSERT_TRUE(write_stream("out/f" + std::to_string(i) + ".rcp", "wb", std::to_string(i)));
  }
  // The first and the last name are checked, so one that was merged into the listing long ago and
  // one added most recently both have to be found.
  EXPECT_EQ(read_stream("OUT/F0.RCP"), "0");
  EXPECT_EQ(read_stream("OUT/F1099.RCP"), "1099");
  // A file made in another case of letters is the one that is there.
  EXPECT_TRUE(write_stream("OUT/F5.RCP", "wb", "again"));
  EXPECT_EQ(read_text("out/f5.rcp"), "again");
  EXPECT_FALSE(file_exists("out/F5.RCP"));
  const std::vector<std::string> found = search("out/F1*.RCP");
  EXPECT_EQ(found.size(), 211u);  // f1, f10 to f19, f100 to f199 and f1000 to f1099, once each
  // The full stop (0x2E) sorts before the digits (0x30 upwards), so f1.rcp precedes f10.rcp. Its
  // size is 1 because each file holds its own number as text.
  EXPECT_EQ(found.front(), "f1.rcp:1");
}

// ---- Absolute paths and same_file ----

TEST(HostPaths, AbsolutePathsResolveWhatExistsAndNormaliseTheRest) {
  ScopedTempDir temp;
  make_folder("sub");
  write_file("song.rcp", std::string("x"));
  make_symlink("sub", "link");
  const std::string& p = temp.path;
  struct Case {
    const char* path;
    std::string absolute;
  };
  // Parts that exist take their spelling from disk and links are replaced by their targets, so
  // LINK/file becomes sub/file. Parts that do not exist keep the given spelling, and a dot-dot
  // merely removes the one before it: sub/missing/deeper/../NEW.110 loses deeper alone. A drive
  // letter has no special meaning and becomes a folder name below the current one.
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
    // The function returns the error number itself, with 0 for success, so errno is not consulted
    // here.
    ASSERT_EQ(host_absolute_path(c.path, absolute), 0) << c.path;
    EXPECT_EQ(std::string(absolute), c.absolute) << c.path;
  }

  char absolute[kHostPathSize];
  std::string fits = p + "/";
  // The size includes the terminating zero, so the longest path that fits has kHostPathSize - 1
  // characters. The padding fills up to exactly that length, and the single g appended below is
  // one too many.
  fits.append(kHostPathSize - 1 - fits.size(), 'f');
  EXPECT_EQ(host_absolute_path(fits.c_str(), absolute), 0);
  EXPECT_EQ(std::string(absolute), fits);
  EXPECT_EQ(host_absolute_path((fits + "g").c_str(), absolute), ENAMETOOLONG);
}

TEST(HostPaths, SameFileByIdentityWhenBothExistElseByAbsolutePath) {
  ScopedTempDir temp;
  make_folder("sub");
  write_file("song.rcp", std::string("song"));
  // This file has the same content as song.rcp, so a comparison by content would wrongly call the
  // two the same.
  write_file("other.rcp", std::string("song"));
  make_symlink("song.rcp", "link.rcp");
  // A hard link is a second name for one inode. Neither the path text nor following links can show
  // that, only the identity of the file.
  ASSERT_EQ(link("song.rcp", "hard.rcp"), 0);
  // The last part of the temporary folder's path lets a case climb out with a dot-dot and come
  // back in by name.
  const std::string here = temp.path.substr(temp.path.rfind('/') + 1);
  struct Case {
    std::string a;
    std::string b;
    bool same;
  };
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
    EXPECT_EQ(host_same_file(c.a.c_str(), c.b.c_str()), c.same) << c.a << " " << c.b;
  }
}

// ---- Directory search ----

TEST(HostSearch, FindsRegularFilesInByteOrder) {
  ScopedTempDir temp;
  write_file("b.rcp", std::string("bbb"));
  write_file("A.RCP", std::string("a"));
  write_file("c.Rcp", std::string(""));
  write_file(".hidden.rcp", std::string("h"));
  write_file("other.txt", std::string("text"));
  // The entries from here on mostly must not be found: folders, links to folders, dangling links
  // and the pipe are no regular files even where their names match. Only link.rcp counts, since it
  // leads to a regular file.
  make_folder("dir.rcp");
  make_symlink("b.rcp", "link.rcp");
  make_symlink("dir.rcp", "dlink.rcp");
  make_symlink("missing", "dangling.rcp");
  make_folder("Sub");
  write_file("Sub/x.rcp", std::string("xx"));
  mkfifo("pipe.rcp", 0666);
  struct Case {
    std::string pattern;
    std::vector<std::string> found;
  };
  // Sizes of links are those of their targets, hence link.rcp:3. Names that begin with a dot stay
  // out even for a plain star. A missing folder, a file used as a folder and an empty pattern
  // after the slash all give an empty result, not a crash or a partial one.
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
  // A child does this because rights once dropped may not come back, and they have to be dropped
  // because the superuser is not held back by permission bits.
  run_in_child(
      [] {
        if (!drop_rights()) _exit(kCannotDropRights);
        HostFindData data;
        const bool found = host_find_first("Sub/*", &data);
        // The first call returns false both for no match and for a failure, so the error field is
        // what tells them apart.
        _exit(!found && data.error == EACCES ? 0 : 1);
      },
      &status);
  // The rights come back before the test can skip or end, since the folder's content cannot be
  // removed while it is closed.
  ASSERT_EQ(chmod("Sub", 0755), 0);
  if (status == kCannotDropRights)
    GTEST_SKIP() << "the rights of an unprivileged user cannot be taken";
  EXPECT_EQ(status, 0);
}

TEST(HostSearch, FindsAnyNumberOfFiles) {
  ScopedTempDir temp;
  constexpr int kFiles = 17000;
  // The files are made in descending order, so a search that returned them in order of creation
  // would fail the check for sorting.
  for (int i = kFiles - 1; i >= 0; --i) {
    char name[32];
    // Padding to five digits makes byte order agree with numeric order, so f00000 must come first
    // and f16999 last.
    std::snprintf(name, sizeof name, "f%05d.rcp", i);
    const int fd = open(name, O_WRONLY | O_CREAT, 0666);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  const std::vector<std::string> found = search("F*.RCP");
  ASSERT_EQ(found.size(), static_cast<std::size_t>(kFiles));
  EXPECT_EQ(found.front(), "f00000.rcp:0");
  EXPECT_EQ(found.back(), "f16999.rcp:0");
  EXPECT_TRUE(std::is_sorted(found.begin(), found.end()));
}

// ---- Buffered streams ----

TEST(HostStream, SmallReadsAndWritesCostNoCallEach) {
  ScopedTempDir temp;
  constexpr std::size_t kSize = 200000;
  std::string content(kSize, '\0');
  // The quotient shifts the pattern slowly so that 64 KiB blocks differ: byte 0 is 0, while byte
  // 65536 is 0 + 261, which is 5 in one byte. Blocks that were swapped or written twice would
  // therefore show.
  for (std::size_t i = 0; i < kSize; ++i) content[i] = static_cast<char>(i * 7 + i / 251);

  HostStreamPtr out = host_stream_open("big.bin", "wb");
  ASSERT_NE(out, nullptr);
  host_inject_fault(0, 0, false);
  // These are 50000 writes of four bytes. At 64 KiB a block they make three full blocks of 196608
  // bytes together and a rest of 3392, which goes out at the close.
  for (std::size_t i = 0; i < kSize; i += 4) {
    ASSERT_EQ(host_stream_write(out.get(), content.data() + i, 4), 4u);
  }
  EXPECT_TRUE(host_stream_close(out));
  EXPECT_LE(host_fault_calls(), 5);  // four write-outs of 64 KiB at most, and the close
  EXPECT_EQ(read_text("big.bin"), content);

  HostStreamPtr in = host_stream_open("big.bin", "rb");
  ASSERT_NE(in, nullptr);
  host_inject_fault(0, 0, false);
  std::string back;
  char part[4];
  std::size_t count;
  while ((count = host_stream_read(in.get(), part, sizeof part)) > 0) back.append(part, count);
  EXPECT_LE(host_fault_calls(), 5);  // four refills and the one that finds the end
  EXPECT_EQ(back, content);
  // A count of zero does not say why reading stopped; this confirms that it was the end of the
  // file and not an error.
  EXPECT_FALSE(host_stream_failed(in.get()));
  EXPECT_TRUE(host_stream_close(in));
}

TEST(HostStream, ModesOpenTruncateAndSwitchBetweenReadAndWrite) {
  ScopedTempDir temp;
  write_file("update.bin", std::string("0123456789"));
  HostStreamPtr stream = host_stream_open("UPDATE.BIN", "r+b");
  ASSERT_NE(stream, nullptr);
  char part[4] = {};
  // Reading ahead may already have taken in all ten bytes, so the system's file position can be at
  // 10 while the caller's is at 3. The write that follows must use the caller's: ab replaces 3 and
  // 4, and after the seek Z replaces 8.
  EXPECT_EQ(host_stream_read(stream.get(), part, 3), 3u);
  EXPECT_EQ(std::string(part, 3), "012");
  EXPECT_EQ(host_stream_write(stream.get(), "ab", 2), 2u);  // goes where the read stopped
  EXPECT_TRUE(host_stream_seek(stream.get(), 8));
  EXPECT_EQ(host_stream_write(stream.get(), "Z", 1), 1u);
  EXPECT_EQ(host_stream_read(stream.get(), part, 4), 1u);  // the write is out before
  EXPECT_EQ(part[0], '9');
  EXPECT_TRUE(host_stream_close(stream));
  EXPECT_EQ(stream, nullptr);
  EXPECT_EQ(read_text("update.bin"), "012ab567Z9");

  write_file("fresh.bin", std::string("old content"));
  stream = host_stream_open("fresh.bin", "w+b");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(host_stream_write(stream.get(), "xyz", 3), 3u);
  EXPECT_TRUE(host_stream_seek(stream.get(), 1));
  // Four bytes are asked for, but only two remain after position 1, so the count is short without
  // being an error.
  EXPECT_EQ(host_stream_read(stream.get(), part, 4), 2u);
  EXPECT_EQ(std::string(part, 2), "yz");
  EXPECT_TRUE(host_stream_close(stream));
  EXPECT_EQ(read_text("fresh.bin"), "xyz");

  EXPECT_TRUE(write_stream("fresh.bin", "wb", "n"));
  EXPECT_EQ(read_text("fresh.bin"), "n");

  stream = host_stream_open("fresh.bin", "rb");
  ASSERT_NE(stream, nullptr);
  // A stream opened for reading accepts no bytes, and dropping it afterwards must not alter the
  // file.
  EXPECT_EQ(host_stream_write(stream.get(), "w", 1), 0u);
  stream.reset();
  EXPECT_EQ(read_text("fresh.bin"), "n");

  struct Refused {
    const char* path;
    const char* mode;
    int error;
  };
  // Reading modes do not create a missing file. The mode text must be one the layer knows: a and r
  // are refused with EINVAL although fresh.bin exists.
  const Refused refused[] = {
      {"missing.bin", "r+b", ENOENT},
      {"missing.bin", "rt", ENOENT},
      {"fresh.bin", "a", EINVAL},
      {"fresh.bin", "r", EINVAL},
  };
  for (const Refused& r : refused) {
    errno = 0;
    EXPECT_EQ(host_stream_open(r.path, r.mode), nullptr) << r.mode;
    EXPECT_EQ(errno, r.error) << r.mode;
  }
  EXPECT_FALSE(file_exists("missing.bin"));
}

TEST(HostStream, SeeksAmongTheBytesReadAheadNeedNoCallToTheSystem) {
  ScopedTempDir temp;
  std::string content(100000, '\0');
  // The period of 251 does not divide the block size, so equal offsets in different blocks hold
  // different bytes: byte 0 is 0 and byte 65536 is 25. Data from the wrong block would be noticed.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i % 251);
  write_file("song.rcp", content);
  HostStreamPtr stream = host_stream_open("song.rcp", "r+b");
  ASSERT_NE(stream, nullptr);
  char part[1414];
  ASSERT_EQ(host_stream_read(stream.get(), part, sizeof part), sizeof part);

  host_inject_fault(0, 0, false);  // only to count the calls
  // Position 1414 is where the read just ended, and 10 lies behind it within bytes already held,
  // so one seek stays put and the other goes back.
  EXPECT_TRUE(host_stream_seek(stream.get(), 1414));
  EXPECT_TRUE(host_stream_seek(stream.get(), 10));
  EXPECT_EQ(host_fault_calls(), 0);
  ASSERT_EQ(host_stream_read(stream.get(), part, 4), 4u);
  EXPECT_EQ(std::string(part, 4), content.substr(10, 4));

  // Beyond the bytes read ahead the file is positioned by the system.
  EXPECT_TRUE(host_stream_seek(stream.get(), 70000));
  EXPECT_GT(host_fault_calls(), 0);
  ASSERT_EQ(host_stream_read(stream.get(), part, 3), 3u);
  EXPECT_EQ(std::string(part, 3), content.substr(70000, 3));

  // A write takes the place of what was read ahead: seeking back reads what was written.
  EXPECT_EQ(host_stream_write(stream.get(), "XY", 2), 2u);
  EXPECT_TRUE(host_stream_seek(stream.get(), 70000));
  ASSERT_EQ(host_stream_read(stream.get(), part, 6), 6u);
  EXPECT_EQ(std::string(part, 6), content.substr(70000, 3) + "XY" + content.substr(70005, 1));
  EXPECT_TRUE(host_stream_close(stream));
  EXPECT_EQ(read_text("song.rcp"), content.substr(0, 70003) + "XY" + content.substr(70005));
}

TEST(HostStream, DroppedStreamWritesWhatItHeld) {
  ScopedTempDir temp;
  {
    HostStreamPtr stream = host_stream_open("kept.bin", "wb");
    ASSERT_NE(stream, nullptr);
    // Nothing closes or flushes the stream here; leaving the inner scope destroys the owner, and
    // that alone has to bring the bytes to disk before the check.
    host_stream_write(stream.get(), "kept", 4);
  }
  EXPECT_EQ(read_text("kept.bin"), "kept");
}

TEST(HostStream, ExitWritesOutTheStreamsStillOpen) {
  ScopedTempDir temp;
  int status = -1;
  run_in_child(
      [] {
        // The pointers are still owned when host_exit ends the process, so no scope end writes
        // their data. The third stream is closed beforehand, and exit has to cope with its being
        // gone.
        HostStreamPtr first = host_stream_open("first.bin", "wb");
        HostStreamPtr second = host_stream_open("second.bin", "w+b");
        HostStreamPtr closed = host_stream_open("closed.bin", "wb");
        host_stream_write(first.get(), "one", 3);
        host_stream_write(second.get(), "two", 3);
        host_stream_write(closed.get(), "three", 5);
        host_stream_close(closed);
        host_exit(3);
      },
      &status);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(read_text("first.bin"), "one");
  EXPECT_EQ(read_text("second.bin"), "two");
  EXPECT_EQ(read_text("closed.bin"), "three");
}

TEST(HostStream, TextModeJoinsCrLfAndEndsAtCtrlZ) {
  ScopedTempDir temp;
  const std::string block(65535, 'x');  // puts the CR last in the first 64 KiB
  struct Case {
    std::string raw;
    std::string text;
  };
  // A CR disappears only directly before an LF, so a CR CR LF loses just the second one. The first
  // Ctrl-Z ends the text, and a CR before it stays. The seven-byte literal is written in two
  // pieces because the c after \x1a would otherwise be read as a further hex digit.
  const Case cases[] = {
      {"a\r\nb\r\n", "a\nb\n"},
      {"a\rb\r", "a\rb\r"},
      {"a\r\r\n", "a\r\n"},
      {"a\n\r", "a\n\r"},
      {std::string("ab\x1a"
                   "cd\r\n",
                   7),
       "ab"},
      {"\x1a", ""},
      {"a\r\x1a\n", "a\r"},
      {block + "\r\ny", block + "\ny"},
      {"", ""},
  };
  for (const Case& c : cases) {
    write_file("table.txt", c.raw);
    EXPECT_EQ(read_stream("table.txt", "rt"), c.text) << c.raw.size();
    // The same file read in binary mode must come back untouched, with its CRs and everything
    // after the Ctrl-Z.
    EXPECT_EQ(read_stream("table.txt", "rb"), c.raw) << c.raw.size();
  }
}

TEST(HostStream, GetsReadsLinesAsFgetsDoes) {
  ScopedTempDir temp;
  const std::string long_line(300, 'L');
  // Ctrl-Z and the word after stand in separate literals because that word begins with a hex
  // digit, which would extend the escape.
  write_file("table.txt", "short\r\n" + long_line + "\r\n\r\nlast\x1a" + "after\n");
  HostStreamPtr stream = host_stream_open("TABLE.TXT", "rt");
  ASSERT_NE(stream, nullptr);
  // The buffer of 256 holds 255 characters and the terminating zero, so the line of 300 comes in
  // two parts: 255 letters without a line end, then 45 with it. The last piece has no newline
  // because Ctrl-Z ended it.
  const std::vector<std::string> expected = {"short\n", std::string(255, 'L'),
                                             std::string(45, 'L') + "\n", "\n", "last"};
  char line[256];
  for (const std::string& want : expected) {
    ASSERT_TRUE(host_stream_gets(stream.get(), line, sizeof line));
    EXPECT_EQ(std::string(line), want);
  }
  EXPECT_FALSE(host_stream_gets(stream.get(), line, sizeof line));
  EXPECT_TRUE(host_stream_seek(stream.get(), 0));  // a seek starts over, Ctrl-Z forgotten
  // A buffer of four takes three characters and the zero, hence sho.
  ASSERT_TRUE(host_stream_gets(stream.get(), line, 4));
  EXPECT_EQ(std::string(line), "sho");
  EXPECT_TRUE(host_stream_close(stream));

  write_file("empty.txt", std::string());
  stream = host_stream_open("empty.txt", "rt");
  ASSERT_NE(stream, nullptr);
  EXPECT_FALSE(host_stream_gets(stream.get(), line, sizeof line));
}

TEST(HostStream, FailedWritesAreReportedByFlushAndClose) {
  ScopedTempDir temp;
  // On Linux /dev/full accepts being opened but fails each write with ENOSPC, which gives a full
  // disk without filling one.
  make_symlink("/dev/full", "full.bin");

  HostStreamPtr stream = host_stream_open("full.bin", "wb");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(host_stream_write(stream.get(), "0123456789", 10), 10u);  // held in the buffer
  EXPECT_FALSE(host_stream_failed(stream.get()));
  EXPECT_FALSE(host_stream_flush(stream.get()));
  EXPECT_TRUE(host_stream_failed(stream.get()));
  // Once a write-out has failed the stream takes no more data, so a caller that missed the flush
  // result still sees the failure.
  EXPECT_EQ(host_stream_write(stream.get(), "x", 1), 0u);
  // The error is cleared after the failed flush, so the close has to supply ENOSPC itself.
  errno = 0;
  EXPECT_FALSE(host_stream_close(stream));
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(stream, nullptr);

  // This is more than the 64 KiB buffer holds, so the write reaches the device during the call and
  // must report fewer bytes than it was given.
  const std::string big(200000, 'b');
  stream = host_stream_open("full.bin", "wb");
  ASSERT_NE(stream, nullptr);
  EXPECT_LT(host_stream_write(stream.get(), big.data(), big.size()), big.size());
  EXPECT_FALSE(host_stream_close(stream));

  HostHandlePtr handle = host_handle_create("FULL.BIN", HOST_CREATE_TRUNCATE);
  ASSERT_NE(handle, nullptr);
  errno = 0;
  // A handle holds nothing back: the error comes from the write itself, and the close then has
  // nothing left to report.
  EXPECT_EQ(host_handle_write(handle.get(), "x", 1), -1);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(host_handle_close(handle), 0);

  // A failing close is reported too, and the stream is released all the same.
  stream = host_stream_open("written.bin", "wb");
  ASSERT_NE(stream, nullptr);
  host_stream_write(stream.get(), "data", 4);
  host_inject_fault(2, EIO, false);  // the write-out passes, the close fails
  errno = 0;
  EXPECT_FALSE(host_stream_close(stream));
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(stream, nullptr);
  host_inject_fault(0, 0, false);
  EXPECT_EQ(read_text("written.bin"), "data");
}

// ---- Low-level handles ----

TEST(HostHandle, ReadsToTheEndAndKnowsTheLength) {
  ScopedTempDir temp;
  write_file("source.bin", std::string(1000, 's'));
  write_file("empty.bin", std::string());
  HostHandlePtr handle = host_handle_open_read("SOURCE.BIN");
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(host_handle_length(handle.get()), 1000);
  EXPECT_FALSE(host_handle_at_end(handle.get()));
  char buffer[600];
  EXPECT_EQ(host_handle_read(handle.get(), buffer, sizeof buffer), 600);
  EXPECT_FALSE(host_handle_at_end(handle.get()));
  EXPECT_EQ(host_handle_read(handle.get(), buffer, sizeof buffer), 400);
  // The end is known as soon as the last byte has been read, 600 + 400 of 1000, without first
  // needing a read that returns nothing.
  EXPECT_TRUE(host_handle_at_end(handle.get()));
  EXPECT_EQ(host_handle_read(handle.get(), buffer, sizeof buffer), 0);
  EXPECT_EQ(host_handle_close(handle), 0);
  EXPECT_EQ(handle, nullptr);

  handle = host_handle_open_read("empty.bin");
  ASSERT_NE(handle, nullptr);
  EXPECT_TRUE(host_handle_at_end(handle.get()));
  EXPECT_EQ(host_handle_length(handle.get()), 0);

  errno = 0;
  EXPECT_EQ(host_handle_open_read("missing.bin"), nullptr);
  EXPECT_EQ(errno, ENOENT);

  handle = host_handle_create("target.bin", HOST_CREATE_EXCLUSIVE);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(host_handle_write(handle.get(), "abc", 3), 3);
  EXPECT_EQ(host_handle_close(handle), 0);
  struct stat status;
  ASSERT_EQ(stat("target.bin", &status), 0);
  // The mask can only be read by setting a new one, so it is set to 0 for a moment and put
  // straight back. With a mask of 022, for example, the file must have the rights 0644.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
  errno = 0;
  EXPECT_EQ(host_handle_create("target.bin", HOST_CREATE_EXCLUSIVE), nullptr);
  EXPECT_EQ(errno, EEXIST);
  handle = host_handle_create("target.bin", HOST_CREATE_TRUNCATE);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(host_handle_close(handle), 0);
  EXPECT_EQ(read_text("target.bin"), "");
}

// ---- Heap ----

TEST(HostHeap, LargestFreeBlockHalvesUntilAnAllocationSucceeds) {
  constexpr std::size_t kLimit = 1 << 20;
  struct Case {
    long nth;
    bool from_then_on;
    std::size_t limit;
    std::size_t largest;
  };
  // One failing call refuses the full 1048576 bytes and the next try gets half, 524288. A failure
  // set for the second call changes nothing, as the first already succeeds. For 1500 only the
  // first call fails, yet 0 is expected: the halving must stop without trying 750, which would
  // have succeeded.
  const Case cases[] = {
      {0, false, kLimit, kLimit}, {1, false, kLimit, kLimit / 2},
      {2, false, kLimit, kLimit}, {1, true, kLimit, 0},
      {1, false, 1500, 0},        {0, false, 0, 0},
  };
  for (const Case& c : cases) {
    host_inject_fault(c.nth, ENOMEM, c.from_then_on);
    EXPECT_EQ(host_largest_free_block(c.limit), c.largest) << c.nth << " " << c.limit;
  }
  host_inject_fault(0, 0, false);
  HostBlockPtr block(static_cast<unsigned char*>(host_allocate(16)));
  EXPECT_NE(block, nullptr);
}

// ---- Fault seam ----

TEST(HostFaultSeam, FailsTheNthCallOnceOrFromThenOn) {
  struct Case {
    long nth;
    bool from_then_on;
    std::vector<bool> fails;
  };
  // Each row lists the outcome of successive calls, counted from 1. A number beyond the last call,
  // such as 5 with four calls, must leave them all working.
  const Case cases[] = {
      {0, false, {false, false, false, false}},
      {2, false, {false, true, false, false}},
      {2, true, {false, true, true, true}},
      {5, true, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    host_inject_fault(c.nth, EIO, c.from_then_on);
    for (std::size_t call = 0; call < c.fails.size(); ++call) {
      errno = 0;
      // An allocation serves as the simplest counted call, and it must set errno to the injected
      // value like any other.
      void* block = host_allocate(8);
      EXPECT_EQ(block == nullptr, c.fails[call]) << c.nth << " call " << call + 1;
      if (block == nullptr) {
        EXPECT_EQ(errno, EIO);
      }
      host_release(block);
    }
    // Failed calls count as well as successful ones, while the releases do not: four allocations
    // give exactly 4.
    EXPECT_EQ(host_fault_calls(), static_cast<long>(c.fails.size()));
  }
  host_inject_fault(0, 0, false);
}

// Reads a sequence by another case than its name on disk and writes a new file beside it,
// as the conversion does; true when every step reported success.
bool copy_through_streams() {
  HostStreamPtr in = host_stream_open("SONG.RCP", "rb");
  if (!in) return false;
  HostStreamPtr out = host_stream_open("SONG.110", "wb");
  // On this early return the owner of the input stream releases it.
  if (!out) return false;
  bool ok = true;
  char part[4096];
  std::size_t count;
  while ((count = host_stream_read(in.get(), part, sizeof part)) > 0) {
    // The write stands before the && so that copying goes on after a failure, and an earlier false
    // is never turned back into true.
    ok = host_stream_write(out.get(), part, count) == count && ok;
  }
  // The loop ends alike at the end of the input and at a read error, so the stream has to be asked
  // which it was; otherwise a truncated copy would pass as complete.
  ok = !host_stream_failed(in.get()) && ok;
  ok = host_stream_close(in) && ok;
  return host_stream_close(out) && ok;
}

TEST(HostFaultSeam, NoFailingCallGoesUnnoticed) {
  // At 64 KiB a block this size needs three refills and three write-outs, so failures also strike
  // in the middle of the copy and not just at its ends.
  std::string content(150000, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i % 253);
  long calls = 0;
  {
    ScopedTempDir temp;
    write_file("song.rcp", content);
    host_inject_fault(0, 0, false);
    ASSERT_TRUE(copy_through_streams());
    // The number of calls in an undisturbed run sets the range for the loops below, which let each
    // of them fail in turn, once alone and once with everything after it.
    calls = host_fault_calls();
  }
  for (const bool from_then_on : {false, true}) {
    for (long nth = 1; nth <= calls; ++nth) {
      ScopedTempDir temp;  // a new folder each time, so every run reads its listing
      write_file("song.rcp", content);
      host_inject_fault(nth, EIO, from_then_on);
      const bool ok = copy_through_streams();
      // The failure is switched off before the result is read back and the folder removed, so that
      // the checking itself is not disturbed.
      host_inject_fault(0, 0, false);
      // A failure may go unreported only where it does no harm.
      if (ok) {
        EXPECT_EQ(read_text("SONG.110"), content) << nth << " " << from_then_on;
      }
    }
  }
}

// ---- Console ----

TEST(HostConsole, CaptureCollectsEachStream) {
  std::string out;
  std::string err;
  host_console_capture(&out, &err);
  // The length is given explicitly, so the zero byte in the middle must arrive as data and not end
  // the text.
  host_console_write(HOST_STDOUT, "a\0b", 3);
  host_console_printf(HOST_STDOUT, "[%s]%d\n", "SONG.RCP", 42);
  host_console_write(HOST_STDERR, "\x1b[31m", 5);
  const std::string long_text(3000, 'T');
  // With 3000 letters and a final mark, a formatted text that was cut to some fixed size would
  // lose the mark.
  host_console_printf(HOST_STDERR, "%s!", long_text.c_str());
  // Null pointers end the capture while both strings still exist, so later output is not directed
  // at destroyed locals.
  host_console_capture(nullptr, nullptr);
  EXPECT_EQ(out, std::string("a\0b", 3) + "[SONG.RCP]42\n");
  EXPECT_EQ(err, "\x1b[31m" + long_text + "!");
}

TEST(HostConsole, StandardOutputIsCompleteBeforeStandardError) {
  int status = -1;
  const std::string received = run_in_child(
      [] {
        // Standard output may be held in a buffer, so each write to standard error has to push it
        // out first; otherwise the colour codes would overtake the words they belong to. The final
        // tail has no error output after it and depends on host_exit to write it out.
        host_console_write(HOST_STDOUT, "message ", 8);
        host_console_write(HOST_STDERR, "\x1b[31m", 5);
        host_console_printf(HOST_STDOUT, "%s", "red");
        host_console_write(HOST_STDERR, "\x1b[m", 3);
        host_console_write(HOST_STDOUT, "tail", 4);
        host_exit(7);
      },
      &status);
  EXPECT_EQ(received, "message \x1b[31mred\x1b[mtail");
  EXPECT_EQ(status, 7);
}

TEST(HostConsole, FlushTellsWhetherStandardOutputWasWritten) {
  struct Case {
    const char* device;  // null: a pipe whose reader has gone
    int status;
  };
  // Status 0 means that the flush reported success, 1 that it reported failure.
  const Case cases[] = {{"/dev/null", 0}, {"/dev/full", 1}, {nullptr, 1}};
  for (const Case& c : cases) {
    int status = -1;
    const char* device = c.device;
    run_in_child(
        [device] {
          int fd;
          if (device != nullptr) {
            fd = open(device, O_WRONLY);
          } else {
            int ends[2];
            if (pipe(ends) != 0) _exit(2);
            // With no reader left, a write to the pipe raises SIGPIPE, which by default ends the
            // process. The expected status is 1 and not the -1 of a child killed by a signal, so
            // the failure has to come back as an ordinary error.
            close(ends[0]);
            fd = ends[1];
          }
          dup2(fd, 1);
          host_console_write(HOST_STDOUT, "x", 1);
          // The write may only have filled the buffer, so the verdict is taken from the flush, the
          // point at which the device or pipe must accept the byte.
          _exit(host_console_flush() ? 0 : 1);
        },
        &status);
    EXPECT_EQ(status, c.status) << (c.device != nullptr ? c.device : "closed pipe");
  }
}

}  // namespace
