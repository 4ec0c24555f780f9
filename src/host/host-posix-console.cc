// The console on POSIX systems: descriptors 1 and 2.
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "host/host_system.h"

namespace {

constexpr int kStandardOutputFd = 1;
constexpr int kStandardErrorFd = 2;

}  // namespace

// A closed pipe must fail the write rather than end the process with SIGPIPE, which would
// cut short a file being written; the signal is ignored from the first console write on.
bool host_system_console_write(HostConsole console, const char* bytes, std::size_t length) {
  static const bool pipes_ignored = ::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
  (void)pipes_ignored;
  const int fd = console == HOST_STDOUT ? kStandardOutputFd : kStandardErrorFd;
  while (length > 0) {
    const ssize_t count = ::write(fd, bytes, length);
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += count;
    length -= static_cast<std::size_t>(count);
  }
  return true;
}

bool host_system_console_is_terminal() {
  return ::isatty(kStandardOutputFd) != 0;
}

// The bytes go out as they are, whatever their charset.
void host_console_charset(bool /*utf8*/) {}
