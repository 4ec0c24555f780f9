// The console on POSIX systems: descriptors 1 and 2.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/kcmp.h>
#include <sys/syscall.h>
#endif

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

bool host_system_console_is_terminal(HostConsole console) {
  return ::isatty(console == HOST_STDOUT ? kStandardOutputFd : kStandardErrorFd) != 0;
}

namespace {

// Whether descriptors 1 and 2 are one open file (one offset), as after 2>&1; false where the
// system cannot tell.
bool one_open_file() {
#if defined(__linux__) && defined(SYS_kcmp)
  const pid_t self = ::getpid();
  return ::syscall(SYS_kcmp, self, self, KCMP_FILE, kStandardOutputFd, kStandardErrorFd) == 0;
#else
  return false;
#endif
}

bool appends(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_APPEND) != 0;
}

}  // namespace

bool host_system_console_shared() {
  struct stat out;
  struct stat err;
  if (::fstat(kStandardOutputFd, &out) != 0 || ::fstat(kStandardErrorFd, &err) != 0) {
    return false;
  }
  if (out.st_dev != err.st_dev || out.st_ino != err.st_ino) return false;
  // A regular file opened twice has an offset for each opening: the bytes of one would land
  // over those of the other, unless both append.
  if (!S_ISREG(out.st_mode)) return true;
  return one_open_file() || (appends(kStandardOutputFd) && appends(kStandardErrorFd));
}

// The bytes go out as they are, whatever their charset.
void host_console_charset(bool /*utf8*/) {}
