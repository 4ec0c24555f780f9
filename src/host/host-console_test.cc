// Tests of the console.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "host/host.h"
#include "host/host_test_support.h"
#include "host/host_testing.h"
#include "test_support.h"

namespace {

TEST(HostConsole, CaptureCollectsEachStream) {
  std::string out;
  std::string err;
  host_console_capture(&out, &err);
  // The text holds a zero byte, so its length 3 is passed; strlen would give 1.
  host_console_write(HOST_STDOUT, "a\0b", 3);
  host_console_printf(HOST_STDOUT, "[%s]%d\n", "SONG.RCP", 42);
  host_console_write(HOST_STDERR, "\x1b[31m", 5);
  const std::string long_text(3000, 'T');
  host_console_printf(HOST_STDERR, "%s!", long_text.c_str());
  // The console keeps the bare pointers in static state, so they are taken back before the strings
  // die.
  host_console_capture(nullptr, nullptr);
  EXPECT_EQ(out, std::string("a\0b", 3) + "[SONG.RCP]42\n");
  EXPECT_EQ(err, "\x1b[31m" + long_text + "!");
}

// Both streams of the child arrive as one string, so bytes out of order would show.
TEST(HostConsole, StandardOutputIsCompleteBeforeStandardError) {
  int status = -1;
  const std::string received = run_in_child(
      [] {
        host_console_write(HOST_STDOUT, "message ", 8);
        host_console_write(HOST_STDERR, "\x1b[31m", 5);
        host_console_printf(HOST_STDOUT, "%s", "red");
        host_console_write(HOST_STDERR, "\x1b[m", 3);
        host_console_write(HOST_STDOUT, "tail", 4);
        // The word tail may still wait in the buffer here; it arrives only if host_exit writes it
        // out.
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
            // Status 2 matches no expected value, so a failed setup cannot pass for a result.
            if (pipe(ends) != 0) _exit(2);
            // With no reader left the write fails; with one, the byte would fit in the pipe and
            // the flush succeed.
            close(ends[0]);
            fd = ends[1];
          }
          dup2(fd, 1);
          host_console_write(HOST_STDOUT, "x", 1);
          _exit(host_console_flush() ? 0 : 1);
        },
        &status);
    EXPECT_EQ(status, c.status) << (c.device != nullptr ? c.device : "closed pipe");
  }
}

}  // namespace
