// Tests of buffered streams.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/host_test_support.h"
#include "host/host_testing.h"
#include "test_support.h"

namespace {

TEST(HostStream, SmallReadsAndWritesCostNoCallEach) {
  ScopedTempDir temp;
  constexpr std::size_t kSize = 200000;
  std::string content(kSize, '\0');
  for (std::size_t i = 0; i < kSize; ++i) content[i] = static_cast<char>(i * 7 + i / 251);

  HostStreamPtr out = host_stream_open("big.bin", HOST_OPEN_WRITE);
  ASSERT_NE(out, nullptr);
  host_inject_fault(0, 0, false);
  for (std::size_t i = 0; i < kSize; i += 4) {
    ASSERT_EQ(host_stream_write(out.get(), content.data() + i, 4), 4u);
  }
  EXPECT_TRUE(host_stream_close(out));
  EXPECT_LE(host_fault_calls(), 5);  // four write-outs of 64 KiB at most, and the close
  EXPECT_EQ(read_text("big.bin"), content);

  HostStreamPtr in = host_stream_open("big.bin", HOST_OPEN_READ);
  ASSERT_NE(in, nullptr);
  host_inject_fault(0, 0, false);
  std::string back;
  char part[4];
  std::size_t count;
  while ((count = host_stream_read(in.get(), part, sizeof part)) > 0) back.append(part, count);
  EXPECT_LE(host_fault_calls(), 5);  // four refills and the one that finds the end
  EXPECT_EQ(back, content);
  EXPECT_FALSE(host_stream_failed(in.get()));
  EXPECT_TRUE(host_stream_close(in));
}

TEST(HostStream, ModesOpenTruncateAndSwitchBetweenReadAndWrite) {
  ScopedTempDir temp;
  write_file("update.bin", std::string("0123456789"));
  HostStreamPtr stream = host_stream_open("UPDATE.BIN", HOST_OPEN_REWRITE);
  ASSERT_NE(stream, nullptr);
  char part[4] = {};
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
  stream = host_stream_open("fresh.bin", HOST_OPEN_WRITE_READ);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(host_stream_write(stream.get(), "xyz", 3), 3u);
  EXPECT_TRUE(host_stream_seek(stream.get(), 1));
  EXPECT_EQ(host_stream_read(stream.get(), part, 4), 2u);
  EXPECT_EQ(std::string(part, 2), "yz");
  EXPECT_TRUE(host_stream_close(stream));
  EXPECT_EQ(read_text("fresh.bin"), "xyz");

  EXPECT_TRUE(write_stream("fresh.bin", HOST_OPEN_WRITE, "n"));
  EXPECT_EQ(read_text("fresh.bin"), "n");

  stream = host_stream_open("fresh.bin", HOST_OPEN_READ);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(host_stream_write(stream.get(), "w", 1), 0u);
  stream.reset();
  EXPECT_EQ(read_text("fresh.bin"), "n");

  struct Refused {
    const char* path;
    HostOpen how;
    int error;
  };
  const Refused refused[] = {
      {"missing.bin", HOST_OPEN_REWRITE, ENOENT},
      {"missing.bin", HOST_OPEN_READ_TEXT, ENOENT},
  };
  for (const Refused& r : refused) {
    errno = 0;
    EXPECT_EQ(host_stream_open(r.path, r.how), nullptr) << r.how;
    EXPECT_EQ(errno, r.error) << r.how;
  }
  EXPECT_FALSE(file_exists("missing.bin"));
}

TEST(HostStream, SeeksAmongTheBytesReadAheadNeedNoCallToTheSystem) {
  ScopedTempDir temp;
  std::string content(100000, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i % 251);
  write_file("song.rcp", content);
  HostStreamPtr stream = host_stream_open("song.rcp", HOST_OPEN_REWRITE);
  ASSERT_NE(stream, nullptr);
  char part[1414];
  ASSERT_EQ(host_stream_read(stream.get(), part, sizeof part), sizeof part);

  host_inject_fault(0, 0, false);  // only to count the calls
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

// A header read from a long file takes a few KiB, not a whole buffer; a file that fits the
// buffer is read at once, however little is asked first.
TEST(HostStream, FirstReadTakesWhatWasAskedOnlyFromALongFile) {
  ScopedTempDir temp;
  std::string content(100000, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i % 251);
  write_file("long.rcp", content);
  write_file("short.cm6", content.substr(0, 22601));
  char part[4096];

  HostStreamPtr stream = host_stream_open("long.rcp", HOST_OPEN_READ);
  ASSERT_NE(stream, nullptr);
  ASSERT_EQ(host_stream_read(stream.get(), part, 1414), 1414u);
  host_inject_fault(0, 0, false);  // only to count the calls
  ASSERT_EQ(host_stream_read(stream.get(), part, 4096 - 1414), 4096u - 1414);
  EXPECT_EQ(host_fault_calls(), 0);  // the first read took 4 KiB
  ASSERT_EQ(host_stream_read(stream.get(), part, 1), 1u);
  EXPECT_EQ(host_fault_calls(), 1);
  EXPECT_EQ(part[0], content[4096]);
  EXPECT_TRUE(host_stream_close(stream));

  stream = host_stream_open("short.cm6", HOST_OPEN_READ);
  ASSERT_NE(stream, nullptr);
  ASSERT_EQ(host_stream_read(stream.get(), part, 100), 100u);
  host_inject_fault(0, 0, false);
  EXPECT_TRUE(host_stream_seek(stream.get(), 20020));
  ASSERT_EQ(host_stream_read(stream.get(), part, 2581), 2581u);
  EXPECT_EQ(host_fault_calls(), 0);
  EXPECT_EQ(std::string(part, 2581), content.substr(20020, 2581));
  EXPECT_TRUE(host_stream_close(stream));
}

// The rest of a file after a header moves by the system's own copy; where that fails, read
// and write take over, so a failing call either leaves a whole copy or a failed stream.
TEST(HostStream, TransferMovesTheRestWhateverCallFails) {
  ScopedTempDir temp;
  std::string content(200000, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 13 % 251);
  write_file("song.rcp", content);
  const std::string expected = "HEAD" + content.substr(1414);
  long calls = 0;  // those of the transfer and the close of the output
  auto transfer = [&](long nth, bool from_then_on) {
    HostStreamPtr in = host_stream_open("song.rcp", HOST_OPEN_READ);
    HostStreamPtr out = host_stream_open("copy.rcp", HOST_OPEN_WRITE_READ);
    if (!in || !out) return false;
    char header[1414];
    if (host_stream_read(in.get(), header, sizeof header) != sizeof header) return false;
    host_stream_write(out.get(), "HEAD", 4);
    host_inject_fault(nth, EIO, from_then_on);
    bool moved = host_stream_transfer(in.get(), out.get());
    moved = !host_stream_failed(out.get()) && moved;
    moved = host_stream_close(out) && moved;
    if (nth == 0) calls = host_fault_calls();
    host_inject_fault(0, 0, false);
    host_stream_close(in);
    return moved;
  };
  ASSERT_TRUE(transfer(0, false));
  EXPECT_EQ(read_text("copy.rcp"), expected);
#ifndef _WIN32
  EXPECT_EQ(calls, 3);  // the write of what was read ahead, one copy up to the length, the close
#endif
  for (bool from_then_on : {false, true}) {
    for (long nth = 1; nth <= calls; ++nth) {
      SCOPED_TRACE(nth);
      const bool moved = transfer(nth, from_then_on);
      // A failed copy inside the system is taken over; a failed read or write is not.
      if (moved) {
        EXPECT_EQ(read_text("copy.rcp"), expected);
      }
#ifndef _WIN32  // Windows copies by read and write alone
      if (nth == 2) {
        EXPECT_TRUE(moved || from_then_on);  // the copy inside the system
      }
#endif
    }
  }
  EXPECT_EQ(read_text("song.rcp"), content);
}

TEST(HostStream, DroppedStreamWritesWhatItHeld) {
  ScopedTempDir temp;
  {
    HostStreamPtr stream = host_stream_open("kept.bin", HOST_OPEN_WRITE);
    ASSERT_NE(stream, nullptr);
    host_stream_write(stream.get(), "kept", 4);
  }
  EXPECT_EQ(read_text("kept.bin"), "kept");
}

#ifndef _WIN32
// The exit ends the process, so it runs in a child (fork); on Windows the end-to-end runs
// show the same.
TEST(HostStream, ExitWritesOutTheStreamsStillOpen) {
  ScopedTempDir temp;
  int status = -1;
  run_in_child(
      [] {
        HostStreamPtr first = host_stream_open("first.bin", HOST_OPEN_WRITE);
        HostStreamPtr second = host_stream_open("second.bin", HOST_OPEN_WRITE_READ);
        HostStreamPtr closed = host_stream_open("closed.bin", HOST_OPEN_WRITE);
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
#endif  // _WIN32

TEST(HostStream, TextModeJoinsCrLfAndEndsAtCtrlZ) {
  ScopedTempDir temp;
  const std::string block(65535, 'x');  // puts the CR last in the first 64 KiB
  struct Case {
    std::string raw;
    std::string text;
  };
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
    EXPECT_EQ(read_stream("table.txt", HOST_OPEN_READ_TEXT), c.text) << c.raw.size();
    EXPECT_EQ(read_stream("table.txt", HOST_OPEN_READ), c.raw) << c.raw.size();
  }
}

TEST(HostStream, GetsReadsLinesAsFgetsDoes) {
  ScopedTempDir temp;
  const std::string long_line(300, 'L');
  write_file("table.txt", "short\r\n" + long_line + "\r\n\r\nlast\x1a" + "after\n");
  HostStreamPtr stream = host_stream_open("TABLE.TXT", HOST_OPEN_READ_TEXT);
  ASSERT_NE(stream, nullptr);
  const std::vector<std::string> expected = {"short\n", std::string(255, 'L'),
                                             std::string(45, 'L') + "\n", "\n", "last"};
  char line[256];
  for (const std::string& want : expected) {
    ASSERT_TRUE(host_stream_gets(stream.get(), line, sizeof line));
    EXPECT_EQ(std::string(line), want);
  }
  EXPECT_FALSE(host_stream_gets(stream.get(), line, sizeof line));
  EXPECT_TRUE(host_stream_seek(stream.get(), 0));  // a seek starts over, Ctrl-Z forgotten
  ASSERT_TRUE(host_stream_gets(stream.get(), line, 4));
  EXPECT_EQ(std::string(line), "sho");
  EXPECT_TRUE(host_stream_close(stream));

  write_file("empty.txt", std::string());
  stream = host_stream_open("empty.txt", HOST_OPEN_READ_TEXT);
  ASSERT_NE(stream, nullptr);
  EXPECT_FALSE(host_stream_gets(stream.get(), line, sizeof line));
}

// Whether an output is its input, or an output of another input, is told by the file that
// its open finds, whatever case its name is typed in.
TEST(HostStream, OutputsAreToldApartByTheFileTheirOpenFinds) {
  ScopedTempDir temp;
  write_file("SONG.RCP", std::string("song"));
  write_file("OTHER.RCP", std::string("other"));
  HostStreamPtr song = host_stream_open("SONG.RCP", HOST_OPEN_READ);
  HostStreamPtr other = host_stream_open("OTHER.RCP", HOST_OPEN_READ);
  ASSERT_TRUE(song && other);

  bool is_input = false;
  HostStreamPtr out =
      host_stream_open_output("song.rcp", song.get(), HOST_OUTPUT_SEQUENCE, &is_input);
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(is_input);
  EXPECT_TRUE(host_stream_close(out));
  EXPECT_EQ(read_text("SONG.RCP"), "song");
  errno = 0;
  EXPECT_EQ(host_stream_open_output("Song.rcp", song.get(), HOST_OUTPUT_CONTROL, &is_input),
            nullptr);
  EXPECT_EQ(errno, EBUSY);
  EXPECT_EQ(read_text("SONG.RCP"), "song");

  // A new output, then the same file by another case for another input.
  out = host_stream_open_output("New.RCP", song.get(), HOST_OUTPUT_SEQUENCE, &is_input);
  ASSERT_NE(out, nullptr);
  EXPECT_FALSE(is_input);
  EXPECT_EQ(host_stream_write(out.get(), "new", 3), 3u);
  EXPECT_TRUE(host_stream_close(out));
  errno = 0;
  EXPECT_EQ(host_stream_open_output("NEW.rcp", other.get(), HOST_OUTPUT_SEQUENCE, &is_input),
            nullptr);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(read_stream("new.rcp"), "new");
}

#ifndef _WIN32  // /dev/full, a device on which every write fails, is POSIX alone
TEST(HostStream, FailedWritesAreReportedByFlushAndClose) {
  KAVO_NEEDS_FILE_SIZE_LIMIT();
  ScopedTempDir temp;
  HostStreamPtr stream;
  {
    // No file may grow, as on a full disk: every write fails with EFBIG.
    ScopedFileSizeLimit no_room(0);
    stream = host_stream_open("full.bin", HOST_OPEN_WRITE);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(host_stream_write(stream.get(), "0123456789", 10), 10u);  // held in the buffer
    EXPECT_FALSE(host_stream_failed(stream.get()));
    EXPECT_FALSE(host_stream_flush(stream.get()));
    EXPECT_TRUE(host_stream_failed(stream.get()));
    EXPECT_EQ(host_stream_write(stream.get(), "x", 1), 0u);
    errno = 0;
    EXPECT_FALSE(host_stream_close(stream));
    EXPECT_EQ(errno, EFBIG);
    EXPECT_EQ(stream, nullptr);

    const std::string big(200000, 'b');
    stream = host_stream_open("full.bin", HOST_OPEN_WRITE);
    ASSERT_NE(stream, nullptr);
    EXPECT_LT(host_stream_write(stream.get(), big.data(), big.size()), big.size());
    EXPECT_FALSE(host_stream_close(stream));

    HostHandlePtr handle = host_handle_create("FULL.BIN", HOST_CREATE_TRUNCATE);
    ASSERT_NE(handle, nullptr);
    errno = 0;
    EXPECT_EQ(host_handle_write(handle.get(), "x", 1), -1);
    EXPECT_EQ(errno, EFBIG);
    EXPECT_EQ(host_handle_close(handle), 0);
  }

  // A failing close is reported too, and the stream is released all the same.
  stream = host_stream_open("written.bin", HOST_OPEN_WRITE);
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
#endif  // _WIN32

}  // namespace
